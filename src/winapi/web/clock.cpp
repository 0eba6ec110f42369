// The clock of the performance counter and the waitable timers in the browser: the
// page's monotonic clock (performance.now()) for the counter and relative due
// times, the wall clock for absolute ones. Waiting hands the browser its turn
// (ASYNCIFY) until the moment has come, since a page must never block; a wait
// that a message may end looks at the queue after every display frame's time.
#include "layer.h"

#include <emscripten.h>

#include <ctime>

namespace {

constexpr double kNanosecondsPerMillisecond = 1e6;

LONGLONG Now(TimerClock clock) {
    if (clock == TimerClock::kMonotonic) {
        return static_cast<LONGLONG>(emscripten_get_now() * kNanosecondsPerMillisecond);
    }
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<LONGLONG>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// The browser's timers fire in whole milliseconds, never early.
void SleepUntil(TimerClock clock, LONGLONG moment) {
    for (LONGLONG now = Now(clock); now < moment; now = Now(clock)) {
        const double milliseconds = static_cast<double>(moment - now) / kNanosecondsPerMillisecond;
        emscripten_sleep(static_cast<unsigned int>(milliseconds) + 1);
    }
}

// How long a wait that a message may end gives the browser at a time: the
// keys it delivered meanwhile are seen within a display frame at 60 Hz.
constexpr unsigned int kMessageLookMilliseconds = 16;

bool SleepUntilMessage(TimerClock clock, LONGLONG moment) {
    for (LONGLONG now = Now(clock); !LayerMessageWaiting(); now = Now(clock)) {
        if (now >= moment) {
            return false;
        }
        const double milliseconds = static_cast<double>(moment - now) / kNanosecondsPerMillisecond;
        const unsigned int slice = static_cast<unsigned int>(milliseconds) + 1;
        emscripten_sleep(slice < kMessageLookMilliseconds ? slice : kMessageLookMilliseconds);
    }
    return true;
}

const ClockSource kPageClock = {Now, SleepUntil, SleepUntilMessage};

} // namespace

const ClockSource& LayerClock() {
    return kPageClock;
}
