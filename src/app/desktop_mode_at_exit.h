// Windows only: the desktop's own display mode, put back on every way out of
// the process.
#pragma once

// Reads the display mode the desktop runs now on the monitor the show is to
// run on (--monitor's number), before the show can switch it, and registers
// the exit handler that puts it back when the show left it switched (after a
// missing picture, or when the teardown's request brought back another mode).
// Call once, before the main loop.
void KeepDesktopModeForExit(int monitor);
