// The show's options against the fake layer: --window and --desktop switch no
// mode and ask nothing, --geometry sizes the window's inside, --fps presents on steady ticks
// without changing a frame,
// --vsync asks the driver (and says so where it cannot), --show-fps prints the
// frame rate of the drawn frames.
#include "shell_reset.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using fake::Empty;
using fake::Posted;
using fake::Sent;
using fake::Wake;
using Log = std::vector<std::string>;

// Ticks of the fake's 10 MHz counter.
constexpr LONGLONG kSecond = 10000000;
constexpr LONGLONG kMillisecond = kSecond / 1000;

int RunProgram() {
    return RunMainLoop(showOptions);
}

// The queue of a run of `passes` idle passes, ended by the quit message.
std::deque<fake::QueueEntry> IdlePasses(int passes) {
    std::deque<fake::QueueEntry> queue(static_cast<std::size_t>(passes), Empty());
    queue.push_back(Posted(WM_QUIT));
    return queue;
}

// The calls that pacing adds: the timer's and the hand-over of a drawn frame.
bool IsPacingCall(const std::string& entry) {
    return entry.rfind("CreateWaitableTimerExA", 0) == 0 ||
           entry.rfind("SetWaitableTimer", 0) == 0 ||
           entry.rfind("MsgWaitForMultipleObjectsEx", 0) == 0 || entry == "SubmitFrame";
}

// For every present in the log, the due time of the wait before it, or "none"
// for a present that came without one.
std::vector<std::string> Waits() {
    std::vector<std::string> waits;
    std::string wait = "none";
    for (const std::string& entry : fake::state.log) {
        if (entry == "SwapBuffers(DC)") {
            waits.push_back(wait);
            wait = "none";
        } else if (entry.rfind("SetWaitableTimer(T, ", 0) == 0) {
            wait = entry.substr(20, entry.find(',', 20) - 20);
        }
    }
    return waits;
}

using OptionsTest = ShellTest;

// The wait for a frame's tick, which a message ends early (QS_ALLINPUT is
// wider in newer Windows headers).
std::string MessageWait() {
    char text[96];
    std::snprintf(text, sizeof text, "MsgWaitForMultipleObjectsEx(1, T, 0xffffffff, 0x%x, 0x4)",
                  static_cast<unsigned>(QS_ALLINPUT));
    return text;
}
const std::string kMessageWait = MessageWait();

const Log kContext = {"GetDC(W)",
                      "ChoosePixelFormat(DC)",
                      "SetPixelFormat(DC, 7)",
                      "wglCreateContext(DC)",
                      "wglMakeCurrent(DC, RC)",
                      "ShowWindow(W, 5)",
                      "SetForegroundWindow(W)",
                      "SetFocus(W)"};
const Log kRelease = {"wglMakeCurrent(DC, null)", "wglDeleteContext(RC)", "ReleaseDC(W, DC)",
                      "DestroyWindow(W)"};

TEST_F(OptionsTest, WindowOpensWindowedAtOnceWithoutTouchingTheModeOrTheCursor) {
    showOptions.window = true;
    fake::state.changeDisplaySettings = DISP_CHANGE_BADMODE; // no question either way
    fake::state.queue = {Posted(WM_QUIT)};

    RunProgram();

    const Log expected =
        Log{"CreateWindowExA(0x40100, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x6cf0000, 0, 0, 640, "
            "480)"} +
        kContext + Log{"ResizeScene(640, 480)", "InitScene", "PeekMessageA"} + kRelease;
    EXPECT_EQ(fake::LogFrom("CreateWindowExA"), expected);
    EXPECT_EQ(fake::LogFrom("ChangeDisplaySettingsA"), Log{});
    EXPECT_EQ(renderWindow.isFullscreen, kStoredFalse);
}

