// The performance counter and the waitable timers' clock, over the system's
// clocks: the monotonic one for the counter and relative due times, the real
// time for absolute ones. Waiting is one clock_nanosleep with TIMER_ABSTIME.
#include "waitable_timers.h"

#include <cerrno>
#include <ctime>

namespace {

clockid_t SystemClock(TimerClock clock) {
    return clock == TimerClock::kMonotonic ? CLOCK_MONOTONIC : CLOCK_REALTIME;
}

LONGLONG Now(TimerClock clock) {
    timespec now = {};
    clock_gettime(SystemClock(clock), &now);
    return static_cast<LONGLONG>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

void SleepUntil(TimerClock clock, LONGLONG moment) {
    timespec until = {};
    until.tv_sec = static_cast<time_t>(moment / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(moment % kNanosecondsPerSecond);
    while (clock_nanosleep(SystemClock(clock), TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

const ClockSource kSystemClock = {Now, SleepUntil};

} // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        return FALSE;
    }
    count->QuadPart = Now(TimerClock::kMonotonic);
    return TRUE;
}

BOOL SetWaitableTimer(HANDLE handle, const LARGE_INTEGER* dueTime, LONG period,
                      PTIMERAPCROUTINE completion, void*, BOOL) {
    return TimerSet(handle, dueTime, period, completion, kSystemClock);
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) {
    return TimerWait(handle, milliseconds, kSystemClock);
}
