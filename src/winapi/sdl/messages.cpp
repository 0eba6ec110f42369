// The message queue. Key events are taken from SDL as they arrive, by an event
// filter, and queued as WM_KEYDOWN/WM_KEYUP (or their WM_SYS* forms) in a queue
// that grows as needed: after a stall tens of thousands may come at once, and
// SDL's own queue is bounded. PeekMessageA drains SDL's other events without
// waiting: window state changes go to the window procedure at once (as sent
// messages), and the quit message comes once the queue is empty. The window
// and range filters are not looked at: every message of the thread is taken.
// Each pass also makes sure that a display-mode guardian watches while the
// screen runs the switched mode (one killed on its own is replaced). For the
// waits that end on a message: whether one is waiting, and the X connection
// that new ones come in on.
#include "display_guardian.h"
#include "key_message.h"
#include "keys.h"
#include "layer.h"
#include "window_send.h"

#include <SDL_syswm.h>

namespace {

void Post(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam) {
    QueuePost(layer.queue, window, message, wParam, lParam, SDL_GetTicks());
}

// The window that key events without a window of their own belong to.
HWND__* KeyWindow(Uint32 windowId) {
    HWND__* window = LayerWindowFromSdl(SDL_GetWindowFromID(windowId));
    if (window != nullptr) {
        return window;
    }
    if (layer.focusWindow != nullptr) {
        return layer.focusWindow;
    }
    for (HWND__& record : layer.windows) {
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
    const KeyMessage message = KeyMessageOf(code, key.type == SDL_KEYDOWN,
                                            (key.keysym.mod & KMOD_ALT) != 0, key.repeat != 0);
    Post(window, message.message, message.wParam, message.lParam);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    HWND__* window = LayerWindowFromSdl(SDL_GetWindowFromID(event.windowID));
    if (window == nullptr) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!window->minimised) {
            ReportWindowSize(window, SIZE_MINIMIZED, 0, 0);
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
        if (window->live && layer.focusWindow != window) {
            layer.focusWindow = window;
            SendWindowMessage(window, WM_SETFOCUS, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (layer.focusWindow == window) {
            layer.focusWindow = nullptr;
            SendWindowMessage(window, WM_KILLFOCUS, 0, 0);
        }
        if (window->live) {
            LayerReportActivation(window, false, window->minimised);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The window manager's close button: the system command, whose default
        // handling sends WM_CLOSE.
        SendWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
    case SDL_QUIT: // SIGINT or SIGTERM: a close request to every window
        for (HWND__& window : layer.windows) {
            SendWindowMessage(&window, WM_CLOSE, 0, 0);
        }
        break;
    default:
        break;
    }
}

// Called by SDL for every event it is about to queue: keys go to the layer's
// own queue and mouse motion (which nothing reads, and which alone can flood
// SDL's queue) is dropped; the rest stays in SDL's queue for PeekMessageA.
int TakeEvent(void*, SDL_Event* event) {
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event->key);
        return 0;
    case SDL_MOUSEMOTION:
        return 0;
    case SDL_SYSWMEVENT:
        LayerNoteForeignEvent(event->syswm.msg);
        return 0;
    default:
        return 1;
    }
}

// A window that was another program's, gone with it: its procedure hears
// WM_DESTROY, as a child does when its parent goes, and the record goes too.
void EndLostWindows() {
    for (HWND__& window : layer.windows) {
        if (window.live && window.hostGone && !window.common.destroying) {
            window.common.destroying = true;
            SendWindowMessage(&window, WM_DESTROY, 0, 0);
            if (window.live) {
                LayerForgetWindow(&window);
            }
        }
    }
}

} // namespace

void LayerTakeKeyEvents() {
    SDL_SetEventFilter(TakeEvent, nullptr);
}

void LayerPurgeMessages(HWND__* window) {
    QueuePurge(layer.queue, window);
}

void LayerForgetWindow(HWND__* window) {
    LayerPurgeMessages(window);
    if (layer.focusWindow == window) {
        layer.focusWindow = nullptr;
    }
    SDL_DestroyWindow(window->sdlWindow);
    window->live = false;
    window->sdlWindow = nullptr;
}

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeFlags) {
    if (message == nullptr) {
        return FALSE;
    }
    LayerReportDueSizes();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            HandleEvent(event);
        }
    }
    EndLostWindows();
    GuardianKeepWatch();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    return QueueTake(layer.queue, message, remove, SDL_GetTicks()) ? TRUE : FALSE;
}

bool LayerMessageWaiting() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_PumpEvents(); // keys go to the queue, the rest stays in SDL's
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
            return true;
        }
    }
    MSG message;
    return QueueTake(layer.queue, &message, false, SDL_GetTicks());
}

int LayerDisplayConnection() {
    if (!layer.onX11) {
        return -1;
    }
    for (HWND__& window : layer.windows) {
        if (!window.live || window.sdlWindow == nullptr) {
            continue;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window.sdlWindow, &info) == SDL_TRUE &&
            info.subsystem == SDL_SYSWM_X11) {
            return ConnectionNumber(info.info.x11.display);
        }
    }
    return -1;
}