TEST_F(OptionsTest, GeometryMakesTheWindowsInsideThatSizeWhateverItsFrameTakes) {
    struct FrameCase {
        int frameWidth; // what the window system's frame and caption take
        int frameHeight;
        Log fitting; // the calls after the window is shown
    };
    const std::vector<FrameCase> cases = {
        {16, 39, {"GetClientRect(W)", "SetWindowPos(W, null, 0, 0, 1040, 807, 0x16)"}},
        {0, 0, {"GetClientRect(W)"}}, // no frame: the outer size is the inside
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frameWidth) + " x " +
                     std::to_string(c.frameHeight));
        ResetShellState();
        showOptions.window = true; // as the command line sets it for --geometry
        showOptions.width = 1024;
        showOptions.height = 768;
        fake::state.frameWidth = c.frameWidth;
        fake::state.frameHeight = c.frameHeight;
        fake::state.queue = {Posted(WM_QUIT)};

        RunProgram();

        const Log expected =
            Log{"CreateWindowExA(0x40100, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x6cf0000, 0, 0, "
                "1024, 768)"} +
            kContext + c.fitting + Log{"ResizeScene(1024, 768)", "InitScene", "PeekMessageA"} +
            kRelease;
        EXPECT_EQ(fake::LogFrom("CreateWindowExA"), expected);
        EXPECT_EQ(fake::state.outerWidth - fake::state.frameWidth, 1024);
        EXPECT_EQ(fake::state.outerHeight - fake::state.frameHeight, 768);
        EXPECT_EQ(fake::LogFrom("ChangeDisplaySettingsA"), Log{});
    }
}

TEST_F(OptionsTest, DesktopCoversTheScreenAtItsModeWithTheCursorHiddenUntilTheEnd) {
    showOptions.desktop = true;
    fake::state.screenWidth = 1366;
    fake::state.screenHeight = 768;
    fake::state.queue = {Posted(WM_QUIT)};

    RunProgram();

    const Log expected =
        Log{"GetSystemMetrics(0)", "GetSystemMetrics(1)", "ShowCursor(0)",
            "CreateWindowExA(0x40000, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x86000000, 0, 0, "
            "1366, 768)"} +
        kContext + Log{"ResizeScene(1366, 768)", "InitScene", "PeekMessageA", "ShowCursor(1)"} +
        kRelease;
    EXPECT_EQ(fake::LogFrom("GetSystemMetrics"), expected);
    EXPECT_EQ(fake::LogFrom("ChangeDisplaySettingsA"), Log{});
    EXPECT_EQ(fake::LogFrom("MessageBoxA"), Log{});
}

TEST_F(OptionsTest, DesktopFailingAfterTheWindowShowsTheCursorBeforeItsBox) {
    showOptions.desktop = true;
    fake::state.getDC = nullptr;

    RunProgram();

    EXPECT_EQ(fake::LogFrom("GetDC"),
              (Log{"GetDC(W)", "ShowCursor(1)", "DestroyWindow(W)",
                   "MessageBoxA(null, \"Cant't create a GL device context.\", \"Error\", 0x30)"}));
}

TEST_F(OptionsTest, PacingOnlyHandsOverAndWaitsBeforeEachPresent) {
    // The same script of keys, minimising and Esc, unpaced and paced.
    const WPARAM minimised = MAKEWPARAM(WA_INACTIVE, TRUE);
    const std::deque<fake::QueueEntry> script = {Empty(),
                                                 Posted(WM_KEYDOWN, VK_UP),
                                                 Empty(),
                                                 Posted(WM_KEYDOWN, VK_SPACE),
                                                 Empty(),
                                                 Posted(WM_KEYUP, VK_UP),
                                                 Sent(WM_ACTIVATE, minimised),
                                                 Empty(),
                                                 Empty(),
                                                 Sent(WM_ACTIVATE, WA_ACTIVE),
                                                 Empty(),
                                                 Posted(WM_KEYDOWN, VK_ESCAPE),
                                                 Empty()};
    fake::state.queue = script;
    RunProgram();
    const Log unpaced = fake::state.log;
    const SceneControls unpacedControls = sceneControls;

    ResetShellState();
    showOptions.framesPerSecond = 50;
    fake::state.steadyFrameTicks = 5 * kMillisecond;
    fake::state.queue = script;
    RunProgram();

    Log paced;
    for (const std::string& entry : fake::state.log) {
        if (!IsPacingCall(entry)) {
            paced.push_back(entry);
        }
    }
    EXPECT_EQ(paced, unpaced) << "pacing changed a call other than its own";
    EXPECT_EQ(Bits(sceneControls.spinSpeedX), Bits(unpacedControls.spinSpeedX));
    EXPECT_EQ(sceneControls.showFountain, unpacedControls.showFountain);
    // Six idle passes present, the first on the tick the clock starts on and
    // each other one on the tick 20 ms after it; the four that drew hand their
    // frame over before their wait. The pass that ends the run presents
    // nothing and waits for nothing.
    const Log handOver = {"SubmitFrame"};
    const Log wait = {"SetWaitableTimer(T, -150000, 0, null, null, 0)", kMessageWait};
    const Log expectedPacingCalls = Log{"CreateWaitableTimerExA(null, null, 0x2, 0x1f0003)"} +
                                    handOver + handOver + wait + handOver + wait + wait + wait +
                                    handOver + wait;
    Log pacingCalls;
    for (const std::string& entry : fake::state.log) {
        if (IsPacingCall(entry)) {
            pacingCalls.push_back(entry);
        }
    }
    EXPECT_EQ(pacingCalls, expectedPacingCalls);
    EXPECT_EQ(fake::LogFrom("InitScene").at(1), expectedPacingCalls.at(0))
        << "the clock starts once the scene is set up";
}

