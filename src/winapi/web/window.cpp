// The one window: the page's canvas. CreateWindowExA gives it the size asked
// for (the browser draws no frame, so that is the client size), ShowWindow
// reports it and asks about the screen saver; from then on the drawing buffer
// follows the canvas's displayed size (the page's layout, fullscreen, the
// screen's pixel ratio) or the display mode, and WM_SIZE reports each new size
// (messages.cpp notices the change).
// DefWindowProcA is here, beside the screen-saver question whose default it
// answers and the DestroyWindow that WM_CLOSE's default calls.
#include "layer.h"
#include "wake_lock.h"

#include <emscripten/html5.h>

#include <cstring>

namespace {

const ATOM kFirstClassAtom = 0xC000;
const LPARAM kMonitorOff = 2;

const WindowClass* FindClass(const char* name) {
    for (int i = 0; i < layer.classCount; ++i) {
        if (std::strcmp(layer.classes[i].name, name) == 0) {
            return &layer.classes[i];
        }
    }
    return nullptr;
}

EM_JS(void, TellPageWindowShown, (const char* title), {
    if (Module.page && Module.page.windowShown) {
        Module.page.windowShown(UTF8ToString(title));
    }
});

EM_JS(void, TellPageWindowGone, (), {
    if (Module.page && Module.page.windowGone) {
        Module.page.windowGone();
    }
});

// Asks the window procedure, as the system does before starting the screen
// saver or powering the monitor down; when it refuses either, the screen is
// kept awake for as long as the window lives, where the browser can.
void AskAboutScreenSaver(HWND__* window) {
    layer.screenSaverDefaultReached = false;
    SendWindowMessage(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    const bool saverAllowed = layer.screenSaverDefaultReached;
    layer.screenSaverDefaultReached = false;
    if (window->live) {
        SendWindowMessage(window, WM_SYSCOMMAND, SC_MONITORPOWER, kMonitorOff);
    }
    const bool powerDownAllowed = layer.screenSaverDefaultReached;
    layer.screenSaverDefaultReached = false;
    if (!(saverAllowed && powerDownAllowed)) {
        KeepScreenAwake(true);
    }
}

} // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr ||
        std::strlen(windowClass->lpszClassName) >= sizeof layer.classes[0].name ||
        FindClass(windowClass->lpszClassName) != nullptr || layer.classCount == kLayerMaxClasses) {
        return 0;
    }
    WindowClass& entry = layer.classes[layer.classCount];
    std::strcpy(entry.name, windowClass->lpszClassName);
    entry.procedure = windowClass->lpfnWndProc;
    entry.style = windowClass->style;
    return static_cast<ATOM>(kFirstClassAtom + layer.classCount++);
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int, int, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    const WindowClass* windowClass = className ? FindClass(className) : nullptr;
    if (windowClass == nullptr || layer.window.live) {
        return nullptr;
    }
    HWND__* window = &layer.window;
    *window = HWND__{};
    window->live = true;
    window->common.procedure = windowClass->procedure;
    window->style = style;
    window->width = width > 0 ? width : 1;
    window->height = height > 0 ? height : 1;
    window->common.reportedWidth = -1;
    window->common.reportedHeight = -1;
    window->dc.window = window;
    std::strncpy(window->title, windowName != nullptr ? windowName : "", sizeof window->title - 1);
    // The canvas keeps its drawing buffer until the window is shown, when
    // it is fitted (the page may have made it the displayed size already).
    LayerListen();
    // WM_CREATE's lParam would point at the creation record; nothing here reads it.
    if (SendWindowMessage(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    // No WM_SIZE yet, unlike the desktop: its handling draws nothing but sets
    // GL state, and GL calls without a context throw in the browser instead of
    // doing nothing. ShowWindow reports the size, with the context made.
    return window->live ? window : nullptr;
}

HDC GetDC(HWND windowHandle) {
    HWND__* window = LayerLiveWindow(windowHandle);
    return window ? &window->dc : nullptr;
}

int ReleaseDC(HWND windowHandle, HDC deviceContext) {
    // A class's own device context stays with its window.
    HDC__* dc = LayerLiveDc(deviceContext);
    return dc != nullptr && dc->window == windowHandle ? 1 : 0;
}

BOOL ShowWindow(HWND windowHandle, int showCommand) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr) {
        return FALSE;
    }
    const bool wasShown = window->shown;
    if (showCommand == 0 || wasShown) { // SW_HIDE, or nothing to do
        return wasShown ? TRUE : FALSE;
    }
    SendWindowMessage(window, WM_SHOWWINDOW, TRUE, 0);
    if (!window->live) {
        return FALSE;
    }
    window->shown = true;
    TellPageWindowShown(window->title);
    if (!window->active) {
        window->active = true;
        SendWindowMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    }
    if (window->live) {
        window->common.reportedWidth = -1; // showing always reports the size
        LayerFitCanvas(window);
    }
    if (window->live) {
        AskAboutScreenSaver(window);
    }
    // The program sets up its scene for the size it asked for once the window
    // is shown; as on the desktop, a WM_SIZE with the client's size follows.
    window->common.reportedWidth = -1;
    layer.sizeChangeDue = true;
    return FALSE;
}

// The canvas has no frame and no place of its own: a size is its drawing size
// (outside fullscreen), a place is ignored.
BOOL SetWindowPos(HWND windowHandle, HWND insertAfter, int, int, int cx, int cy, UINT flags) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr || insertAfter != nullptr || (flags & SWP_NOZORDER) == 0) {
        return FALSE;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        window->width = cx > 0 ? cx : 1;
        window->height = cy > 0 ? cy : 1;
        if (window->shown) {
            LayerFitCanvas(window);
        }
    }
    return TRUE;
}

BOOL SetForegroundWindow(HWND windowHandle) {
    return LayerLiveWindow(windowHandle) != nullptr ? TRUE : FALSE;
}

HWND SetFocus(HWND windowHandle) {
    HWND__* window = LayerLiveWindow(windowHandle);
    HWND__* previous = layer.focused ? &layer.window : nullptr;
    if (window == nullptr || window == previous) {
        return previous;
    }
    emscripten_run_script("Module.canvas.focus({preventScroll: true})");
    layer.focused = true;
    SendWindowMessage(window, WM_SETFOCUS, 0, 0);
    return previous;
}

BOOL DestroyWindow(HWND windowHandle) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr || window->destroying) {
        return FALSE;
    }
    window->destroying = true;
    SendWindowMessage(window, WM_DESTROY, 0, 0);
    if (window->live) {
        LayerPurgeMessages(window);
        LayerStopListening();
        KeepScreenAwake(false);
        TellPageWindowGone();
        layer.focused = false;
        window->live = false;
    }
    return TRUE;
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
            SendWindowMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            layer.screenSaverDefaultReached = true; // nobody refused
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN) != 0) {
            SendWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

// The page has one window and knows no other program's: the desktop's window
// is none, and only the canvas is a window.
HWND GetDesktopWindow() {
    return nullptr;
}

BOOL IsWindow(HWND windowHandle) {
    return LayerLiveWindow(windowHandle) != nullptr ? TRUE : FALSE;
}

BOOL GetClientRect(HWND windowHandle, RECT* rect) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr || rect == nullptr) {
        return FALSE;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = window->common.reportedWidth > 0 ? window->common.reportedWidth : window->width;
    rect->bottom = window->common.reportedHeight > 0 ? window->common.reportedHeight : window->height;
    return TRUE;
}
