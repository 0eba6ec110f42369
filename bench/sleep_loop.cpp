// The bare pacing loop the show's --fps is held against: ticks of a given rate
// slept to with clock_nanosleep(TIMER_ABSTIME), nothing else. Prints the
// CLOCK_MONOTONIC of every wake-up, one number (nanoseconds) a line.
//   sleep_loop RATE SECONDS
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t Now() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

} // namespace

int main(int count, char** arguments) {
    if (count != 3) {
        std::fprintf(stderr, "usage: sleep_loop RATE SECONDS\n");
        return 2;
    }
    const int rate = std::atoi(arguments[1]);
    const double seconds = std::atof(arguments[2]);
    if (rate <= 0 || seconds <= 0) {
        std::fprintf(stderr, "sleep_loop: a positive rate and time\n");
        return 2;
    }
    const int ticks = static_cast<int>(seconds * rate);
    std::vector<std::int64_t> wakes;
    wakes.reserve(static_cast<std::size_t>(ticks));
    const std::int64_t start = Now();
    for (int tick = 1; tick <= ticks; ++tick) {
        const std::int64_t due = start + tick * kNanosecondsPerSecond / rate;
        timespec until = {};
        until.tv_sec = static_cast<time_t>(due / kNanosecondsPerSecond);
        until.tv_nsec = static_cast<long>(due % kNanosecondsPerSecond);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        wakes.push_back(Now());
    }
    for (const std::int64_t wake : wakes) {
        std::printf("%lld\n", static_cast<long long>(wake));
    }
    return 0;
}