TEST_F(OptionsTest, APacedFrameIsDrawnHandedOverAndPresentedOnItsTick) {
    showOptions.framesPerSecond = 50;
    fake::state.steadyFrameTicks = 5 * kMillisecond;
    fake::state.queue = IdlePasses(2);
    RunProgram();
    // The second frame: drawn, rendering while the loop sleeps, presented
    // when the sleep ends on its tick.
    EXPECT_EQ(
        fake::LogFrom("SwapBuffers"),
        (Log{"SwapBuffers(DC)", "PeekMessageA", "DrawScene", "SubmitFrame",
             "SetWaitableTimer(T, -150000, 0, null, null, 0)", kMessageWait, "SwapBuffers(DC)",
             "PeekMessageA", "ChangeDisplaySettingsA(null, 0)", "ShowCursor(1)"}) +
            kRelease);
}

// A message taken from the queue, as the loop logs it.
Log Dispatched(const char* message) {
    return {"PeekMessageA", std::string("TranslateMessage(") + message + ")",
            std::string("DispatchMessageA(") + message + ")"};
}

TEST_F(OptionsTest, KeysThatComeWhileAFrameWaitsAreTakenAtOnceAndItKeepsItsTick) {
    showOptions.framesPerSecond = 50;
    fake::state.steadyFrameTicks = 5 * kMillisecond;
    // Space tapped while the second frame waits for its tick.
    fake::state.queue = {
        Empty(), Empty(),        Wake(), Posted(WM_KEYDOWN, VK_SPACE), Posted(WM_KEYUP, VK_SPACE),
        Empty(), Posted(WM_QUIT)};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    RunProgram();
    const Log wait = {kMessageWait};
    const Log expected =
        Log{"SetWaitableTimer(T, -150000, 0, null, null, 0)"} + wait + Dispatched("0x100") +
        Dispatched("0x101") + Log{"PeekMessageA"} + wait +
        Log{"SwapBuffers(DC)", "PeekMessageA", "ChangeDisplaySettingsA(null, 0)", "ShowCursor(1)"} +
        kRelease;
    EXPECT_EQ(fake::LogFrom("SetWaitableTimer"), expected);
    // The tap counted, and the frame came on its tick, 20 ms after the first.
    EXPECT_EQ(sceneControls.showFountain, kStoredFalse);
    EXPECT_EQ(fake::state.counter - start.QuadPart, 20 * kMillisecond + 5 * kMillisecond);
}

struct EndWhileWaitingCase {
    const char* name;
    fake::QueueEntry message;
    Log taken; // what the loop takes of it
};

