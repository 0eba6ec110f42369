// Opening and closing the render window against the fake layer: the records
// handed to the window system, the steps in order, every failure with its
// teardown and box, and the teardown's own failures.
#include "shell_reset.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The same text is spelled out again in the two CreateWindowExA lines below and in the monitor
// test, so a changed title has to be changed in those places too.
const char kTitle[] = "Tembrolis Ombrel2001";

bool Create(StoredBool fullscreen) {
    return CreateRenderWindow(kTitle, 640, 480, 16, fullscreen, WindowProc);
}

// A window procedure of the caller's own, to tell it from the show's.
LRESULT CALLBACK CallersWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// RegisterClassA is the last entry even when it is the call that fails, because a call is logged
// whatever it returns. Creation reaches the display mode only after these four.
const Log kOpening = {"GetModuleHandleA(null)", "LoadIconA(null, 32517)",
                      "LoadCursorA(null, 32512)", "RegisterClassA(\"OpenGl\")"};
// The cursor is hidden only once the mode change has succeeded. The refused-mode tests expect the
// first entry without the second.
const Log kFullscreenMode = {"ChangeDisplaySettingsA(640x480x16, 4)", "ShowCursor(0)"};
// The logged arguments stop at the height. Parent, menu, instance and parameter are not in the
// text and have to be checked through the fake's create* fields.
const char kFullscreenWindow[] =
    "CreateWindowExA(0x40000, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x86000000, 0, 0, 640, 480)";
const char kWindowedWindow[] =
    "CreateWindowExA(0x40100, \"OpenGl\", \"Tembrolis Ombrel2001\", 0x6cf0000, 0, 0, 640, 480)";
// The order is part of the contract: a pixel format must be set on the device context before
// wglCreateContext can use it, and the scene is set up only with a current context.
// FailingStep::stepsDone counts into this list, so an entry added or moved here shifts those
// counts.
const Log kContext = {"GetDC(W)",
                      "ChoosePixelFormat(DC)",
                      "SetPixelFormat(DC, 7)",
                      "wglCreateContext(DC)",
                      "wglMakeCurrent(DC, RC)",
                      "ShowWindow(W, 5)",
                      "SetForegroundWindow(W)",
                      "SetFocus(W)",
                      "ResizeScene(640, 480)",
                      "InitScene"};
// A null mode with flags 0 returns the display to the mode stored in the registry. In a teardown
// this pair comes ahead of the context and window releases.
const Log kRestoreMode = {"ChangeDisplaySettingsA(null, 0)", "ShowCursor(1)"};
const char kQuestion[] = "MessageBoxA(null, \"This FullScreen Mode Is Not Supported. Use Windowed "
                         "Mode Instead?\", \"Vunt GL\", 0x34)";

// The flags are printed as unpadded lower-case hex to match the log's text, so 16 becomes 0x10 and
// 48 becomes 0x30.
std::string ErrorBox(const char* text, unsigned flags) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%x", flags);
    return std::string("MessageBoxA(null, \"") + text + "\", \"Error\", " + hex + ")";
}
// The caption starts with a space, and the logs are compared exactly, so that space has to stay.
std::string ShutdownBox(const char* text) {
    return std::string("MessageBoxA(null, \"") + text + "\", \" Shutdown Error\", 0x10)";
}

using RenderWindowTest = ShellTest;

TEST_F(RenderWindowTest, FullscreenOpensInStepOrderAndHoldsEverything) {
    EXPECT_TRUE(Create(kStoredTrue));

    const Log expected = kOpening + kFullscreenMode + Log{kFullscreenWindow} + kContext;
    EXPECT_EQ(fake::state.log, expected);
    EXPECT_EQ(renderWindow.windowHandle, fake::WindowHandle());
    EXPECT_EQ(renderWindow.deviceContext, fake::DeviceHandle());
    EXPECT_EQ(renderWindow.renderContext, fake::ContextHandle());
    EXPECT_EQ(renderWindow.isFullscreen, kStoredTrue);
    // These four arguments do not appear in the logged CreateWindowExA line, so a wrong one would
    // pass the log comparison above.
    EXPECT_EQ(fake::state.createParent, nullptr);
    EXPECT_EQ(fake::state.createMenu, nullptr);
    EXPECT_EQ(fake::state.createInstance, fake::ModuleHandle());
    EXPECT_EQ(fake::state.createParameter, nullptr);
}

