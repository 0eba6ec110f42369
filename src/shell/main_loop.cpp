// The main loop, the window procedure and the keyboard controls.
#include "main_loop.h"

#include "frame_pacer.h"
#include "frame_rate_report.h"
#include "scene.h"
#include "scene_switcher.h"
#include "render_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

MainLoopState mainLoop;

namespace {

const char kWindowTitle[] = "Tembrolis Ombrel2001";
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kColorBits = 16;

// Steps of the controls: the doubles nearest 0.1 and 0.01.
constexpr double kSizeStep = 0.1;
constexpr double kSpinStep = 0.01;

// The stored float widened, the step added in double precision, the sum
// rounded back to float.
float Stepped(float value, double step) {
    return static_cast<float>(static_cast<double>(value) + step);
}

// Whether an idle pass counts the key as held: it is down, or it was pressed
// since the last idle pass (a tap the busy loop took whole).
bool KeyHeld(int keyCode) {
    return mainLoop.keyDown[keyCode] || mainLoop.keyPressedSincePass[keyCode];
}

// One edge-triggered key: true on the idle pass that finds it held with its
// latch clear (and sets the latch); a pass that finds it up clears the latch.
bool TakePress(int keyCode, StoredBool& latch) {
    if (KeyHeld(keyCode)) {
        if (latch) {
            return false;
        }
        latch = kStoredTrue;
        return true;
    }
    latch = kStoredFalse;
    return false;
}

// The messages that came while a paced frame waited for its tick, handled as
// between idle passes. False when they end the run (the quit message, which
// is left in `message`, or Esc held): the waiting frame is then not presented.
bool TakeMessagesWhileWaiting(MSG& message) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return !KeyHeld(VK_ESCAPE);
}

// The window a screen saver draws into: the one named, else the desktop's.
HWND HostWindowOf(const ShowOptions& options) {
    if (options.saver != SaverRole::kInWindow) {
        return nullptr;
    }
    if (options.hostWindow == 0) {
        return GetDesktopWindow();
    }
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(options.hostWindow));
}