TEST_F(OptionsTest, EscOrACloseWhileAFrameWaitsEndsTheRunAtOnceWithoutPresentingIt) {
    const std::vector<EndWhileWaitingCase> cases = {
        {"Esc", Posted(WM_KEYDOWN, VK_ESCAPE), Dispatched("0x100") + Log{"PeekMessageA"}},
        {"close", Sent(WM_CLOSE), Log{"PeekMessageA", "PostQuitMessage(0)"}},
    };
    for (const EndWhileWaitingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShellState();
        // At one frame a second the second frame waits a whole second.
        showOptions.framesPerSecond = 1;
        fake::state.queue = {Empty(), Empty(), Wake(), c.message, Empty()};
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        RunProgram();
        const Log expected = Log{"SetWaitableTimer(T, -10000000, 0, null, null, 0)", kMessageWait} +
                             c.taken + Log{"ChangeDisplaySettingsA(null, 0)", "ShowCursor(1)"} +
                             kRelease;
        EXPECT_EQ(fake::LogFrom("SetWaitableTimer"), expected);
        EXPECT_EQ(fake::state.counter, start.QuadPart) << "the run waited for the tick";
        EXPECT_EQ(mainLoop.exitCode, 0);
    }
}

TEST_F(OptionsTest, AQuitWhileAFrameWaitsLeavesTheControlsAsTheyWere) {
    // Space tapped and Up pressed while the frame waits, then the run ends:
    // the pass that ends it applies nothing more.
    const std::vector<EndWhileWaitingCase> cases = {
        {"Esc", Posted(WM_KEYDOWN, VK_ESCAPE), {}},
        {"close", Sent(WM_CLOSE), {}},
        {"quit message", Posted(WM_QUIT), {}},
    };
    for (const EndWhileWaitingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShellState();
        showOptions.framesPerSecond = 1;
        fake::state.queue = {Empty(),
                             Empty(),
                             Wake(),
                             Posted(WM_KEYDOWN, VK_SPACE),
                             Posted(WM_KEYUP, VK_SPACE),
                             Posted(WM_KEYDOWN, VK_UP),
                             c.message,
                             Empty()};
        RunProgram();
        EXPECT_EQ(sceneControls.showFountain, kStartingControls.showFountain);
        EXPECT_EQ(Bits(sceneControls.spinSpeedX), Bits(kStartingControls.spinSpeedX));
    }
}

struct PacingCase {
    const char* name;
    int framesPerSecond;
    std::deque<LONGLONG> frameTicks; // what each frame costs
    std::vector<std::string> waits;  // due times in 100 ns, or "none"
};

TEST_F(OptionsTest, TicksKeepToTheirTimesSoALateFrameIsMadeUpUnlessFarBehind) {
    const std::vector<PacingCase> cases = {
        // The first frame on the tick the clock starts on, the others each on
        // theirs, 20 ms apart.
        {"steady",
         50,
         {5 * kMillisecond, 5 * kMillisecond, 5 * kMillisecond},
         {"none", "-150000", "-150000"}},
        // Late by 15 ms: that frame at once, then back on the ticks.
        {"late",
         50,
         {5 * kMillisecond, 35 * kMillisecond, 1 * kMillisecond, 0, 0},
         {"none", "-150000", "none", "-40000", "-200000"}},
        // Ticks of 1/60 s fall between counter ticks: each is rounded up
        // from where it lies, not from the rounded one before.
        {"uneven", 60, {0, 0, 0, 0}, {"none", "-166666", "-166667", "-166667"}},
        // Two periods behind: the late frame's tick and the two missed come at
        // once, and the next is on time.
        {"two behind",
         50,
         {60 * kMillisecond, 0, 0, 0, 0, 0},
         {"none", "none", "none", "none", "-200000", "-200000"}},
        // More: that frame at once, and the ticks start afresh from there.
        {"stalled", 50, {61 * kMillisecond, 0, 0, 0}, {"none", "none", "-200000", "-200000"}},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShellState();
        showOptions.framesPerSecond = c.framesPerSecond;
        fake::state.frameTicks = c.frameTicks;
        fake::state.queue = IdlePasses(static_cast<int>(c.waits.size()));
        RunProgram();
        EXPECT_EQ(Waits(), c.waits);
    }
}

