// The shell's clock: the window system's performance counter, read where the
// frame rate line, the frame pacer and the scene switcher need the time.
#pragma once

#include "win_api.h"

// The performance counter now, in its own ticks (0 when it cannot be read).
inline LONGLONG PerformanceNow() {
    LARGE_INTEGER now;
    now.QuadPart = 0;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
