// The main loop, the window procedure and the keyboard controls.
#include "main_loop.h"

#include "frame_pacer.h"
#include "frame_rate_report.h"
#include "scene.h"
#include "render_window.h"

#include <algorithm>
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

} // namespace

int WINAPI RunMainLoop(HINSTANCE, HINSTANCE, LPSTR, int) {
    MSG message = {};
    const ShowOptions& options = mainLoop.options;
    // --window and --desktop switch no display mode, and so ask nothing.
    renderWindow.isFullscreen = options.window || options.desktop ? kStoredFalse : kStoredTrue;
    renderWindow.coversDesktop = options.desktop ? kStoredTrue : kStoredFalse;
    renderWindow.monitor = options.monitor;
    // --geometry gives the window's inside; without it the window is the
    // show's own size, frame included.
    const bool sized = options.width > 0 && options.height > 0;
    renderWindow.sizesInside = sized ? kStoredTrue : kStoredFalse;
    if (!CreateRenderWindow(kWindowTitle, sized ? options.width : kWindowWidth,
                            sized ? options.height : kWindowHeight, kColorBits,
                            renderWindow.isFullscreen)) {
        // The failure has been shown; the process must not report success.
        mainLoop.exitCode = 1;
        return 0;
    }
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
        // The screen saver and the monitor power-down are refused; the whole
        // wParam is compared.
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) {
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    switch (message) {
    case WM_ACTIVATE:
        // The high word is the minimised flag; activation itself is not looked at.
        mainLoop.isActive = HIWORD(wParam) == 0 ? kStoredTrue : kStoredFalse;
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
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