TEST_F(RenderWindowTest, ClassRecord) {
    // Passing a procedure other than WindowProc shows that the class record takes the argument and
    // not a fixed function.
    CreateRenderWindow(kTitle, 640, 480, 16, kStoredTrue, CallersWindowProc);
    const WNDCLASSA& record = fake::state.windowClass;
    EXPECT_EQ(record.style, 0x23u);
    EXPECT_EQ(record.lpfnWndProc, &CallersWindowProc);
    EXPECT_EQ(record.cbClsExtra, 0);
    EXPECT_EQ(record.cbWndExtra, 0);
    EXPECT_EQ(record.hInstance, fake::ModuleHandle());
    EXPECT_EQ(record.hIcon, fake::IconHandle());
    EXPECT_EQ(record.hCursor, fake::CursorHandle());
    EXPECT_EQ(record.hbrBackground, nullptr);
    EXPECT_EQ(record.lpszMenuName, nullptr);
    EXPECT_EQ(fake::state.className, "OpenGl");
}

// Clears the named fields of a copy and expects every byte left to be zero.
template <typename Record> bool RestIsZero(Record record, void (*clearNamed)(Record&)) {
    // The record is a copy, so clearing it leaves the fake's recorded one intact for later checks.
    // The comparison is bytewise and so also covers members that the test does not name.
    clearNamed(record);
    unsigned char zero[sizeof(Record)] = {};
    return std::memcmp(&record, zero, sizeof(Record)) == 0;
}

TEST_F(RenderWindowTest, DisplayModeRecordAsksForSizeAndDepthOnly) {
    CreateRenderWindow(kTitle, 1024, 768, 24, kStoredTrue, WindowProc);
    const DEVMODEA& mode = fake::state.mode;
    EXPECT_EQ(mode.dmSize, 156u);
    EXPECT_EQ(mode.dmPelsWidth, 1024u);
    EXPECT_EQ(mode.dmPelsHeight, 768u);
    EXPECT_EQ(mode.dmBitsPerPel, 24u);
    // Windows takes from the record only the members flagged in dmFields, so this mask has to
    // agree with the size and depth members filled in.
    EXPECT_EQ(mode.dmFields, 0x1C0000u);
    // The template argument is spelled out because a lambda does not match the function pointer
    // parameter during deduction. Once the type is fixed, the captureless lambda converts to it.
    EXPECT_TRUE(RestIsZero<DEVMODEA>(mode, [](DEVMODEA& m) {
        m.dmSize = 0;
        m.dmPelsWidth = 0;
        m.dmPelsHeight = 0;
        m.dmBitsPerPel = 0;
        m.dmFields = 0;
    }));
}

TEST_F(RenderWindowTest, PixelFormatDescriptorTakesLowBitsOfColorDepth) {
    // 0x118 bits per pixel: the descriptor's 8-bit field keeps 0x18.
    CreateRenderWindow(kTitle, 800, 600, 0x118, kStoredFalse, WindowProc);
    const PIXELFORMATDESCRIPTOR& pfd = fake::state.chosenDescriptor;
    EXPECT_EQ(pfd.nSize, 40u);
    EXPECT_EQ(pfd.nVersion, 1u);
    EXPECT_EQ(pfd.dwFlags, 0x25u);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.cColorBits, 0x18u);
    EXPECT_EQ(pfd.cDepthBits, 16u);
    EXPECT_EQ(pfd.iLayerType, PFD_MAIN_PLANE);
    // iPixelType and iLayerType are not cleared here and still pass, because PFD_TYPE_RGBA and
    // PFD_MAIN_PLANE are both 0.
    EXPECT_TRUE(RestIsZero<PIXELFORMATDESCRIPTOR>(pfd, [](PIXELFORMATDESCRIPTOR& d) {
        d.nSize = 0;
        d.nVersion = 0;
        d.dwFlags = 0;
        d.cColorBits = 0;
        d.cDepthBits = 0;
    })) << "no alpha, accumulation, stencil or auxiliary planes";
    // SetPixelFormat must receive the same descriptor, byte for byte, as ChoosePixelFormat did.
    EXPECT_EQ(std::memcmp(&fake::state.setDescriptor, &pfd, sizeof(pfd)), 0);
    EXPECT_EQ(fake::LogFrom("ResizeScene").at(0), "ResizeScene(800, 600)")
        << "the requested size, not the client size";
}

