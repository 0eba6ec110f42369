// The show as a screen saver against the fake layer: inside another program's
// window (--root, --window-id, /p) it makes a child that fills that window,
// switches no mode, hides no cursor, takes no focus and lets the screen saver
// run, and a WM_DESTROY it did not cause ends it with 0 and nothing left to
// release; over the screen (/s) it is topmost and ends on the first key,
// button or real mouse move; a saver's frames are paced to the display or at
// 60 a second. And the scene switching of --cube and --switch-every.
#include "scene_switcher.h"
#include "shell_reset.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using fake::Empty;
using fake::Posted;
using fake::Sent;
using Log = std::vector<std::string>;

constexpr LONGLONG kSecond = 10000000; // the fake's counter runs at 10 MHz

const HWND kHost = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5000));

int RunProgram() {
    return RunMainLoop(showOptions);
}

bool Logged(const std::string& prefix) {
    return !fake::LogFrom(prefix).empty();
}

class SaverTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        sceneSwitcher = {};
        fake::state.otherWindows[kHost] = RECT{0, 0, 1024, 600};
        fake::state.otherWindows[fake::DesktopHandle()] = RECT{0, 0, 1920, 1080};
    }
    void InWindow(unsigned long long host) {
        showOptions.saver = SaverRole::kInWindow;
        showOptions.hostWindow = host;
    }
};

TEST_F(SaverTest, InsideAWindowAChildFillsItAndNothingElseIsTouched) {
    struct HostCase {
        const char* name;
        unsigned long long host; // 0: the desktop's own window (--root)
        HWND parent;
        const char* creation;
    };
    const std::vector<HostCase> cases = {
        {"--window-id", 0x5000, kHost,
         "CreateWindowExA(0x0, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x56000000, 0, 0, 1024, "
         "600)"},
        {"--root", 0, fake::DesktopHandle(),
         "CreateWindowExA(0x0, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x56000000, 0, 0, 1920, "
         "1080)"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InWindow(c.host);
        fake::state.changeDisplaySettings = DISP_CHANGE_BADMODE; // no question either way
        fake::state.queue = {Sent(WM_SYSCOMMAND, SC_SCREENSAVE), Empty(), Posted(WM_QUIT)};
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const std::vector<std::string> creation = fake::LogFrom("CreateWindowExA");
        ASSERT_FALSE(creation.empty());
        EXPECT_EQ(creation.front(), c.creation);
        EXPECT_EQ(fake::state.createParent, c.parent);
        for (const char* untouched : {"ChangeDisplaySettings", "ShowCursor", "SetForegroundWindow",
                                      "SetFocus", "MessageBoxA"}) {
            EXPECT_FALSE(Logged(untouched)) << untouched;
        }
        EXPECT_TRUE(Logged("ShowWindow(W, 5)"));
        // The screen saver is let through to the default handling.
        EXPECT_TRUE(Logged("DefWindowProcA(W, 0x112, 0xf140"));
        EXPECT_EQ(mainLoop.exitCode, 0);
    }
}

TEST_F(SaverTest, AWindowThatIsNotThereIsOneLineAndExitCodeOne) {
    // The window named, or none where the system names no desktop window.
    for (const unsigned long long host : {0x6000ull, 0ull}) {
        SCOPED_TRACE(host);
        SetUp();
        InWindow(host);
        fake::state.desktopWindow = nullptr;
        testing::internal::CaptureStderr();
        RunProgram();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "tembrolis: there is no window 0x" + std::string(host != 0 ? "6000" : "0") +
                      " to draw into\n");
        EXPECT_EQ(mainLoop.exitCode, 1);
        EXPECT_FALSE(Logged("CreateWindowExA"));
        EXPECT_FALSE(Logged("MessageBoxA"));
    }
}

TEST_F(SaverTest, TheHostGoingAwayEndsTheShowWithZeroAndNothingLeftToRelease) {
    InWindow(0x5000);
    fake::state.queue = {Empty(), Sent(WM_DESTROY), Empty(), Empty(), Posted(WM_QUIT)};
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(mainLoop.exitCode, 0);
    EXPECT_EQ(fake::LogFrom("DefWindowProcA"), Log{}); // WM_DESTROY is the show's own
    const Log end = fake::LogFrom("wglMakeCurrent(DC, null)");
    EXPECT_EQ(end, (Log{"wglMakeCurrent(DC, null)", "wglDeleteContext(RC)", "PostQuitMessage(0)"}));
    EXPECT_EQ(renderWindow.windowHandle, nullptr);
}

TEST_F(SaverTest, ItsOwnTeardownIsNoLostHost) {
    InWindow(0x5000);
    fake::state.queue = {Empty(), Posted(WM_QUIT)};
    fake::state.sendDuring["DestroyWindow"] = {fake::Message{WM_DESTROY, 0, 0}};
    RunProgram();
    EXPECT_FALSE(Logged("PostQuitMessage"));
    EXPECT_EQ(fake::LogFrom("ReleaseDC").front(), "ReleaseDC(W, DC)");
}

