// The clock of the performance counter and the waitable timers, over the
// system's clocks: the monotonic one for the counter and relative due times, the real
// time for absolute ones. Waiting is one clock_nanosleep with TIMER_ABSTIME;
// a wait that a message may end sleeps in poll on the X connection instead,
// until the moment or until the display sends something that is a message.
#include "layer.h"

#include <poll.h>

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

bool SleepUntilMessage(TimerClock clock, LONGLONG moment) {
    for (;;) {
        if (LayerMessageWaiting()) {
            return true;
        }
        const LONGLONG now = Now(clock);
        if (now >= moment) {
            return false;
        }
        const int connection = LayerDisplayConnection();
        if (connection < 0) {
            // Nothing to watch: the moment alone ends the wait.
            SleepUntil(clock, moment);
            return false;
        }
        const LONGLONG left = moment - now;
        timespec timeout = {};
        timeout.tv_sec = static_cast<time_t>(left / kNanosecondsPerSecond);
        timeout.tv_nsec = static_cast<long>(left % kNanosecondsPerSecond);
        pollfd watch = {connection, POLLIN, 0};
        ppoll(&watch, 1, &timeout, nullptr); // a signal or an error: looked at again
    }
}

const ClockSource kSystemClock = {Now, SleepUntil, SleepUntilMessage};

} // namespace

const ClockSource& LayerClock() {
    return kSystemClock;
}
