// Waitable timers and the performance counter's frequency, over a clock that
// each layer provides: the counter runs in nanoseconds, and a timer is due at
// a moment of the monotonic clock (relative due times) or of the wall clock
// (absolute ones), and a wait can also end when a message comes. Timers live
// until the process ends.
#pragma once

#include "win_api.h"

enum class TimerClock { kMonotonic, kWall };

// How a layer tells the time and waits for it.
struct ClockSource {
    // Nanoseconds on the clock now.
    LONGLONG (*now)(TimerClock clock);
    // Returns once `moment` (nanoseconds on the clock) has come.
    void (*sleepUntil)(TimerClock clock, LONGLONG moment);
    // Returns true as soon as a message is waiting for PeekMessageA (at once
    // when one already is), false once `moment` has come without one.
    bool (*sleepUntilMessage)(TimerClock clock, LONGLONG moment);
};

const LONGLONG kNanosecondsPerSecond = 1000000000;

// SetWaitableTimer and WaitForSingleObjectEx over the layer's clock.
BOOL TimerSet(HANDLE handle, const LARGE_INTEGER* dueTime, LONG period, PTIMERAPCROUTINE completion,
              const ClockSource& clock);
// CancelWaitableTimer: the timer is no longer due.
BOOL TimerCancel(HANDLE handle);
DWORD TimerWait(HANDLE handle, DWORD milliseconds, const ClockSource& clock);
// MsgWaitForMultipleObjectsEx over the layer's clock, for one timer or none.
DWORD TimerOrMessageWait(DWORD count, const HANDLE* handles, DWORD milliseconds,
                         const ClockSource& clock);
