// Frame pacing: the retrace wait through the driver's swap interval, and the
// clock's ticks slept to with a waitable timer, waking for messages.
#include "frame_pacer.h"

#include "performance_now.h"

#include "program_name.h"
#include "scene.h"

#include <cstdio>

FramePacerState framePacer;

namespace {

// Due times of a waitable timer are in units of 100 ns.
constexpr LONGLONG kDueUnitsPerSecond = 10000000;

typedef BOOL(WINAPI* SwapIntervalFunction)(int interval);

void AskForRetraceWait() {
    // PROC is not the function's own type; a cast through a function without
    // arguments is the one the compilers accept without a word.
    const SwapIntervalFunction setSwapInterval = reinterpret_cast<SwapIntervalFunction>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (setSwapInterval == nullptr || !setSwapInterval(1)) {
        std::fputs(TEMBROLIS_PROGRAM_NAME
                   ": this display's driver cannot wait for the vertical retrace; "
                   "--vsync does not pace the frames\n",
                   stderr);
        std::fflush(stderr);
    }
}

// When tick `tick` of the second that began at secondStart is due.
LONGLONG DueAt(LONGLONG secondStart, int tick) {
    return secondStart + tick * framePacer.ticksPerSecond / framePacer.framesPerSecond;
}

void StartClock(int framesPerSecond) {
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) {
        std::fputs(TEMBROLIS_PROGRAM_NAME ": no clock to pace the frames with; --fps is ignored\n",
                   stderr);
        return;
    }
    // A timer that keeps to fine due times where the system has one, else the
    // plain kind.
    HANDLE timer = CreateWaitableTimerExA(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        timer = CreateWaitableTimerExA(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    if (timer == nullptr) {
        std::fputs(TEMBROLIS_PROGRAM_NAME ": no timer to pace the frames with; --fps is ignored\n",
                   stderr);
        return;
    }
    framePacer.pacing = true;
    framePacer.ticksPerSecond = frequency.QuadPart;
    framePacer.framesPerSecond = framesPerSecond;
    framePacer.secondStart = PerformanceNow();
    framePacer.tick = 0;
    framePacer.timer = timer;
}

// A screen saver spares the machine: the display's retrace where the driver
// waits for it, else the clock at kSaverFramesPerSecond.
void PaceTheSaver() {
    const SwapIntervalFunction setSwapInterval = reinterpret_cast<SwapIntervalFunction>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (setSwapInterval != nullptr && setSwapInterval(1)) {
        return;
    }
    StartClock(kSaverFramesPerSecond);
}

} // namespace

void StartFramePacing(const ShowOptions& options) {
    if (options.vsync) {
        AskForRetraceWait();
    }
    if (options.framesPerSecond > 0) {
        StartClock(options.framesPerSecond);
    } else if (options.saver != SaverRole::kNone && !options.vsync) {
        PaceTheSaver();
    }
}

namespace {

// The next frame is presented on the tick after the one just due.
void AdvanceTick() {
    ++framePacer.tick;
    if (framePacer.tick == framePacer.framesPerSecond) {
        // A whole second: due exactly one second on, and the count starts again.
        framePacer.secondStart += framePacer.ticksPerSecond;
        framePacer.tick = 0;
    }
}

} // namespace

void TakeFrameTick(bool drewFrame) {
    if (!framePacer.pacing) {
        return;
    }
    if (drewFrame) {
        // The frame renders while this thread sleeps, not after it wakes.
        SubmitFrame();
    }
    const LONGLONG due = DueAt(framePacer.secondStart, framePacer.tick);
    const LONGLONG now = PerformanceNow();
    const LONGLONG slack =
        kPacingSlackPeriods * framePacer.ticksPerSecond / framePacer.framesPerSecond;
    if (now - due > slack) {
        // Far behind (the machine stalled, or a frame took very long): this
        // frame now, the next one period from now.
        framePacer.secondStart = now;
        framePacer.tick = 0;
        AdvanceTick();
        return;
    }
    AdvanceTick();
    if (due <= now) {
        return; // behind, but not by much: this frame at once
    }
    // The wait rounded up to whole due-time units: never early.
    const LONGLONG ticks = due - now;
    LARGE_INTEGER dueTime;
    dueTime.QuadPart =
        -((ticks * kDueUnitsPerSecond + framePacer.ticksPerSecond - 1) / framePacer.ticksPerSecond);
    framePacer.tickAhead =
        SetWaitableTimer(framePacer.timer, &dueTime, 0, nullptr, nullptr, FALSE) != FALSE;
}

bool SleepToFrameTick() {
    if (!framePacer.tickAhead) {
        return true;
    }
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &framePacer.timer, INFINITE, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0 + 1) {
        return false; // a message first; the timer stays set
    }
    framePacer.tickAhead = false; // the tick, or a wait that failed: present
    return true;
}