TEST_F(OptionsTest, TicksDoNotDriftOverTime) {
    // Frame 600 at 60 a second is presented 10 s after the first to the
    // counter's tick, however the 1/60 s periods round (and the run ends the
    // frame's 3 ms after that).
    showOptions.framesPerSecond = 60;
    fake::state.steadyFrameTicks = 3 * kMillisecond;
    fake::state.queue = IdlePasses(601);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    RunProgram();
    EXPECT_EQ(fake::state.counter - start.QuadPart, 10 * kSecond + 3 * kMillisecond);
}

TEST_F(OptionsTest, WithoutAFineTimerAPlainOnePaces) {
    showOptions.framesPerSecond = 50;
    fake::state.createFineTimer = nullptr;
    fake::state.queue = IdlePasses(2);
    RunProgram();
    EXPECT_EQ(
        fake::LogFrom("CreateWaitableTimerExA"),
        (Log{"CreateWaitableTimerExA(null, null, 0x2, 0x1f0003)",
             "CreateWaitableTimerExA(null, null, 0x0, 0x1f0003)", "PeekMessageA", "DrawScene",
             "SubmitFrame", "SwapBuffers(DC)", "PeekMessageA", "DrawScene", "SubmitFrame",
             "SetWaitableTimer(T, -200000, 0, null, null, 0)", kMessageWait, "SwapBuffers(DC)",
             "PeekMessageA", "ChangeDisplaySettingsA(null, 0)", "ShowCursor(1)"}) +
            kRelease);
}

struct VsyncCase {
    const char* name;
    bool offered;
    BOOL result;
    Log calls;
    const char* stderrText;
};

TEST_F(OptionsTest, VsyncAsksTheDriverOnceTheContextIsCurrentAndSaysWhereItCannot) {
    const char* cannot = "tembrolis: this display's driver cannot wait for the vertical retrace; "
                         "--vsync does not pace the frames\n";
    const std::vector<VsyncCase> cases = {
        {"granted",
         true,
         TRUE,
         {"wglGetProcAddress(\"wglSwapIntervalEXT\")", "wglSwapIntervalEXT(1)"},
         ""},
        {"refused",
         true,
         FALSE,
         {"wglGetProcAddress(\"wglSwapIntervalEXT\")", "wglSwapIntervalEXT(1)"},
         cannot},
        {"not offered", false, TRUE, {"wglGetProcAddress(\"wglSwapIntervalEXT\")"}, cannot},
    };
    for (const VsyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShellState();
        showOptions.vsync = true;
        fake::state.swapIntervalOffered = c.offered;
        fake::state.swapInterval = c.result;
        fake::state.queue = {Empty(), Posted(WM_QUIT)};
        testing::internal::CaptureStderr();
        RunProgram();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        const Log loop = {"PeekMessageA",
                          "DrawScene",
                          "SwapBuffers(DC)",
                          "PeekMessageA",
                          "ChangeDisplaySettingsA(null, 0)",
                          "ShowCursor(1)"};
        EXPECT_EQ(fake::LogFrom("InitScene"), Log{"InitScene"} + c.calls + loop + kRelease);
    }
}

TEST_F(OptionsTest, ShowFpsPrintsTheDrawnFramesOfEachFiveSeconds) {
    // 100 frames a second; after 250 frames the window is minimised for 250
    // passes, which draw nothing; then 600 more frames.
    showOptions.showFps = true;
    fake::state.steadyFrameTicks = 10 * kMillisecond;
    fake::state.queue.assign(250, Empty());
    fake::state.queue.push_back(Sent(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, TRUE)));
    fake::state.queue.insert(fake::state.queue.end(), 250, Empty());
    fake::state.queue.push_back(Sent(WM_ACTIVATE, WA_ACTIVE));
    fake::state.queue.insert(fake::state.queue.end(), 600, Empty());
    fake::state.queue.push_back(Posted(WM_QUIT));
    testing::internal::CaptureStdout();
    RunProgram();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "250 frames in 5.0 seconds = 50.000 FPS\n"
                                                      "500 frames in 5.0 seconds = 100.000 FPS\n");
}

TEST_F(OptionsTest, WithoutOptionsNothingIsPrinted) {
    fake::state.steadyFrameTicks = 10 * kMillisecond;
    fake::state.queue = IdlePasses(1000);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunProgram();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Waits(), std::vector<std::string>(1000, "none"));
}

} // namespace
