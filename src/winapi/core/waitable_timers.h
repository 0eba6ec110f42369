// Waitable timers and the performance counter's frequency, over a clock that
// each layer provides: the counter runs in nanoseconds, and a timer is due at
// a moment of the monotonic clock (relative due times) or of the wall clock
// (absolute ones). Timers live until the process ends.
#pragma once

#include "win_api.h"

enum class TimerClock { kMonotonic, kWall };

// How a layer tells the time and waits for it.
struct ClockSource {
    // Nanoseconds on the clock now.
    LONGLONG (*now)(TimerClock clock);
    // Returns once `moment` (nanoseconds on the clock) has come.
    void (*sleepUntil)(TimerClock clock, LONGLONG moment);
};

const LONGLONG kNanosecondsPerSecond = 1000000000;

// SetWaitableTimer and WaitForSingleObjectEx over the layer's clock.
BOOL TimerSet(HANDLE handle, const LARGE_INTEGER* dueTime, LONG period, PTIMERAPCROUTINE completion,
              const ClockSource& clock);
DWORD TimerWait(HANDLE handle, DWORD milliseconds, const ClockSource& clock);
