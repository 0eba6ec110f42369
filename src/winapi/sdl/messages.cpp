// The message queue. PeekMessageA drains SDL's events without waiting: window
// state changes go to the window procedure at once (as sent messages), key
// events are queued as WM_KEYDOWN/WM_KEYUP (or their WM_SYS* forms), and the
// quit message comes once the queue is empty. The window and range filters are
// not looked at: every message of the thread is taken.
#include "keys.h"
#include "layer.h"

namespace {

const int kQueueSize = 512;
MSG queue[kQueueSize];
int queueHead = 0;
int queueCount = 0;

bool quitPosted = false;
int quitCode = 0;

void Post(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (queueCount == kQueueSize) {
        return; // a full queue drops, as the system's does
    }
    MSG& slot = queue[(queueHead + queueCount) % kQueueSize];
    slot = MSG{};
    slot.hwnd = window;
    slot.message = message;
    slot.wParam = wParam;
    slot.lParam = lParam;
    slot.time = SDL_GetTicks();
    ++queueCount;
}

// The window that key events without a window of their own belong to.
HWND__* KeyWindow(Uint32 windowId) {
    HWND__* window = LayerWindowFromSdl(SDL_GetWindowFromID(windowId));
    if (window != nullptr) {
        return window;
    }
    if (layerFocusWindow != nullptr) {
        return layerFocusWindow;
    }
    for (HWND__& record : layerWindows) {
        if (record.live) {
            return &record;
        }
    }
    return nullptr;
}

void HandleKey(const SDL_KeyboardEvent& key) {
    const int code = VirtualKeyOf(key.keysym.sym, key.keysym.scancode);
    HWND__* window = KeyWindow(key.windowID);
    if (code == 0 || window == nullptr) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    const bool altHeld = (key.keysym.mod & KMOD_ALT) != 0;
    // Keys pressed with Alt held, Alt itself and F10 are system keys.
    const bool system = altHeld || code == VK_MENU || code == VK_F1 + 9;
    // lParam: repeat count 1, the context bit (Alt held), the previous-state bit
    // (set for a repeat and for a release) and the transition bit (release).
    std::uint32_t lParam = 1;
    if (altHeld) {
        lParam |= 1u << 29;
    }
    if (!down || key.repeat != 0) {
        lParam |= 1u << 30;
    }
    if (!down) {
        lParam |= 1u << 31;
    }
    const UINT message =
        system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    Post(window, message, static_cast<WPARAM>(code), static_cast<LPARAM>(lParam));
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    HWND__* window = LayerWindowFromSdl(SDL_GetWindowFromID(event.windowID));
    if (window == nullptr) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!window->minimised) {
            LayerReportSize(window, SIZE_MINIMIZED, 0, 0);
            if (window->live) {
                LayerReportActivation(window, false, true);
            }
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (window->minimised) {
            LayerReportActivation(window, true, false);
            if (window->live) {
                LayerReportClientSize(window);
            }
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!window->minimised) {
            LayerReportClientSize(window);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        LayerReportActivation(window, true, window->minimised);
        if (window->live && layerFocusWindow != window) {
            layerFocusWindow = window;
            LayerSend(window, WM_SETFOCUS, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (layerFocusWindow == window) {
            layerFocusWindow = nullptr;
            LayerSend(window, WM_KILLFOCUS, 0, 0);
        }
        if (window->live) {
            LayerReportActivation(window, false, window->minimised);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The window manager's close button: the system command, whose default
        // handling sends WM_CLOSE.
        LayerSend(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event.key);
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
    case SDL_QUIT: // SIGINT or SIGTERM: a close request to every window
        for (HWND__& window : layerWindows) {
            LayerSend(&window, WM_CLOSE, 0, 0);
        }
        break;
    default:
        break;
    }
}

} // namespace

void LayerPurgeMessages(HWND__* window) {
    int kept = 0;
    for (int i = 0; i < queueCount; ++i) {
        const MSG& message = queue[(queueHead + i) % kQueueSize];
        if (message.hwnd != window) {
            queue[(queueHead + kept) % kQueueSize] = message;
            ++kept;
        }
    }
    queueCount = kept;
}

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeFlags) {
    if (message == nullptr) {
        return FALSE;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            HandleEvent(event);
        }
    }
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    if (queueCount > 0) {
        *message = queue[queueHead];
        if (remove) {
            queueHead = (queueHead + 1) % kQueueSize;
            --queueCount;
        }
        return TRUE;
    }
    if (quitPosted) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(quitCode);
        message->time = SDL_GetTicks();
        if (remove) {
            quitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE; // no WM_CHAR: nothing reads typed characters
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    HWND__* window = LayerLiveWindow(message->hwnd);
    return window ? LayerSend(window, message->message, message->wParam, message->lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND windowHandle, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            LayerSend(window, WM_CLOSE, 0, 0);
            break;
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            layerScreenSaverDefaultReached = true; // nobody refused
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F1 + 3 && (lParam & (1 << 29)) != 0) { // Alt+F4
            LayerSend(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}
