// The screen kept awake while the show runs, through the browser's Screen Wake
// Lock where it offers one (the lock lapses while the page is hidden and is
// taken again when it shows).
#pragma once

// true: keep the screen awake from now on; false: let it sleep again.
void KeepScreenAwake(bool awake);