TEST_F(RenderWindowTest, WindowedLeavesModeAndCursorAlone) {
    EXPECT_TRUE(Create(kStoredFalse));

    const Log expected = kOpening + Log{kWindowedWindow} + kContext;
    EXPECT_EQ(fake::state.log, expected);
    EXPECT_EQ(renderWindow.isFullscreen, kStoredFalse);

    // Emptying the log leaves only the teardown's calls to compare. With isFullscreen false,
    // neither a mode restore nor a ShowCursor may be among them.
    fake::state.log.clear();
    DestroyRenderWindow();
    const Log teardown = {"wglMakeCurrent(DC, null)", "wglDeleteContext(RC)", "ReleaseDC(W, DC)",
                          "DestroyWindow(W)"};
    EXPECT_EQ(fake::state.log, teardown);
}

TEST_F(RenderWindowTest, RefusedModeAnsweredYesRunsWindowed) {
    // Any result but DISP_CHANGE_SUCCESSFUL is a refusal, a positive one too.
    fake::state.changeDisplaySettings = 1;
    fake::state.messageBoxAnswers = {IDYES};

    EXPECT_TRUE(Create(kStoredTrue));

    const Log expected = kOpening + Log{"ChangeDisplaySettingsA(640x480x16, 4)", kQuestion} +
                         Log{kWindowedWindow} + kContext;
    EXPECT_EQ(fake::state.log, expected);
    // The flag must drop to false after the fallback, since the teardown goes by it. Left true, it
    // would restore a mode that was never switched and show a cursor that was never hidden.
    EXPECT_EQ(renderWindow.isFullscreen, kStoredFalse);

    fake::state.log.clear();
    DestroyRenderWindow();
    EXPECT_TRUE(fake::LogFrom("ChangeDisplaySettingsA").empty());
    EXPECT_TRUE(fake::LogFrom("ShowCursor").empty());
}

// The parameter is what MessageBoxA returns for the windowed-mode question.
class DeclinedQuestionTest : public ShellTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeclinedQuestionTest, ClosesWithoutAWindow) {
    fake::state.changeDisplaySettings = DISP_CHANGE_BADMODE;
    fake::state.messageBoxAnswers = {GetParam()};

    EXPECT_FALSE(Create(kStoredTrue));

    const Log expected = kOpening + Log{"ChangeDisplaySettingsA(640x480x16, 4)", kQuestion,
                                        ErrorBox("Program Will Now Close.", 0x10)};
    EXPECT_EQ(fake::state.log, expected);
    EXPECT_EQ(renderWindow.windowHandle, nullptr);
}

// Only IDYES leads to windowed mode. IDOK is not a button of that question and 0 is MessageBoxA's
// own failure result, and both must count as a refusal.
INSTANTIATE_TEST_SUITE_P(Answers, DeclinedQuestionTest, ::testing::Values(IDNO, IDOK, 0));

// One failing step of the creation: how to make it fail, the calls up to and
// including it, what the teardown releases (before the display mode, when
// fullscreen, is restored ahead of it) and the box shown afterwards.
struct FailingStep {
    // The name also ends up in the generated test name, and the test body compares it with
    // "RegisterClassA" to leave out the mode and window entries.
    const char* name;
    // It is called from the test body, after the fixture's set-up, so the reset cannot wipe out
    // the arranged failure.
    void (*arrange)();
    std::size_t stepsDone; // entries of kContext done, the failing one included
    // False only for RegisterClassA, which fails before the mode is switched or a window exists. A
    // failed CreateWindowExA releases no handle but still needs the mode restored.
    bool tornDown;
    Log releases;
    const char* text;
    unsigned flags;
};

