// Windows of other programs: the desktop's root window, and the windows a
// screen saver is handed to draw into. A child window made with WS_CHILD and
// such a window as its parent is that window itself, wrapped by SDL with a GL
// context of its own: it has the parent's size and follows it. The layer never
// maps, raises, focuses or puts a cursor on it, and watches it only for its
// size and its end. A window that goes away under the show is reported to the
// window procedure as WM_DESTROY at the next PeekMessageA, as a child hears of
// its parent's end; the X errors that the show's last requests to it meet
// (those already on their way) are ignored instead of ending the process.
#include "layer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdint>

namespace {

// The X handler that was in place before the first foreign window: the
// errors that are not about a foreign window go to it.
XErrorHandler previousErrorHandler = nullptr;
bool errorHandlerInstalled = false;
// The GLX extension's major opcode on SDL's connection, 0 if unknown.
int glxMajorOpcode = 0;

// Set by TrapErrors when the request it watched failed.
bool trappedError = false;

int TrapErrors(Display*, XErrorEvent*) {
    trappedError = true;
    return 0;
}

unsigned long WindowIdOf(HWND window) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
}

// The attributes of the X window `id` over a connection of the layer's own;
// false when there is no display or no such window (a pixmap's id, say).
bool ReadForeignWindow(unsigned long id, XWindowAttributes* attributes) {
    if (id == 0) {
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XSync(display, False);
    trappedError = false;
    XErrorHandler previous = XSetErrorHandler(TrapErrors);
    const Status status = XGetWindowAttributes(display, id, attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    const bool found = status != 0 && !trappedError;
    XCloseDisplay(display);
    return found;
}

// An error that a foreign window going away can cause: the window or drawable
// gone, or a GL request about it.
bool IsLostWindowError(const XErrorEvent& error) {
    return error.error_code == BadWindow || error.error_code == BadDrawable ||
           error.error_code == BadMatch ||
           (glxMajorOpcode != 0 && error.request_code == glxMajorOpcode);
}

// Errors about a foreign window mark it gone; once one is gone, the errors
// its end can cause are ignored. Everything else goes to the handler before.
int OnXError(Display* display, XErrorEvent* error) {
    bool anyGone = false;
    for (HWND__& window : layer.windows) {
        if (!window.live || window.foreignWindow == 0) {
            continue;
        }
        if (error->resourceid == window.foreignWindow) {
            window.hostGone = true;
            return 0;
        }
        anyGone = anyGone || window.hostGone;
    }
    if (anyGone && IsLostWindowError(*error)) {
        return 0;
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// SDL's X connection and window behind an SDL window, or null.
Display* SdlDisplayOf(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

// Hears of the window's size and end on SDL's connection, beside whatever
// SDL asked for: SDL turns the size into its window events, the end comes as
// a raw X event (SDL_SYSWMEVENT).
void WatchForeignWindow(SDL_Window* sdlWindow, unsigned long id) {
    Display* display = SdlDisplayOf(sdlWindow);
    if (display == nullptr) {
        return;
    }
    if (!errorHandlerInstalled) {
        int firstEvent = 0;
        int firstError = 0;
        if (!XQueryExtension(display, "GLX", &glxMajorOpcode, &firstEvent, &firstError)) {
            glxMajorOpcode = 0;
        }
        previousErrorHandler = XSetErrorHandler(OnXError);
        errorHandlerInstalled = true;
    }
    XWindowAttributes attributes;
    long mask = 0;
    if (XGetWindowAttributes(display, id, &attributes) != 0) {
        mask = attributes.your_event_mask;
    }
    XSelectInput(display, id, mask | StructureNotifyMask);
    XFlush(display);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

} // namespace

SDL_Window* LayerWrapForeignWindow(HWND parent) {
    const unsigned long id = WindowIdOf(parent);
    XWindowAttributes attributes;
    if (!layer.onX11 || !ReadForeignWindow(id, &attributes)) {
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    // SDL would mark the window as a drop target (XdndAware): nothing here
    // takes drops, and the window is not the show's to mark.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    SDL_Window* sdlWindow =
        SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
    if (sdlWindow != nullptr) {
        WatchForeignWindow(sdlWindow, id);
    }
    return sdlWindow;
}

void LayerNoteForeignEvent(const SDL_SysWMmsg* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 ||
        message->msg.x11.event.type != DestroyNotify) {
        return;
    }
    const unsigned long gone = message->msg.x11.event.xdestroywindow.window;
    for (HWND__& window : layer.windows) {
        if (window.live && window.foreignWindow != 0 && window.foreignWindow == gone) {
            window.hostGone = true;
        }
    }
}

unsigned long LayerRootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

bool LayerReadForeignWindow(HWND window, int* width, int* height) {
    XWindowAttributes attributes;
    if (!ReadForeignWindow(WindowIdOf(window), &attributes)) {
        return false;
    }
    *width = attributes.width;
    *height = attributes.height;
    return true;
}
