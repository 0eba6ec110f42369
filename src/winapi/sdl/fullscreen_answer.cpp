// Answering SDL's fullscreen request where no window manager does.
//
// When a shown window goes fullscreen, SDL (2.26) asks the window manager with
// a _NET_WM_STATE message to the root window and then polls the window's
// geometry, sleeping 10 ms between looks, until the window moves or changes
// size or 100 ms have passed. Our fullscreen window is made at the mode's size
// in the screen's corner, so it already has the geometry a manager would give
// it: nothing ever changes and every start sleeps the full 100 ms. Without a
// window manager (a bare X server, a kiosk) nobody would answer anyway.
//
// So where no client redirects the root window's children (no window manager),
// the layer answers in the manager's place: the still unmapped window is moved
// one pixel down, and a helper thread on an X connection of its own moves it
// back to where it was made as soon as it sees SDL's request. SDL sees its
// window move and goes on at once. The window ends exactly where it was made;
// the moves reach the layer only as SDL move events, which it does not pass on.
#include "fullscreen_answer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Fullscreen shows whose request the layer answered, for the process's life.
int answersGiven = 0;

// The helper: waits on its connection for SDL's request about the window, or
// for a byte in the wake pipe.
void AnswerRequest(FullscreenAnswer* answer) {
    Display* display = answer->display;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == answer->window &&
                event.xclient.message_type == answer->netWmState) {
                XMoveWindow(display, answer->window, answer->x, answer->y);
                XFlush(display);
                answer->answered = true;
                return;
            }
        }
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {answer->wake[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (waits[1].revents != 0) {
            return;
        }
    }
}

} // namespace

bool LayerBeginFullscreenAnswer(SDL_Window* window, FullscreenAnswer* answer) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (display == nullptr) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const Window xWindow = info.info.x11.window;
    XWindowAttributes rootAttributes;
    XWindowAttributes windowAttributes;
    // A window manager is the one client that redirects the root's children.
    if (XGetWindowAttributes(display, root, &rootAttributes) == 0 ||
        (rootAttributes.all_event_masks & SubstructureRedirectMask) != 0 ||
        XGetWindowAttributes(display, xWindow, &windowAttributes) == 0 ||
        windowAttributes.map_state != IsUnmapped || pipe(answer->wake) != 0) {
        XCloseDisplay(display);
        return false;
    }
    answer->display = display;
    answer->window = xWindow;
    answer->netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    answer->x = windowAttributes.x;
    answer->y = windowAttributes.y;
    answer->answered = false;
    // SDL sends its request to the root window for whoever watches its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    XMoveWindow(display, xWindow, answer->x, answer->y + 1);
    XSync(display, False);
    answer->helper = std::thread(AnswerRequest, answer);
    return true;
}

void LayerEndFullscreenAnswer(FullscreenAnswer* answer) {
    const char wakeUp = 1;
    while (write(answer->wake[1], &wakeUp, 1) < 0 && errno == EINTR) {
    }
    answer->helper.join();
    close(answer->wake[0]);
    close(answer->wake[1]);
    if (answer->answered) {
        ++answersGiven;
    } else {
        XMoveWindow(answer->display, answer->window, answer->x, answer->y);
    }
    XSync(answer->display, False);
    XCloseDisplay(answer->display);
    answer->display = nullptr;
}

int LayerFullscreenAnswersGiven() {
    return answersGiven;
}
