// Answering SDL's fullscreen request where no window manager does.
//
// When a shown window goes fullscreen, or leaves it, SDL (2.26) asks the window
// manager with a _NET_WM_STATE message to the root window and then polls the
// window's geometry, sleeping 10 ms between looks, until the window moves or
// changes size or 100 ms have passed. Our fullscreen window is made at the
// mode's size in the screen's corner, so it already has the geometry a manager
// would give it: nothing ever changes and every start, and every way out
// through leaving fullscreen, sleeps the full 100 ms. Without a window manager
// (a bare X server, a kiosk) nobody would answer anyway.
//
// So where no client redirects the root window's children (no window manager),
// the layer answers in the manager's place: the window (still unmapped when it
// is shown; when it leaves fullscreen, as it stands) is moved one pixel down,
// and it is moved back to where it was right after SDL's request. SDL sees its
// window move at its first look and goes on at once. The window ends exactly
// where it was; the moves reach the layer only as SDL move events, which it
// does not pass on.
//
// The answer goes out on SDL's own connection, from inside SDL's own call:
// while SDL_ShowWindow (or SDL_SetWindowFullscreen) runs, an Xlib
// after-request function on that connection looks at each request SDL has just
// made, and when it is the request about our window it queues the move right
// behind it. The server
// then handles the move before SDL's first look, whatever the load. (A helper
// thread on a connection of its own, woken by the request, missed that look
// about half the time on a busy machine, and SDL slept 10 ms more.)
#include "fullscreen_answer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>

namespace {

// Fullscreen shows whose request the layer answered, for the process's life.
int answersGiven = 0;

// The answer being watched for; only during one SDL_ShowWindow.
FullscreenAnswer* watched = nullptr;

// True when the request just made on `display` is SDL's fullscreen request
// about the watched window: a ClientMessage of _NET_WM_STATE sent with
// XSendEvent.
bool IsTheRequest(Display* display, const FullscreenAnswer& answer) {
    const xReq* last = reinterpret_cast<const xReq*>(display->last_req);
    if (last == nullptr || last->reqType != X_SendEvent) {
        return false;
    }
    const xSendEventReq* sent = reinterpret_cast<const xSendEventReq*>(last);
    const xEvent& event = sent->event;
    return (event.u.u.type & 0x7F) == ClientMessage &&
           event.u.clientMessage.window == answer.window &&
           event.u.clientMessage.u.l.type == answer.netWmState;
}

// Xlib calls this after every request on SDL's connection while the answer
// is watched for.
int AnswerAfterRequest(Display* display) {
    FullscreenAnswer* answer = watched;
    if (answer != nullptr && !answer->answered && IsTheRequest(display, *answer)) {
        answer->answered = true;
        XMoveWindow(display, answer->window, answer->x, answer->y);
    }
    if (answer != nullptr && answer->previousAfter != nullptr) {
        return answer->previousAfter(display);
    }
    return 0;
}

} // namespace

bool LayerBeginFullscreenAnswer(SDL_Window* window, FullscreenAnswer* answer) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (watched != nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    const Window xWindow = info.info.x11.window;
    XWindowAttributes rootAttributes;
    XWindowAttributes windowAttributes;
    // A window manager is the one client that redirects the root's children.
    if (XGetWindowAttributes(display, root, &rootAttributes) == 0 ||
        (rootAttributes.all_event_masks & SubstructureRedirectMask) != 0 ||
        XGetWindowAttributes(display, xWindow, &windowAttributes) == 0) {
        return false;
    }
    answer->display = display;
    answer->window = xWindow;
    answer->netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    answer->x = windowAttributes.x;
    answer->y = windowAttributes.y;
    answer->answered = false;
    XMoveWindow(display, xWindow, answer->x, answer->y + 1);
    watched = answer;
    answer->previousAfter = XSetAfterFunction(display, AnswerAfterRequest);
    return true;
}

void LayerEndFullscreenAnswer(FullscreenAnswer* answer) {
    XSetAfterFunction(answer->display, answer->previousAfter);
    watched = nullptr;
    if (answer->answered) {
        ++answersGiven;
    } else {
        XMoveWindow(answer->display, answer->window, answer->x, answer->y);
    }
    XSync(answer->display, False);
    answer->display = nullptr;
}

int LayerFullscreenAnswersGiven() {
    return answersGiven;
}