TEST_F(SaverTest, OverTheScreenItIsTopmostAndEndsOnTheFirstInput) {
    struct InputCase {
        const char* name;
        std::vector<fake::QueueEntry> input;
        bool ends;
    };
    const std::vector<InputCase> cases = {
        {"a key", {Sent(WM_KEYDOWN, 'A')}, true},
        {"a system key", {Sent(WM_SYSKEYDOWN, VK_MENU)}, true},
        {"the left button", {Sent(WM_LBUTTONDOWN)}, true},
        {"the right button", {Sent(WM_RBUTTONDOWN)}, true},
        {"the middle button", {Sent(WM_MBUTTONDOWN)}, true},
        {"the first move, wherever", {Sent(WM_MOUSEMOVE, 0, MAKELPARAM(500, 300))}, false},
        {"a move within the slack",
         {Sent(WM_MOUSEMOVE, 0, MAKELPARAM(500, 300)), Sent(WM_MOUSEMOVE, 0, MAKELPARAM(504, 296))},
         false},
        {"a move past it",
         {Sent(WM_MOUSEMOVE, 0, MAKELPARAM(500, 300)), Sent(WM_MOUSEMOVE, 0, MAKELPARAM(505, 300))},
         true},
        {"a move past it upwards",
         {Sent(WM_MOUSEMOVE, 0, MAKELPARAM(500, 300)), Sent(WM_MOUSEMOVE, 0, MAKELPARAM(500, 295))},
         true},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        showOptions.saver = SaverRole::kFullscreen;
        fake::state.screenWidth = 1366;
        fake::state.screenHeight = 768;
        fake::state.queue = {Empty()};
        fake::state.queue.insert(fake::state.queue.end(), c.input.begin(), c.input.end());
        fake::state.queue.push_back(Empty());
        fake::state.queue.push_back(Posted(WM_QUIT)); // for the input that ends nothing
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_EQ(Logged("PostQuitMessage(0)"), c.ends);
        EXPECT_EQ(fake::LogFrom("ShowCursor").front(), "ShowCursor(0)");
        EXPECT_TRUE(Logged("CreateWindowExA(0x40008, \"OpenGl\", \"Tembrolis Ombrel2001\", "
                           "0x86000000, 0, 0, 1366, 768)"));
        EXPECT_FALSE(Logged("ChangeDisplaySettings"));
    }
}

// The due times of the waits before the presents, as the pacing test reads them.
std::vector<std::string> Waits() {
    std::vector<std::string> waits;
    for (const std::string& entry : fake::state.log) {
        if (entry.rfind("SetWaitableTimer(T, ", 0) == 0) {
            waits.push_back(entry.substr(20, entry.find(',', 20) - 20));
        }
    }
    return waits;
}

TEST_F(SaverTest, ASaversFramesFollowTheDisplayOrSixtyASecondUnlessFpsSaysOtherwise) {
    struct PaceCase {
        const char* name;
        bool offered;
        BOOL granted;
        int framesPerSecond;
        bool asksRetrace;
        LONGLONG period; // the waits' due time (in 100 ns, within one unit), or 0 for none
    };
    const std::vector<PaceCase> cases = {
        {"retrace granted", true, TRUE, 0, true, 0},
        {"retrace refused", true, FALSE, 0, true, kSecond / 60},
        {"no retrace offered", false, TRUE, 0, false, kSecond / 60},
        {"--fps 30", true, TRUE, 30, false, kSecond / 30},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InWindow(0x5000);
        showOptions.framesPerSecond = c.framesPerSecond;
        fake::state.swapIntervalOffered = c.offered;
        fake::state.swapInterval = c.granted;
        fake::state.queue = {Empty(), Empty(), Empty(), Empty(), Posted(WM_QUIT)};
        testing::internal::CaptureStderr();
        RunProgram();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Logged("wglSwapIntervalEXT(1)"), c.asksRetrace);
        const std::vector<std::string> waits = Waits();
        EXPECT_EQ(waits.size(), c.period == 0 ? 0u : 3u);
        for (const std::string& wait : waits) {
            EXPECT_LE(std::llabs(-std::stoll(wait) - c.period), 1) << wait;
        }
    }
}

// The scene's switching, on the fake's counter.
class SceneSwitchingTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        sceneSwitcher = {};
    }
    bool FountainAt(LONGLONG ticks) {
        fake::state.counter = start + ticks;
        SwitchSceneWhenDue();
        return sceneControls.showFountain != kStoredFalse;
    }
    LONGLONG start = 0;
};

TEST_F(SceneSwitchingTest, CubeStartsWithTheCubeAndTheClockSwitchesAsSpaceWould) {
    ShowOptions options = {};
    options.cube = true;
    StartSceneSwitching(options);
    EXPECT_EQ(sceneControls.showFountain, kStoredFalse);
    EXPECT_FALSE(FountainAt(100 * kSecond)); // no clock without --switch-every

    SetUp();
    options = {};
    options.switchSeconds = 2;
    start = fake::state.counter;
    StartSceneSwitching(options);
    EXPECT_TRUE(FountainAt(0));
    EXPECT_TRUE(FountainAt(2 * kSecond - 1));
    EXPECT_FALSE(FountainAt(2 * kSecond));
    EXPECT_FALSE(FountainAt(4 * kSecond - 1));
    EXPECT_TRUE(FountainAt(4 * kSecond));
    // A stall of many intervals switches once, and the next comes an interval later.
    EXPECT_FALSE(FountainAt(21 * kSecond));
    EXPECT_FALSE(FountainAt(23 * kSecond - 1));
    EXPECT_TRUE(FountainAt(23 * kSecond));
}

TEST_F(SceneSwitchingTest, CubeAndSwitchingTogetherStartWithTheCube) {
    ShowOptions options = {};
    options.cube = true;
    options.switchSeconds = 1;
    start = fake::state.counter;
    StartSceneSwitching(options);
    EXPECT_FALSE(FountainAt(kSecond - 1));
    EXPECT_TRUE(FountainAt(kSecond));
}

} // namespace
