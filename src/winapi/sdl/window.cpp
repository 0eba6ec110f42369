// The window: creation, showing, focus and destruction, with the messages the
// window procedure gets from inside them.
#include "fullscreen_answer.h"
#include "layer.h"
#include "screen_saver_question.h"
#include "window_classes.h"
#include "window_send.h"

#include <cstdint>
#include <cstring>

namespace {

// How the names of Xwayland's outputs begin (SDL names an X display after its
// RandR output).
const char kXwaylandDisplayPrefix[] = "XWAYLAND";

// The program's texts are 8-bit (Latin-1 for all we know); SDL wants UTF-8.
void ToUtf8(LPCSTR text, char* out, std::size_t outSize) {
    std::size_t used = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : "");
         *c != 0 && used + 3 < outSize; ++c) {
        if (*c < 0x80) {
            out[used++] = static_cast<char>(*c);
        } else {
            out[used++] = static_cast<char>(0xC0 | (*c >> 6));
            out[used++] = static_cast<char>(0x80 | (*c & 0x3F));
        }
    }
    out[used] = 0;
}

// Windowed styles give the outer size: once the frame is known, shrink the
// client area by it.
void FitOuterSize(HWND__* window) {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window->sdlWindow, &top, &left, &bottom, &right) != 0) {
        return;
    }
    if (top + left + bottom + right == 0) {
        return;
    }
    const int width = window->outerWidth - left - right;
    const int height = window->outerHeight - top - bottom;
    SDL_SetWindowSize(window->sdlWindow, width > 1 ? width : 1, height > 1 ? height : 1);
}

// SDL's size of a window asked for as width x height: at least 1 x 1.
struct WindowSize {
    int width;
    int height;
};
WindowSize AtLeastOnePixel(int width, int height) {
    return WindowSize{width > 1 ? width : 1, height > 1 ? height : 1};
}

// Whether a window at x, y of that size covers one whole display of a Wayland
// compositor (natively, or through Xwayland). A compositor that keeps a panel
// places a plain borderless window beside it, so such a window is asked for
// as the desktop-sized fullscreen window, which the compositor gives the whole
// output.
bool CoversACompositorsDisplay(int x, int y, WindowSize size) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wayland = driver != nullptr && std::strcmp(driver, "wayland") == 0;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds;
        const char* name = SDL_GetDisplayName(display);
        const bool xwayland =
            name != nullptr &&
            std::strncmp(name, kXwaylandDisplayPrefix, sizeof kXwaylandDisplayPrefix - 1) == 0;
        if ((wayland || xwayland) && SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.x == x &&
            bounds.y == y && bounds.w == size.width && bounds.h == size.height) {
            return true;
        }
    }
    return false;
}

