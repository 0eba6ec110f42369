// The message a key makes, once a layer has translated its own key code into
// the virtual key: which message, and the key flags in lParam.
#pragma once

#include "win_api.h"

struct KeyMessage {
    UINT message;  // WM_KEYDOWN, WM_KEYUP or their WM_SYS* forms
    WPARAM wParam; // the virtual key
    LPARAM lParam;
};

// Keys pressed or released with Alt held, Alt itself and F10 are system keys.
// lParam has the repeat count 1 in its low word and, in its high word, Alt
// held, the previous state (down, for a repeat and for a release) and the
// transition (release).
KeyMessage KeyMessageOf(int virtualKey, bool down, bool altHeld, bool repeat);