// A screen saver over the screen ends on a key, a mouse button, or the mouse
// moved more than kSaverMouseSlack pixels (the first move only tells where it
// is). True when the message ended it.
bool EndsTheSaver(UINT message, LPARAM lParam) {
    if (mainLoop.saver != SaverRole::kFullscreen) {
        return false;
    }
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        PostQuitMessage(0);
        return true;
    case WM_MOUSEMOVE: {
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        if (!mainLoop.saverMouseSeen) {
            mainLoop.saverMouseSeen = true;
            mainLoop.saverMouseX = x;
            mainLoop.saverMouseY = y;
            return false;
        }
        if (std::abs(x - mainLoop.saverMouseX) > kSaverMouseSlack ||
            std::abs(y - mainLoop.saverMouseY) > kSaverMouseSlack) {
            PostQuitMessage(0);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

int RunMainLoop(const ShowOptions& options) {
    MSG message = {};
    mainLoop.saver = options.saver;
    // --window, --desktop and a screen saver switch no display mode, and so
    // ask nothing.
    const bool saver = options.saver != SaverRole::kNone;
    renderWindow.isFullscreen =
        options.window || options.desktop || saver ? kStoredFalse : kStoredTrue;
    const bool coversScreen = options.desktop || options.saver == SaverRole::kFullscreen;
    renderWindow.coversDesktop = coversScreen ? kStoredTrue : kStoredFalse;
    renderWindow.topmost = options.saver == SaverRole::kFullscreen ? kStoredTrue : kStoredFalse;
    renderWindow.inHost = options.saver == SaverRole::kInWindow ? kStoredTrue : kStoredFalse;
    renderWindow.hostWindow = HostWindowOf(options);
    renderWindow.monitor = saver ? 0 : options.monitor;
    // --geometry gives the window's inside; without it the window is the
    // show's own size, frame included.
    const bool sized = options.width > 0 && options.height > 0;
    renderWindow.sizesInside = sized ? kStoredTrue : kStoredFalse;
    if (!CreateRenderWindow(kWindowTitle, sized ? options.width : kWindowWidth,
                            sized ? options.height : kWindowHeight, kColorBits,
                            renderWindow.isFullscreen, WindowProc)) {
        // The failure has been shown; the process must not report success.
        mainLoop.exitCode = 1;
        return 0;
    }
    StartSceneSwitching(options);
    StartFramePacing(options);
    if (options.showFps) {
        StartFrameRateReport();
    }

    bool done = false;
    while (!done) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                done = true;
            } else {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            continue;
        }
        // Idle pass: draw while active, present unless the run ends here (on
        // its tick when the frames are paced, taking the messages that come
        // while it waits), and apply the controls, unless the run ended while
        // the frame waited (after the quit nothing is applied, as when it
        // comes between passes); then, when asked, count the frame.
        const bool drawing = mainLoop.isActive != kStoredFalse;
        bool endedWhileWaiting = false;
        if (drawing && !DrawScene()) {
            done = true;
        } else if (KeyHeld(VK_ESCAPE)) {
            done = true;
        } else {
            TakeFrameTick(drawing);
            while (!SleepToFrameTick()) {
                if (!TakeMessagesWhileWaiting(message)) {
                    done = true;
                    endedWhileWaiting = true;
                    break;
                }
            }
            if (!done) {
                SwapBuffers(renderWindow.deviceContext);
            }
        }
        if (!endedWhileWaiting) {
            SwitchSceneWhenDue();
            ApplyControls();
        }
        if (!done) {
            CountFrameForReport(drawing);
        }
    }

    DestroyRenderWindow();
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) {
        // The screen saver and the monitor power-down are refused, unless
        // the show is the screen saver; the whole wParam is compared.
        if ((wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) &&
            mainLoop.saver == SaverRole::kNone) {
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (EndsTheSaver(message, lParam)) {
        return 0;
    }

    switch (message) {
    case WM_ACTIVATE:
        // The high word is the minimised flag; activation itself is not looked at.
        mainLoop.isActive = HIWORD(wParam) == 0 ? kStoredTrue : kStoredFalse;
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        // Not taken down by the show itself: its host window went away.
        if (!renderWindow.tearingDown && window == renderWindow.windowHandle) {
            LetGoOfLostWindow();
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam < kVirtualKeyCount) {
            // Auto-repeat of a key already down is no new press.
            if (!mainLoop.keyDown[wParam]) {
                mainLoop.keyPressedSincePass[wParam] = kStoredTrue;
            }
            mainLoop.keyDown[wParam] = kStoredTrue;
        }
        return 0;
    case WM_KEYUP:
        if (wParam < kVirtualKeyCount) {
            mainLoop.keyDown[wParam] = kStoredFalse;
        }
        return 0;
    case WM_SYSKEYUP:
        // A key released while Alt is held comes as a system key: it is up
        // all the same, or it would stay held for ever. Its press (a system
        // key down) is not recorded, and the default handling still gets it.
        if (wParam < kVirtualKeyCount) {
            mainLoop.keyDown[wParam] = kStoredFalse;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        ResizeScene(LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void ApplyControls() {
    if (TakePress(VK_ADD, mainLoop.plusLatch)) {
        sceneControls.particleHalfSize = Stepped(sceneControls.particleHalfSize, kSizeStep);
    }
    if (TakePress(VK_SUBTRACT, mainLoop.minusLatch)) {
        sceneControls.particleHalfSize = Stepped(sceneControls.particleHalfSize, -kSizeStep);
    }
    if (TakePress(VK_SPACE, mainLoop.spaceLatch)) {
        sceneControls.showFountain = sceneControls.showFountain ? kStoredFalse : kStoredTrue;
    }
    if (KeyHeld(VK_UP)) {
        sceneControls.spinSpeedX = Stepped(sceneControls.spinSpeedX, -kSpinStep);
    }
    if (KeyHeld(VK_DOWN)) {
        sceneControls.spinSpeedX = Stepped(sceneControls.spinSpeedX, kSpinStep);
    }
    if (KeyHeld(VK_RIGHT)) {
        sceneControls.spinSpeedY = Stepped(sceneControls.spinSpeedY, kSpinStep);
    }
    if (KeyHeld(VK_LEFT)) {
        sceneControls.spinSpeedY = Stepped(sceneControls.spinSpeedY, -kSpinStep);
    }
    // This pass has seen every press so far.
    std::fill(std::begin(mainLoop.keyPressedSincePass), std::end(mainLoop.keyPressedSincePass),
              kStoredFalse);
}