// The SDL window flags for the window styles. A popup is borderless, and
// SDL's fullscreen window when a display mode has been accepted that the
// guardian did not switch to (a switched output gets a borderless window over
// it): at the desktop's own mode when the display already runs the size, so
// that SDL never sets a mode, and so never puts one back. A window without a
// full caption is borderless; a thick frame makes it resizable. Every window
// starts hidden.
Uint32 SdlFlagsOf(DWORD style, bool modeAccepted) {
    const bool popup = (style & WS_POPUP) != 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (popup || (style & WS_CAPTION) != WS_CAPTION) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if (!popup && (style & WS_THICKFRAME) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (popup && modeAccepted && !layer.display.outputSwitched) {
        flags |=
            layer.display.modeIsDesktops ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    }
    return flags;
}

// An SDL window as MakeSdlWindow made it.
struct MadeWindow {
    SDL_Window* sdlWindow; // null when none could be made
    bool glCapable;
    GlAttributes attributes; // what it was made with, when glCapable
    bool fullscreen;
};

// Makes the SDL window for the program's own pixel format; SetPixelFormat makes
// it again if another is asked for. A window that cannot carry GL at all still
// exists, as on a display without OpenGL, and then no pixel format fits it. A
// fullscreen window is given the accepted display mode.
MadeWindow MakeSdlWindow(LPCSTR windowName, int x, int y, WindowSize size, Uint32 flags) {
    char title[512];
    ToUtf8(windowName, title, sizeof title);
    MadeWindow made = {};
    made.attributes = LayerDefaultGlAttributes();
    made.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    LayerApplyGlAttributes(made.attributes);
    made.sdlWindow =
        SDL_CreateWindow(title, x, y, size.width, size.height, flags | SDL_WINDOW_OPENGL);
    made.glCapable = made.sdlWindow != nullptr;
    if (made.sdlWindow == nullptr) {
        made.sdlWindow = SDL_CreateWindow(title, x, y, size.width, size.height, flags);
    }
    if (made.sdlWindow != nullptr && made.fullscreen) {
        SDL_SetWindowDisplayMode(made.sdlWindow, LayerRememberedMode());
    }
    return made;
}

// Fills a free window record for a window just made; no size has been reported yet.
void StartWindowRecord(HWND__* window, const WindowClass& windowClass, DWORD style, WindowSize size,
                       const MadeWindow& made) {
    *window = HWND__{};
    window->live = true;
    window->sdlWindow = made.sdlWindow;
    window->common.procedure = windowClass.procedure;
    window->style = style;
    window->outerWidth = size.width;
    window->outerHeight = size.height;
    window->glCapable = made.glCapable;
    window->created = made.attributes;
    window->fullscreenMode = made.fullscreen;
    window->common.reportedWidth = -1;
    window->common.reportedHeight = -1;
    window->dc.window = window;
}

// WM_CREATE, then the first WM_SIZE. False when the procedure refused the
// window (it is then destroyed) or destroyed it itself.
bool SendCreationMessages(HWND__* window) {
    // WM_CREATE's lParam would point at the creation record; nothing here reads it.
    if (SendWindowMessage(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return false;
    }
    if (!window->live) {
        return false;
    }
    LayerReportClientSize(window);
    return window->live;
}

// Shows the window on the screen: fullscreen in the remembered mode (answering
// SDL's request where no window manager does), or windowed at its outer size.
void PutOnScreen(HWND__* window) {
    if (window->foreignWindow != 0) {
        window->shown = true; // another program's: it maps it
        return;
    }
    FullscreenAnswer answer = {};
    const bool answering =
        window->fullscreenMode && LayerBeginFullscreenAnswer(window->sdlWindow, &answer);
    SDL_ShowWindow(window->sdlWindow);
    if (answering) {
        LayerEndFullscreenAnswer(&answer);
    }
    window->shown = true;
    if (window->fullscreenMode) {
        LayerEnterRememberedMode(window);
    } else if ((window->style & WS_POPUP) == 0) {
        FitOuterSize(window);
    }
    LayerApplyCursor();
}

// What a window just shown is told: it is active, its client size (always,
// and again at the next PeekMessageA when the window system gave another than
// the one asked for), and the screen-saver questions.
void ReportShown(HWND__* window) {
    LayerReportActivation(window, true, false);
    if (window->live) {
        window->common.reportedWidth = -1; // showing always reports the size
        LayerReportClientSize(window);
        window->sizeReportDue = window->common.reportedWidth != window->outerWidth ||
                                window->common.reportedHeight != window->outerHeight;
    }
    if (window->live) {
        AskAboutScreenSaver(window);
    }
}

// A child of another program's window: that window itself, at its size.
HWND CreateInForeignWindow(HWND__* window, const WindowClass& windowClass, DWORD style,
                           HWND parent) {
    MadeWindow made = {};
    made.sdlWindow = LayerWrapForeignWindow(parent);
    if (made.sdlWindow == nullptr) {
        return nullptr;
    }
    made.glCapable = true;
    made.attributes = LayerDefaultGlAttributes();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(made.sdlWindow, &width, &height);
    StartWindowRecord(window, windowClass, style, AtLeastOnePixel(width, height), made);
    window->foreignWindow = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
    return SendCreationMessages(window) ? window : nullptr;
}

} // namespace

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, void*) {
    const WindowClass* windowClass = FindWindowClass(className);
    if (windowClass == nullptr || !LayerStartVideo()) {
        return nullptr;
    }
    HWND__* window = LayerFreeRecord(layer.windows);
    if (window == nullptr) {
        return nullptr;
    }
    if ((style & WS_CHILD) != 0 && parent != nullptr && LayerLiveWindow(parent) == nullptr) {
        return CreateInForeignWindow(window, *windowClass, style, parent);
    }
    const WindowSize size = AtLeastOnePixel(width, height);
    // The program's (0, 0) is the primary display's corner.
    const SDL_Point corner = LayerPrimaryCorner();
    const Uint32 flags = SdlFlagsOf(style, LayerRememberedMode() != nullptr);
    MadeWindow made = MakeSdlWindow(windowName, corner.x + x, corner.y + y, size, flags);
    if (made.sdlWindow == nullptr) {
        return nullptr;
    }
    // A popup over a compositor's whole display is made the desktop-sized
    // fullscreen window once it is shown (see CoversACompositorsDisplay): a
    // request made before the window is mapped is not always honoured by
    // weston's X window manager under load.
    if (!made.fullscreen && (style & WS_POPUP) != 0 &&
        CoversACompositorsDisplay(corner.x + x, corner.y + y, size)) {
        made.fullscreen = true;
    }
    StartWindowRecord(window, *windowClass, style, size, made);
    return SendCreationMessages(window) ? window : nullptr;
}

