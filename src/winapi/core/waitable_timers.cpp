// The table of waitable timers: creating, setting and waiting for them, alone
// or together with the messages (no busy waiting: one sleep until the due
// moment or a message, with no drift from rounding a relative time again on
// every wait), and the counter's frequency.
#include "waitable_timers.h"

namespace {

constexpr LONGLONG kNanosecondsPerDueUnit = 100;
constexpr LONGLONG kNanosecondsPerMillisecond = 1000000;
// Due-time units (100 ns) from 1601-01-01 to 1970-01-01, both UTC.
constexpr LONGLONG kDueUnitsBefore1970 = 116444736000000000;
constexpr int kMaxTimers = 4;
// Later than any wait can last (some 292 years of nanoseconds).
constexpr LONGLONG kEndOfTime = 0x7FFFFFFFFFFFFFFF;

struct WaitableTimer {
    bool live;
    bool set;
    TimerClock clock;
    LONGLONG due;    // nanoseconds on that clock
    LONGLONG period; // nanoseconds between due moments; 0 for a timer due once
};

struct TimerState {
    WaitableTimer timers[kMaxTimers];
};

TimerState timerState;

WaitableTimer* LiveTimer(HANDLE handle) {
    for (WaitableTimer& timer : timerState.timers) {
        if (&timer == handle && timer.live) {
            return &timer;
        }
    }
    return nullptr;
}

} // namespace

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
    for (WaitableTimer& timer : timerState.timers) {
        if (!timer.live) {
            timer = WaitableTimer{};
            timer.live = true;
            return &timer;
        }
    }
    return nullptr;
}

BOOL TimerSet(HANDLE handle, const LARGE_INTEGER* dueTime, LONG period, PTIMERAPCROUTINE completion,
              const ClockSource& clock) {
    WaitableTimer* timer = LiveTimer(handle);
    if (timer == nullptr || dueTime == nullptr || period < 0 || completion != nullptr) {
        return FALSE;
    }
    timer->period = static_cast<LONGLONG>(period) * kNanosecondsPerMillisecond;
    const LONGLONG due = dueTime->QuadPart;
    if (due < 0) {
        timer->clock = TimerClock::kMonotonic;
        timer->due = clock.now(TimerClock::kMonotonic) - due * kNanosecondsPerDueUnit;
    } else {
        timer->clock = TimerClock::kWall;
        timer->due = (due - kDueUnitsBefore1970) * kNanosecondsPerDueUnit;
    }
    timer->set = true;
    return TRUE;
}

BOOL TimerCancel(HANDLE handle) {
    WaitableTimer* timer = LiveTimer(handle);
    if (timer == nullptr) {
        return FALSE;
    }
    timer->set = false;
    return TRUE;
}

namespace {

// The wait of both: for the timer (when set) and, with `messages`, for a
// message, until the milliseconds pass.
DWORD Wait(WaitableTimer* timer, DWORD milliseconds, bool messages, const ClockSource& clock) {
    const bool endless = milliseconds == INFINITE;
    const bool timed = timer != nullptr && timer->set;
    if (!timed && endless && !messages) {
        return WAIT_FAILED; // would never end: there is nobody else to set it
    }
    const TimerClock timerClock = timed ? timer->clock : TimerClock::kMonotonic;
    const LONGLONG limit = endless ? 0
                                   : clock.now(timerClock) + static_cast<LONGLONG>(milliseconds) *
                                                                 kNanosecondsPerMillisecond;
    const bool timerFirst = timed && (endless || timer->due <= limit);
    const LONGLONG until = timerFirst ? timer->due : limit;
    if (messages) {
        // Endless and with no timer: as long as the clock goes.
        const LONGLONG last = timerFirst || !endless ? until : kEndOfTime;
        if (clock.sleepUntilMessage(timerClock, last)) {
            return WAIT_OBJECT_0 + (timer != nullptr ? 1 : 0);
        }
    } else {
        clock.sleepUntil(timerClock, until);
    }
    if (timerFirst) {
        // An auto-reset timer: it has been waited for. A periodic one is due
        // again a period after its due moment, the moments that have passed
        // meanwhile counting as one, as the system's timer does.
        if (timer->period > 0) {
            const LONGLONG now = clock.now(timer->clock);
            while (timer->due <= now) {
                timer->due += timer->period;
            }
        } else {
            timer->set = false;
        }
        return WAIT_OBJECT_0;
    }
    return WAIT_TIMEOUT;
}

} // namespace

DWORD TimerWait(HANDLE handle, DWORD milliseconds, const ClockSource& clock) {
    WaitableTimer* timer = LiveTimer(handle);
    if (timer == nullptr) {
        return WAIT_FAILED;
    }
    return Wait(timer, milliseconds, false, clock);
}

DWORD TimerOrMessageWait(DWORD count, const HANDLE* handles, DWORD milliseconds,
                         const ClockSource& clock) {
    if (count > 1 || (count == 1 && handles == nullptr)) {
        return WAIT_FAILED;
    }
    WaitableTimer* timer = count == 1 ? LiveTimer(handles[0]) : nullptr;
    if (count == 1 && timer == nullptr) {
        return WAIT_FAILED;
    }
    return Wait(timer, milliseconds, true, clock);
}