// These three lists must stay above kFailingSteps, which copies them during static initialisation;
// within one source file that runs in order of definition.
const Log kReleaseWindow = {"DestroyWindow(W)"};
const Log kReleaseDevice = {"ReleaseDC(W, DC)", "DestroyWindow(W)"};
// This also applies when wglMakeCurrent fails: the rendering context already exists by then and
// has to be deleted.
const Log kReleaseAll = {"wglMakeCurrent(DC, null)", "wglDeleteContext(RC)", "ReleaseDC(W, DC)",
                         "DestroyWindow(W)"};

// clang-format off
const FailingStep kFailingSteps[] = {
    {"RegisterClassA", [] { fake::state.registerClass = 0; }, 0, false, {},
     "Failed To Register The Window Class.", 0x10},
    {"CreateWindowExA", [] { fake::state.createWindow = nullptr; }, 0, true, {},
     "Window creation error.", 0x30},
    {"GetDC", [] { fake::state.getDC = nullptr; }, 1, true, kReleaseWindow,
     "Cant't create a GL device context.", 0x30},
    {"ChoosePixelFormat", [] { fake::state.choosePixelFormat = 0; }, 2, true, kReleaseDevice,
     "Cant't Find A Suitable PixelFormat.", 0x30},
    {"SetPixelFormat", [] { fake::state.setPixelFormat = FALSE; }, 3, true, kReleaseDevice,
     "Cant't set PixelFormat.", 0x30},
    {"wglCreateContext", [] { fake::state.createContext = nullptr; }, 4, true, kReleaseDevice,
     "Cant't create a GL rendering context.", 0x30},
    {"wglMakeCurrent", [] { fake::state.makeCurrent = FALSE; }, 5, true, kReleaseAll,
     "Cant't activate the GL rendering context.", 0x30},
    {"InitScene", [] { fake::state.initScene = false; }, 10, true, kReleaseAll,
     "initialization failed.", 0x30},
};
// clang-format on

class FailingStepTest : public ShellTest,
                        public ::testing::WithParamInterface<std::tuple<FailingStep, bool>> {};

// The expected log is built from the table row. For GetDC in fullscreen it is kOpening, the mode
// switch, the window, "GetDC(W)", the mode restore, "DestroyWindow(W)" and then the box.
TEST_P(FailingStepTest, TearsDownThenShowsItsBox) {
    const FailingStep& step = std::get<0>(GetParam());
    const bool fullscreen = std::get<1>(GetParam());
    step.arrange();

    EXPECT_FALSE(Create(fullscreen ? kStoredTrue : kStoredFalse));

    Log expected = kOpening;
    if (std::string(step.name) != "RegisterClassA") {
        expected = expected + (fullscreen ? kFullscreenMode : Log{}) +
                   Log{fullscreen ? kFullscreenWindow : kWindowedWindow} +
                   Log(kContext.begin(), kContext.begin() + static_cast<long>(step.stepsDone));
    }
    if (step.tornDown && fullscreen) {
        expected = expected + kRestoreMode;
    }
    // The box comes last, so in fullscreen it appears only after the old mode and the cursor are
    // back.
    expected = expected + step.releases + Log{ErrorBox(step.text, step.flags)};
    EXPECT_EQ(fake::state.log, expected);
}

// Combine runs the eight steps both windowed and fullscreen, which gives 16 tests.
INSTANTIATE_TEST_SUITE_P(Steps, FailingStepTest,
                         ::testing::Combine(::testing::ValuesIn(kFailingSteps), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FailingStep, bool>>& param) {
                             // Googletest allows only letters, digits and underscores in these
                             // names and needs them unique, hence results such as
                             // "GetDCFullscreen".
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "Fullscreen" : "Windowed");
                         });