BOOL ShowWindow(HWND windowHandle, int showCommand) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr) {
        return FALSE;
    }
    const bool wasShown = window->shown;
    if (showCommand == 0) { // SW_HIDE
        // Another program's window stays as that program has it.
        if (wasShown && window->foreignWindow == 0) {
            SendWindowMessage(window, WM_SHOWWINDOW, FALSE, 0);
            SDL_HideWindow(window->sdlWindow);
            window->shown = false;
        }
        return wasShown ? TRUE : FALSE;
    }
    if (wasShown) {
        return TRUE;
    }
    SendWindowMessage(window, WM_SHOWWINDOW, TRUE, 0);
    if (!window->live) {
        return FALSE;
    }
    PutOnScreen(window);
    ReportShown(window);
    return FALSE;
}

BOOL SetWindowPos(HWND windowHandle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr || insertAfter != nullptr || (flags & SWP_NOZORDER) == 0) {
        return FALSE;
    }
    if ((flags & SWP_NOMOVE) == 0) {
        const SDL_Point corner = LayerPrimaryCorner();
        SDL_SetWindowPosition(window->sdlWindow, corner.x + x, corner.y + y);
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // The outer size, as CreateWindowExA takes it: FitOuterSize takes the
        // frame off once the window is shown, and a hidden one gets it then.
        const WindowSize size = AtLeastOnePixel(cx, cy);
        window->outerWidth = size.width;
        window->outerHeight = size.height;
        SDL_SetWindowSize(window->sdlWindow, size.width, size.height);
        if (window->shown && (window->style & WS_POPUP) == 0 && !window->fullscreenMode) {
            FitOuterSize(window);
        }
    }
    return TRUE;
}

BOOL SetForegroundWindow(HWND windowHandle) {
    HWND__* window = LayerLiveWindow(windowHandle);
    if (window == nullptr || window->foreignWindow != 0) {
        return FALSE;
    }
    SDL_RaiseWindow(window->sdlWindow);
    return TRUE;
}

HWND SetFocus(HWND windowHandle) {
    HWND__* window = LayerLiveWindow(windowHandle);
    HWND__* previous = layer.focusWindow;
    if (window == nullptr || window == previous || window->foreignWindow != 0) {
        return previous;
    }
    SDL_SetWindowInputFocus(window->sdlWindow);
    layer.focusWindow = window;
    if (previous != nullptr) {
        SendWindowMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    SendWindowMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetDesktopWindow() {
    if (!LayerStartVideo()) {
        return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(LayerRootWindow()));
}

BOOL IsWindow(HWND windowHandle) {
    if (LayerLiveWindow(windowHandle) != nullptr) {
        return TRUE;
    }
    int width = 0;
    int height = 0;
    return windowHandle != nullptr && LayerStartVideo() &&
                   LayerReadForeignWindow(windowHandle, &width, &height)
               ? TRUE
               : FALSE;
}

BOOL GetClientRect(HWND windowHandle, RECT* rect) {
    int width = 0;
    int height = 0;
    if (rect == nullptr) {
        return FALSE;
    }
    if (HWND__* window = LayerLiveWindow(windowHandle)) {
        SDL_GetWindowSize(window->sdlWindow, &width, &height);
    } else if (windowHandle == nullptr || !LayerStartVideo() ||
               !LayerReadForeignWindow(windowHandle, &width, &height)) {
        return FALSE;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = width;
    rect->bottom = height;
    return TRUE;
}
