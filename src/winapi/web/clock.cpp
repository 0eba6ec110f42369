// The performance counter and waitable timers in the browser. The counter runs
// in nanoseconds of the page's monotonic clock (performance.now()); a timer is
// due at a moment of that clock, or of the wall clock for an absolute due
// time, and waiting for it hands the browser its turn (ASYNCIFY) until then,
// since a page must never block. Timers live until the program ends.
#include "win_api.h"

#include <emscripten.h>

#include <ctime>

namespace {

constexpr double kNanosecondsPerMillisecond = 1e6;
constexpr LONGLONG kNanosecondsPerSecond = 1000000000;
constexpr LONGLONG kNanosecondsPerDueUnit = 100;
// Due-time units (100 ns) from 1601-01-01 to 1970-01-01, both UTC.
constexpr LONGLONG kDueUnitsBefore1970 = 116444736000000000;
constexpr int kMaxTimers = 4;

enum class Clock { kMonotonic, kWall };

struct WaitableTimer {
    bool live;
    bool set;
    Clock clock;
    LONGLONG due; // nanoseconds on that clock
};

struct ClockState {
    WaitableTimer timers[kMaxTimers];
};

ClockState clockState;

LONGLONG Now(Clock clock) {
    if (clock == Clock::kMonotonic) {
        return static_cast<LONGLONG>(emscripten_get_now() * kNanosecondsPerMillisecond);
    }
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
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

// Lets the browser run until `moment` (nanoseconds on the clock) has come:
// the browser's timers fire in whole milliseconds, never early.
void SleepUntil(Clock clock, LONGLONG moment) {
    for (LONGLONG now = Now(clock); now < moment; now = Now(clock)) {
        const double milliseconds = static_cast<double>(moment - now) / kNanosecondsPerMillisecond;
        emscripten_sleep(static_cast<unsigned int>(milliseconds) + 1);
    }
}

} // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        return FALSE;
    }
    count->QuadPart = Now(Clock::kMonotonic);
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
        timer->clock = Clock::kMonotonic;
        timer->due = Now(Clock::kMonotonic) - due * kNanosecondsPerDueUnit;
    } else {
        timer->clock = Clock::kWall;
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
    const Clock clock = timer->set ? timer->clock : Clock::kMonotonic;
    const LONGLONG limit = endless
                               ? 0
                               : Now(clock) + static_cast<LONGLONG>(milliseconds) *
                                                  static_cast<LONGLONG>(kNanosecondsPerMillisecond);
    if (timer->set && (endless || timer->due <= limit)) {
        SleepUntil(clock, timer->due);
        timer->set = false; // an auto-reset timer: it has been waited for
        return WAIT_OBJECT_0;
    }
    SleepUntil(clock, limit);
    return WAIT_TIMEOUT;
}
