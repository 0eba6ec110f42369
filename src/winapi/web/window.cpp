// The one window: the page's canvas. CreateWindowExA gives it the size asked
// for (the browser draws no frame, so that is the client size), ShowWindow
// reports it and asks about the screen saver; from then on the drawing buffer
// follows the canvas's displayed size (the page's layout, fullscreen, the
// screen's pixel ratio) or the display mode, and WM_SIZE reports each new size
// (messages.cpp notices the change).
#include "layer.h"
#include "screen_saver_question.h"
#include "wake_lock.h"
#include "window_classes.h"
#include "window_send.h"

#include <emscripten/html5.h>

#include <cstring>

namespace {

EM_JS(void, TellPageWindowShown, (const char* title), {
    if (Module.page && Module.page.windowShown) {
        Module.page.windowShown(UTF8ToString(title));
    }
});

} // namespace

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int, int, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    const WindowClass* windowClass = FindWindowClass(className);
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
    rect->bottom =
        window->common.reportedHeight > 0 ? window->common.reportedHeight : window->height;
    return TRUE;
}
