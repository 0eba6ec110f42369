// The common half's message queue and waitable timers (src/winapi/core/),
// over a clock of the test's own: time moves only when a wait sleeps, and a
// message can be made to arrive at a set moment, so every due moment and
// every timeout is checked to the nanosecond.
#include "message_queue.h"
#include "waitable_timers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const LONGLONG kMs = 1000000;          // nanoseconds
const LONGLONG kDueUnitsPerMs = 10000; // 100-ns units
// Due-time units from 1601 to 1970, and a wall clock that starts in 2027.
const LONGLONG kDueUnitsBefore1970 = 116444736000000000;
const LONGLONG kWallStart = 1798000000LL * 1000000000LL;

struct TestClock {
    LONGLONG monotonic;
    LONGLONG messageAt; // a message arrives then; -1 for none
};
TestClock testClock = {};

LONGLONG Now(TimerClock clock) {
    return clock == TimerClock::kMonotonic ? testClock.monotonic : kWallStart + testClock.monotonic;
}

void SleepUntil(TimerClock clock, LONGLONG moment) {
    const LONGLONG now = Now(clock);
    if (moment > now) {
        testClock.monotonic += moment - now;
    }
}

bool SleepUntilMessage(TimerClock clock, LONGLONG moment) {
    const LONGLONG now = Now(clock);
    if (testClock.messageAt >= 0 && testClock.messageAt - testClock.monotonic <= moment - now) {
        if (testClock.messageAt > testClock.monotonic) {
            testClock.monotonic = testClock.messageAt;
        }
        return true;
    }
    SleepUntil(clock, moment);
    return false;
}

const ClockSource kTestClock = {Now, SleepUntil, SleepUntilMessage};