TEST_F(RenderWindowTest, TeardownShowsEveryFailedReleaseInOrder) {
    // The handles are set by hand instead of through CreateRenderWindow, so the log holds nothing
    // but the teardown.
    renderWindow.windowHandle = fake::WindowHandle();
    renderWindow.deviceContext = fake::DeviceHandle();
    renderWindow.renderContext = fake::ContextHandle();
    renderWindow.isFullscreen = kStoredTrue;
    // This is separate from makeCurrent because it concerns the call with a null context, which
    // the teardown makes.
    fake::state.releaseCurrent = FALSE;
    fake::state.deleteContext = FALSE;
    fake::state.releaseDC = 0;
    fake::state.destroyWindow = FALSE;

    DestroyRenderWindow();

    const Log expected =
        kRestoreMode +
        Log{"wglMakeCurrent(DC, null)", ShutdownBox("Release of DC and RC failed."),
            "wglDeleteContext(RC)",     ShutdownBox("Release of Rendering Context failed."),
            "ReleaseDC(W, DC)",         ShutdownBox("Release of Device Context failed."),
            "DestroyWindow(W)",         ShutdownBox("Could not release hWnd.")};
    EXPECT_EQ(fake::state.log, expected);
    // Handles are cleared even though their release failed, so a second teardown would not try to
    // release them again.
    EXPECT_EQ(renderWindow.renderContext, nullptr);
    EXPECT_EQ(renderWindow.deviceContext, nullptr);
    EXPECT_EQ(renderWindow.windowHandle, nullptr);
}

// Display devices in the system's order, the primary second and one not on
// the desktop: --monitor counts the primary as 0, then the others on the
// desktop in that order.
const std::vector<fake::DisplayDevice> kMonitors = {
    {"\\\\.\\DISPLAY1", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, -1024, 0},
    {"\\\\.\\DISPLAY2", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, 0, 0},
    {"\\\\.\\DISPLAY3", 0, 2048, 0},
    {"\\\\.\\DISPLAY4", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, 1024, 100},
};

// With kMonitors, DISPLAY2 is monitor 0 as the primary, DISPLAY1 is 1 and DISPLAY4 is 2. DISPLAY3
// gets no number because it is not on the desktop.
struct MonitorCase {
    int monitor;
    const char* device;
    const char* window; // CreateWindowExA's arguments from x on
};

class MonitorTest : public ShellTest, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(MonitorTest, SwitchesThatMonitorsDeviceAndOpensInItsCornerAndRestoresIt) {
    fake::state.displayDevices = kMonitors;
    // The monitor has to be chosen before Create, which looks up the device and its corner from
    // it.
    renderWindow.monitor = GetParam().monitor;

    EXPECT_TRUE(Create(kStoredTrue));

    const std::string device = std::string("\"") + GetParam().device + "\"";
    const Log expected =
        kOpening +
        Log{"ChangeDisplaySettingsExA(" + device + ", 640x480, 4)", "ShowCursor(0)",
            std::string("CreateWindowExA(0x40000, \"OpenGl\", \"Tembrolis Ombrel2001\", "
                        "0x86000000, ") +
                GetParam().window + ")"} +
        kContext;
    EXPECT_EQ(fake::state.log, expected);

    fake::state.log.clear();
    DestroyRenderWindow();
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // logged.
    ASSERT_FALSE(fake::state.log.empty());
    // The restore must name the device that was switched; the plain ChangeDisplaySettingsA would
    // act on the primary display.
    EXPECT_EQ(fake::state.log.front(), "ChangeDisplaySettingsExA(" + device + ", null, 0)");
}

// The window's x and y are the device's own desktop position, which is negative for a monitor left
// of the primary.
INSTANTIATE_TEST_SUITE_P(Monitors, MonitorTest,
                         ::testing::Values(MonitorCase{1, "\\\\.\\DISPLAY1", "-1024, 0, 640, 480"},
                                           MonitorCase{2, "\\\\.\\DISPLAY4",
                                                       "1024, 100, 640, 480"}));

TEST_F(RenderWindowTest, AMonitorThatIsNotThereIsShownAndNothingChanges) {
    fake::state.displayDevices = kMonitors;
    // Three is the first number past the end: there are four devices, but only 0, 1 and 2 are
    // counted.
    renderWindow.monitor = 3;

    EXPECT_FALSE(Create(kStoredTrue));

    EXPECT_EQ(fake::state.log, kOpening + Log{ErrorBox("There Is No Such Monitor.", 0x10)});
    EXPECT_EQ(renderWindow.windowHandle, nullptr);
}

TEST_F(RenderWindowTest, TeardownWithNothingHeldDoesNothing) {
    // The flag must be false here, because a fullscreen teardown restores the mode and cursor even
    // when no handle is held.
    renderWindow.isFullscreen = kStoredFalse;
    DestroyRenderWindow();
    EXPECT_TRUE(fake::state.log.empty());
}

} // namespace
