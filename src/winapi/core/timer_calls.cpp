// The performance counter and the waitable timers' calls, over the layer's
// clock.
#include "layer_steps.h"

// Hands the timer calls to the timer table, with the layer's clock where time matters, so the
// counter and relative due times share one monotonic clock.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        return FALSE;
    }
    count->QuadPart = LayerClock().now(TimerClock::kMonotonic);
    return TRUE;
}

BOOL SetWaitableTimer(HANDLE handle, const LARGE_INTEGER* dueTime, LONG period,
                      PTIMERAPCROUTINE completion, void*, BOOL) {
    return TimerSet(handle, dueTime, period, completion, LayerClock());
}

BOOL CancelWaitableTimer(HANDLE handle) {
    return TimerCancel(handle);
}

// The alertable flag goes unused: TimerSet refuses completion routines, so none can be pending.
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) {
    return TimerWait(handle, milliseconds, LayerClock());
}

// A message returns WAIT_OBJECT_0 + count: 1 with a timer, 0 without.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD,
                                  DWORD) {
    return TimerOrMessageWait(count, handles, milliseconds, LayerClock());
}