// Timers live for the process: the tests share the few there are.
HANDLE TestTimer(int index) {
    static std::vector<HANDLE> timers;
    while (static_cast<int>(timers.size()) <= index) {
        timers.push_back(CreateWaitableTimerExA(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
    }
    return timers[index];
}

class CoreTimers : public testing::Test {
  protected:
    void SetUp() override {
        testClock = TestClock{1000 * kMs, -1};
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(TestTimer(i), nullptr);
            TimerCancel(TestTimer(i));
        }
    }
    static BOOL SetRelative(HANDLE timer, LONGLONG ms, LONG periodMs = 0) {
        LARGE_INTEGER due;
        due.QuadPart = -ms * kDueUnitsPerMs;
        return TimerSet(timer, &due, periodMs, nullptr, kTestClock);
    }
    static LONGLONG Elapsed(LONGLONG since) { return testClock.monotonic - since; }
};

// A wait and what it must give: its result and the moment it returns at.
struct TimedWait {
    DWORD timeoutMs;
    DWORD result;
    LONGLONG returnsAtMs; // after the timer was set
};

struct TimerCase {
    const char* name;
    LONGLONG dueMs;
    LONG periodMs;
    bool cancelled; // cancelled right after being set
    std::vector<TimedWait> waits;
};

const TimerCase kTimerCases[] = {
    {"DueOnceThenNoLonger",
     30,
     0,
     false,
     {{INFINITE, WAIT_OBJECT_0, 30}, {5, WAIT_TIMEOUT, 35}, {INFINITE, WAIT_FAILED, 35}}},
    {"ATimeoutBeforeTheDueMomentLeavesItSet",
     100,
     0,
     false,
     {{20, WAIT_TIMEOUT, 20}, {79, WAIT_TIMEOUT, 99}, {1, WAIT_OBJECT_0, 100}}},
    {"PeriodicIsDueAgainEachPeriodWithoutDrift",
     10,
     10,
     false,
     {{INFINITE, WAIT_OBJECT_0, 10},
      {INFINITE, WAIT_OBJECT_0, 20},
      {3, WAIT_TIMEOUT, 23},
      {INFINITE, WAIT_OBJECT_0, 30}}},
    {"CancelledIsNeverDue", 10, 0, true, {{50, WAIT_TIMEOUT, 50}, {INFINITE, WAIT_FAILED, 50}}},
};

class TimerTable : public CoreTimers, public testing::WithParamInterface<TimerCase> {};

TEST_P(TimerTable, EachWaitEndsWhenAndHowItShould) {
    const TimerCase& c = GetParam();
    const LONGLONG start = testClock.monotonic;
    ASSERT_EQ(SetRelative(TestTimer(0), c.dueMs, c.periodMs), TRUE);
    if (c.cancelled) {
        ASSERT_EQ(TimerCancel(TestTimer(0)), TRUE);
    }
    for (std::size_t i = 0; i < c.waits.size(); ++i) {
        const TimedWait& wait = c.waits[i];
        EXPECT_EQ(TimerWait(TestTimer(0), wait.timeoutMs, kTestClock), wait.result) << "wait " << i;
        EXPECT_EQ(Elapsed(start), wait.returnsAtMs * kMs) << "wait " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Core, TimerTable, testing::ValuesIn(kTimerCases),
                         [](const testing::TestParamInfo<TimerCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(CoreTimers, APeriodicTimerLateByPeriodsIsDueOnceAndThenOnItsBeat) {
    const LONGLONG start = testClock.monotonic;
    ASSERT_EQ(SetRelative(TestTimer(0), 10, 10), TRUE);
    testClock.monotonic += 45 * kMs; // nobody waited for 10, 20, 30 and 40
    EXPECT_EQ(TimerWait(TestTimer(0), INFINITE, kTestClock), WAIT_OBJECT_0);
    EXPECT_EQ(Elapsed(start), 45 * kMs);
    EXPECT_EQ(TimerWait(TestTimer(0), INFINITE, kTestClock), WAIT_OBJECT_0);
    EXPECT_EQ(Elapsed(start), 50 * kMs);
}

TEST_F(CoreTimers, TwoTimersAreEachDueAtTheirOwnMoment) {
    const LONGLONG start = testClock.monotonic;
    ASSERT_EQ(SetRelative(TestTimer(0), 30), TRUE);
    ASSERT_EQ(SetRelative(TestTimer(1), 10), TRUE);
    EXPECT_EQ(TimerWait(TestTimer(1), INFINITE, kTestClock), WAIT_OBJECT_0);
    EXPECT_EQ(Elapsed(start), 10 * kMs);
    EXPECT_EQ(TimerWait(TestTimer(0), INFINITE, kTestClock), WAIT_OBJECT_0);
    EXPECT_EQ(Elapsed(start), 30 * kMs);
    // Setting one again replaces its due moment and leaves the other alone.
    ASSERT_EQ(SetRelative(TestTimer(0), 50), TRUE);
    ASSERT_EQ(SetRelative(TestTimer(0), 20), TRUE);
    EXPECT_EQ(TimerWait(TestTimer(0), INFINITE, kTestClock), WAIT_OBJECT_0);
    EXPECT_EQ(Elapsed(start), 50 * kMs);
    EXPECT_EQ(TimerWait(TestTimer(1), 0, kTestClock), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(CoreTimers, AnAbsoluteDueTimeIsAMomentOfTheWallClock) {
    LARGE_INTEGER due;
    due.QuadPart = kDueUnitsBefore1970 + (Now(TimerClock::kWall) + 25 * kMs) / 100;
    const LONGLONG start = testClock.monotonic;
    ASSERT_EQ(TimerSet(TestTimer(0), &due, 0, nullptr, kTestClock), TRUE);
    EXPECT_EQ(TimerWait(TestTimer(0), INFINITE, kTestClock), WAIT_OBJECT_0);
    EXPECT_EQ(Elapsed(start), 25 * kMs);
}

TEST_F(CoreTimers, AMessageEndsTheWaitFirstAndTheTimerStaysSet) {
    const LONGLONG start = testClock.monotonic;
    ASSERT_EQ(SetRelative(TestTimer(0), 10), TRUE);
    testClock.messageAt = start + 4 * kMs;
    const HANDLE timers[] = {TestTimer(0)};
    EXPECT_EQ(TimerOrMessageWait(1, timers, INFINITE, kTestClock), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(Elapsed(start), 4 * kMs);
    testClock.messageAt = -1;
    EXPECT_EQ(TimerOrMessageWait(1, timers, INFINITE, kTestClock), WAIT_OBJECT_0);
    EXPECT_EQ(Elapsed(start), 10 * kMs);
    // No timer: the message alone, or the timeout.
    EXPECT_EQ(TimerOrMessageWait(0, nullptr, 7, kTestClock), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Elapsed(start), 17 * kMs);
}

TEST_F(CoreTimers, WhatCannotBeSetOrWaitedForIsRefused) {
    LARGE_INTEGER due;
    due.QuadPart = -kDueUnitsPerMs;
    int notATimer = 0;
    EXPECT_EQ(TimerSet(&notATimer, &due, 0, nullptr, kTestClock), FALSE);
    EXPECT_EQ(TimerSet(TestTimer(0), &due, -1, nullptr, kTestClock), FALSE);
    EXPECT_EQ(TimerWait(&notATimer, 0, kTestClock), WAIT_FAILED);
    EXPECT_EQ(CreateWaitableTimerExA(nullptr, "named", 0, TIMER_ALL_ACCESS), nullptr);
    const HANDLE two[] = {TestTimer(0), TestTimer(1)};
    EXPECT_EQ(TimerOrMessageWait(2, two, 0, kTestClock), WAIT_FAILED);
}

// The queue: a message is handed out as it was posted, stamped, oldest first.
class CoreQueue : public testing::Test {
  protected:
    void TearDown() override { std::free(queue.messages); }
    MessageQueue queue = {};
    HWND Window(int n) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000 + n)); }
    void Post(int window, int sequence) {
        QueuePost(queue, Window(window), WM_KEYDOWN, static_cast<WPARAM>(sequence), 0,
                  static_cast<DWORD>(sequence));
    }
    // Takes every message, checking the windows and that the sequence runs
    // on from `first`; returns how many there were.
    int TakeAll(int first, int window) {
        MSG message;
        int taken = 0;
        while (QueueTake(queue, &message, true, 0)) {
            EXPECT_EQ(message.hwnd, Window(window));
            EXPECT_EQ(message.wParam, static_cast<WPARAM>(first + taken)) << "out of order";
            EXPECT_EQ(message.time, static_cast<DWORD>(first + taken));
            ++taken;
        }
        return taken;
    }
};

TEST_F(CoreQueue, OrderIsKeptAndNothingIsLostWhenTheQueueGrowsAroundItsEnd) {
    // Taking some first moves the oldest away from the buffer's start, so the
    // ring has wrapped when it grows (twice: past 512 and past 1024).
    int posted = 0;
    for (; posted < 300; ++posted) {
        Post(0, posted);
    }
    MSG message;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(QueueTake(queue, &message, true, 0));
        ASSERT_EQ(message.wParam, static_cast<WPARAM>(i));
    }
    for (; posted < 1500; ++posted) {
        Post(0, posted);
    }
    EXPECT_EQ(TakeAll(200, 0), 1300);
}

TEST_F(CoreQueue, APeekLeavesTheMessageAndQuitComesOnceAfterTheRest) {
    Post(0, 0);
    QueuePostQuit(queue, 7);
    Post(0, 1);
    MSG message;
    ASSERT_TRUE(QueueTake(queue, &message, false, 0));
    EXPECT_EQ(message.wParam, 0u);
    for (WPARAM expected : {0u, 1u}) {
        ASSERT_TRUE(QueueTake(queue, &message, true, 0));
        EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(message.wParam, expected);
    }
    ASSERT_TRUE(QueueTake(queue, &message, true, 42));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_EQ(message.time, 42u);
    EXPECT_FALSE(QueueTake(queue, &message, true, 0));
}

TEST_F(CoreQueue, PurgingAWindowKeepsTheOthersInOrder) {
    for (int i = 0; i < 6; ++i) {
        Post(i % 2, i);
    }
    QueuePurge(queue, Window(1));
    MSG message;
    for (int expected : {0, 2, 4}) {
        ASSERT_TRUE(QueueTake(queue, &message, true, 0));
        EXPECT_EQ(message.hwnd, Window(0));
        EXPECT_EQ(message.wParam, static_cast<WPARAM>(expected));
    }
    EXPECT_FALSE(QueueTake(queue, &message, true, 0));
}

} // namespace
