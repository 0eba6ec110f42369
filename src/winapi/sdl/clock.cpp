// The performance counter and waitable timers, over the system's monotonic
// clock: the counter runs in nanoseconds, and a timer is due at an absolute
// moment of that clock, so that waiting for it is one clock_nanosleep with
// TIMER_ABSTIME (no busy waiting, and no drift from rounding a relative time
// again on every wait). Timers live until the process ends.
#include "win_api.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr LONGLONG kNanosecondsPerSecond = 1000000000;
constexpr LONGLONG kNanosecondsPerDueUnit = 100;
constexpr LONGLONG kNanosecondsPerMillisecond = 1000000;
// Due-time units (100 ns) from 1601-01-01 to 1970-01-01, both UTC.
constexpr LONGLONG kDueUnitsBefore1970 = 116444736000000000;
constexpr int kMaxTimers = 4;

struct WaitableTimer {
    bool live;
    bool set;
    clockid_t clock; // CLOCK_MONOTONIC for relative due times, else CLOCK_REALTIME
    LONGLONG due;    // nanoseconds on that clock
};

struct ClockState {
    WaitableTimer timers[kMaxTimers];
};

ClockState clockState;

LONGLONG Now(clockid_t clock) {
    timespec now = {};
    clock_gettime(clock, &now);
    return static_cast<LONGLONG>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

WaitableTimer* LiveTimer(HANDLE handle) {
    for (WaitableTimer& timer : clockState.timers) {
        if (&timer == handle && timer.live) {
            return &timer;
        }
    }
    return nullptr;
}

// Sleeps until `moment` (nanoseconds on the clock) has come.
void SleepUntil(clockid_t clock, LONGLONG moment) {
    timespec until = {};
    until.tv_sec = static_cast<time_t>(moment / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(moment % kNanosecondsPerSecond);
    while (clock_nanosleep(clock, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        return FALSE;
    }
    count->QuadPart = Now(CLOCK_MONOTONIC);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = kNanosecondsPerSecond;
    return TRUE;
}

HANDLE CreateWaitableTimerExA(LPSECURITY_ATTRIBUTES, LPCSTR name, DWORD, DWORD) {
    if (name != nullptr) {
        return nullptr; // named timers are shared between processes: none here
    }
    for (WaitableTimer& timer : clockState.timers) {
        if (!timer.live) {
            timer = WaitableTimer{};
            timer.live = true;
            return &timer;
        }
    }
    return nullptr;
}

BOOL SetWaitableTimer(HANDLE handle, const LARGE_INTEGER* dueTime, LONG period,
                      PTIMERAPCROUTINE completion, void*, BOOL) {
    WaitableTimer* timer = LiveTimer(handle);
    if (timer == nullptr || dueTime == nullptr || period != 0 || completion != nullptr) {
        return FALSE;
    }
    const LONGLONG due = dueTime->QuadPart;
    if (due < 0) {
        timer->clock = CLOCK_MONOTONIC;
        timer->due = Now(CLOCK_MONOTONIC) - due * kNanosecondsPerDueUnit;
    } else {
        timer->clock = CLOCK_REALTIME;
        timer->due = (due - kDueUnitsBefore1970) * kNanosecondsPerDueUnit;
    }
    timer->set = true;
    return TRUE;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) {
    WaitableTimer* timer = LiveTimer(handle);
    if (timer == nullptr) {
        return WAIT_FAILED;
    }
    const bool endless = milliseconds == INFINITE;
    if (!timer->set && endless) {
        return WAIT_FAILED; // would never end: there is nobody else to set it
    }
    const clockid_t clock = timer->set ? timer->clock : CLOCK_MONOTONIC;
    const LONGLONG limit =
        endless ? 0 : Now(clock) + static_cast<LONGLONG>(milliseconds) * kNanosecondsPerMillisecond;
    if (timer->set && (endless || timer->due <= limit)) {
        SleepUntil(clock, timer->due);
        timer->set = false; // an auto-reset timer: it has been waited for
        return WAIT_OBJECT_0;
    }
    SleepUntil(clock, limit);
    return WAIT_TIMEOUT;
}
