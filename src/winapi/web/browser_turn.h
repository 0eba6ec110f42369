// Handing the browser its turn. The program's main loop never returns to the
// browser, so (through ASYNCIFY) the layer stops it at a few calls, lets the
// browser run its events and paint, and goes on where it stopped.
#pragma once

// Waits for the browser's next display frame (requestAnimationFrame), as a
// swap with vsync waits for the next refresh. While the page is hidden no
// frame comes, and the show waits.
void WaitForDisplayFrame();

// Gives the browser a turn if the program has kept it waiting for longer than
// a frame or so; returns at once otherwise.
void GiveTurnWhenDue();
