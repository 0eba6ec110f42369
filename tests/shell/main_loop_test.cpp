// The main loop against the fake layer: which passes draw, present and apply
// the controls, how the run ends, and what it returns.
#include "shell_reset.h"

#include <string>
#include <vector>

namespace {

using fake::Empty;
using fake::Posted;
using fake::Sent;
using Log = std::vector<std::string>;

// The order matters: the context is made non-current before it is deleted, and the device context
// is released while its window still exists. The first two entries undo the fullscreen mode and
// the hidden cursor, so this list fits only runs that ended in fullscreen.
const Log kTeardown = {"ChangeDisplaySettingsA(null, 0)",
                       "ShowCursor(1)",
                       "wglMakeCurrent(DC, null)",
                       "wglDeleteContext(RC)",
                       "ReleaseDC(W, DC)",
                       "DestroyWindow(W)"};

// One message pass for a message that is dispatched.
Log Dispatched(const char* message) {
    // The argument is the message number in the hexadecimal form the log uses: 0x100 is
    // WM_KEYDOWN, 0x101 WM_KEYUP, 0x10 WM_CLOSE and 0x6 WM_ACTIVATE. Calls the window procedure
    // makes while handling the message are logged after these three.
    return {"PeekMessageA", std::string("TranslateMessage(") + message + ")",
            std::string("DispatchMessageA(") + message + ")"};
}

// The bits of spinSpeedX after Up was held on one, two and three idle passes:
// 0.4 less 0.01 each time, rounded to single precision after each step.
const std::uint32_t kUpHeldOnce = 0x3EC7AE15u;   // 0.39000002
const std::uint32_t kUpHeldTwice = 0x3EC28F5Du;  // 0.38000003
const std::uint32_t kUpHeldThrice = 0x3EBD70A5u; // 0.37000003

int RunProgram() {
    return RunMainLoop(showOptions);
}

// What happened after creation handed over to the loop.
Log LoopLog() {
    // Creation ends with InitScene, so the entries after it belong to the loop and the teardown.
    // If creation never got that far the log is empty, and erasing its first entry would be
    // undefined, hence the check.
    Log log = fake::LogFrom("InitScene");
    if (!log.empty()) {
        log.erase(log.begin());
    }
    return log;
}

using MainLoopTest = ShellTest;

TEST_F(MainLoopTest, CreatesTheFullscreenWindowOfTheShow) {
    // The flag starts out false to show that the run sets fullscreen itself and does not rely on
    // what was stored before.
    renderWindow.isFullscreen = kStoredFalse;
    fake::state.queue = {Posted(WM_QUIT)};
    RunProgram();
    EXPECT_EQ(fake::LogFrom("ChangeDisplaySettingsA").at(0),
              "ChangeDisplaySettingsA(640x480x16, 4)");
    EXPECT_EQ(fake::LogFrom("CreateWindowExA").at(0),
              "CreateWindowExA(0x40000, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x86000000, 0, 0, "
              "640, 480)");
    EXPECT_EQ(fake::LogFrom("ResizeScene").at(0), "ResizeScene(640, 480)");
    EXPECT_EQ(fake::state.windowClass.lpfnWndProc, &WindowProc);
}

TEST_F(MainLoopTest, MessagePassesOnlyDispatchAndIdlePassesDrawPresentAndApply) {
    // Three key-down messages but only two idle passes: the speed must fall by two steps, from 0.4
    // to 0.38, because a held key counts once per idle pass and not once per message.
    fake::state.queue = {Posted(WM_KEYDOWN, VK_UP), Empty(), Posted(WM_KEYDOWN, VK_UP),
                         Posted(WM_KEYDOWN, VK_UP), Empty(), Posted(WM_CLOSE)};

    EXPECT_EQ(RunProgram(), 0);

    // WM_CLOSE only posts the quit message. The loop needs one more PeekMessageA to take it, and
    // its wParam of 0 is the value returned.
    const Log expected = Dispatched("0x100") + Log{"PeekMessageA", "DrawScene", "SwapBuffers(DC)"} +
                         Dispatched("0x100") + Dispatched("0x100") +
                         Log{"PeekMessageA", "DrawScene", "SwapBuffers(DC)"} + Dispatched("0x10") +
                         Log{"PostQuitMessage(0)", "PeekMessageA"} + kTeardown;
    EXPECT_EQ(LoopLog(), expected);
    EXPECT_EQ(Bits(sceneControls.spinSpeedX), kUpHeldTwice);
    EXPECT_EQ(mainLoop.exitCode, 0);
}

TEST_F(MainLoopTest, EscDrawsWithoutPresentingAppliesControlsAndEnds) {
    fake::state.queue = {Posted(WM_KEYDOWN, VK_UP), Posted(WM_KEYDOWN, VK_ESCAPE), Empty()};

    EXPECT_EQ(RunProgram(), VK_ESCAPE) << "the wParam of the last message taken";

    // Esc posts no quit message, so the run ends inside the idle pass: there is no SwapBuffers and
    // no further PeekMessageA, yet that pass still applies the held Up key once.
    const Log expected =
        Dispatched("0x100") + Dispatched("0x100") + Log{"PeekMessageA", "DrawScene"} + kTeardown;
    EXPECT_EQ(LoopLog(), expected);
    EXPECT_EQ(Bits(sceneControls.spinSpeedX), kUpHeldOnce);
    EXPECT_EQ(mainLoop.exitCode, 0);
}

TEST_F(MainLoopTest, EscTappedBetweenIdlePassesEndsTheRunOnTheNextPass) {
    // Pressed and released while the loop was busy: the next idle pass still
    // counts Esc as held, draws without presenting and ends the run.
    fake::state.queue = {Empty(), Posted(WM_KEYDOWN, VK_ESCAPE), Posted(WM_KEYUP, VK_ESCAPE),
                         Empty(), Posted(WM_CLOSE)};

    // The last message taken is the key's release, whose wParam is VK_ESCAPE as well.
    EXPECT_EQ(RunProgram(), VK_ESCAPE);

    const Log expected = Log{"PeekMessageA", "DrawScene", "SwapBuffers(DC)"} + Dispatched("0x100") +
                         Dispatched("0x101") + Log{"PeekMessageA", "DrawScene"} + kTeardown;
    EXPECT_EQ(LoopLog(), expected);
    EXPECT_EQ(fake::state.queue.size(), 1u) << "the close request is never taken";
    EXPECT_EQ(mainLoop.exitCode, 0);
}

TEST_F(MainLoopTest, InactivePassesSkipDrawingButPresentAndApplyControls) {
    // A key held when the window is minimised stays held.
    const WPARAM minimised = MAKEWPARAM(WA_INACTIVE, TRUE);
    // The minimised flag is the high word of WM_ACTIVATE's wParam. Three idle passes follow, each
    // applying the held Up key, which takes the speed from 0.4 to 0.37. The last one finds Esc
    // held and, as the window is inactive, neither draws nor presents.
    fake::state.queue = {Posted(WM_KEYDOWN, VK_UP),
                         Posted(WM_ACTIVATE, minimised),
                         Empty(),
                         Empty(),
                         Posted(WM_KEYDOWN, VK_ESCAPE),
                         Empty()};

    RunProgram();

    const Log expected = Dispatched("0x100") + Dispatched("0x6") +
                         Log{"PeekMessageA", "SwapBuffers(DC)", "PeekMessageA", "SwapBuffers(DC)"} +
                         Dispatched("0x100") + Log{"PeekMessageA"} + kTeardown;
    EXPECT_EQ(LoopLog(), expected);
    EXPECT_EQ(Bits(sceneControls.spinSpeedX), kUpHeldThrice);
}

TEST_F(MainLoopTest, QuitMessageEndsAtOnceAndGivesItsWParam) {
    // WM_QUIT is taken but not dispatched, so only the key-down shows a Translate and Dispatch
    // pair. Both kEmpty entries must be left over, which proves that no pass ran after it.
    fake::state.queue = {Posted(WM_KEYDOWN, VK_UP), Posted(WM_QUIT, 5), Empty(), Empty()};

    EXPECT_EQ(RunProgram(), 5);

    const Log expected = Dispatched("0x100") + Log{"PeekMessageA"} + kTeardown;
    EXPECT_EQ(LoopLog(), expected);
    EXPECT_EQ(Bits(sceneControls.spinSpeedX), Bits(0.4f)) << "no idle pass after the quit";
    EXPECT_EQ(fake::state.queue.size(), 2u);
}

TEST_F(MainLoopTest, DrawSceneFailingEndsLikeEsc) {
    // The first frame succeeds and the second reports failure. That pass does not present but
    // still applies Up once, and the result is the wParam of the last message taken, here VK_UP.
    fake::state.drawScene = {true, false};
    fake::state.queue = {Empty(), Posted(WM_KEYDOWN, VK_UP), Empty()};

    EXPECT_EQ(RunProgram(), VK_UP);

    const Log expected = Log{"PeekMessageA", "DrawScene", "SwapBuffers(DC)"} + Dispatched("0x100") +
                         Log{"PeekMessageA", "DrawScene"} + kTeardown;
    EXPECT_EQ(LoopLog(), expected);
    EXPECT_EQ(Bits(sceneControls.spinSpeedX), kUpHeldOnce);
    EXPECT_EQ(mainLoop.exitCode, 0);
}

TEST_F(MainLoopTest, MessagesSentDuringCreationAndPeekingReachTheWindowProcedure) {
    const WPARAM minimised = MAKEWPARAM(WA_INACTIVE, TRUE);
    // The WM_SIZE lParam packs the height in the high word and the width in the low word: 0x01E0
    // is 480 and 0x0280 is 640. The activation leaves the window minimised before the loop starts.
    fake::state.sendDuring["ShowWindow"] = {{WM_SIZE, 0, 0x01E00280}, {WM_ACTIVATE, minimised, 0}};
    fake::state.queue = {Empty(), Sent(WM_ACTIVATE, WA_ACTIVE), Empty(),
                         Sent(WM_KEYDOWN, VK_ESCAPE), Empty()};

    EXPECT_EQ(RunProgram(), 0) << "no message was ever taken";

    // Sent messages go straight to the window procedure, so no Translate or Dispatch entries
    // appear. The first ResizeScene comes from the WM_SIZE sent inside ShowWindow, the second from
    // creation itself. The first pass presents without drawing, the second draws again because the
    // activation arrived during its peek, and the third draws without presenting because of Esc.
    const Log expected = Log{"ShowWindow(W, 5)", "ResizeScene(640, 480)", "SetForegroundWindow(W)",
                             "SetFocus(W)",      "ResizeScene(640, 480)", "InitScene",
                             "PeekMessageA",     "SwapBuffers(DC)",       "PeekMessageA",
                             "DrawScene",        "SwapBuffers(DC)",       "PeekMessageA",
                             "DrawScene"} +
                         kTeardown;
    EXPECT_EQ(fake::LogFrom("ShowWindow"), expected);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The arrange lambdas must capture nothing, or they would not convert to a plain
// function pointer.
struct CreationFailure {
    const char* name;
    void (*arrange)();
};

class FailedCreationTest : public ShellTest,
                           public ::testing::WithParamInterface<CreationFailure> {};

TEST_P(FailedCreationTest, ReturnsZeroRunsNoLoopAndExitsWithOne) {
    GetParam().arrange();
    // The quit message is bait: had the loop run, it would have been taken and 9 returned. A
    // return of 0 also follows an ordinary close, so it is exitCode that tells the failure apart.
    fake::state.queue = {Posted(WM_QUIT, 9)};

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_EQ(mainLoop.exitCode, 1);
    // This has to be an ASSERT, since calling back() on an empty log is undefined.
    ASSERT_FALSE(fake::state.log.empty());
    EXPECT_EQ(fake::state.log.back().rfind("MessageBoxA(", 0), 0u)
        << "the creation's own box is the last thing done, got " << fake::state.log.back();
    EXPECT_TRUE(fake::LogFrom("PeekMessageA").empty());
    EXPECT_EQ(fake::state.queue.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedCreationTest,
    ::testing::Values(CreationFailure{"ClassNotRegistered", [] { fake::state.registerClass = 0; }},
                      CreationFailure{"WindowedModeDeclined",
                                      [] {
                                          // Both settings are needed: the refused mode makes
                                          // creation ask its question, and IDNO turns the windowed
                                          // fallback down.
                                          fake::state.changeDisplaySettings = DISP_CHANGE_BADMODE;
                                          fake::state.messageBoxAnswers = {IDNO};
                                      }},
                      CreationFailure{"ContextNotCurrent",
                                      [] { fake::state.makeCurrent = FALSE; }}),
    [](const ::testing::TestParamInfo<CreationFailure>& param) {
        return std::string(param.param.name);
    });

} // namespace
