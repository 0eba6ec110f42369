// The floor of the start-up race: the least a program must do to put one
// cleared GL frame on an X screen, straight over Xlib and GLX with no toolkit.
// It opens the display, picks a visual with the show's GL requests (5-6-5, no
// alpha, 16 depth bits, double buffered), makes a 640 x 480 window and a
// context, maps the window, clears, presents once and then waits to be ended.
// It links libGL itself, so the bench counts its present with the swap counter
// under LD_PRELOAD, as for glxgears.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

const int kWidth = 640;
const int kHeight = 480;
const unsigned kWaitUs = 10000;

volatile std::sig_atomic_t ending = 0;

void EndOnSignal(int) {
    ending = 1;
}

} // namespace

int main() {
    std::signal(SIGTERM, EndOnSignal);
    std::signal(SIGINT, EndOnSignal);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xlib_first: no display\n");
        return 1;
    }
    int visualAttributes[] = {GLX_RGBA, GLX_RED_SIZE,   5,  GLX_GREEN_SIZE,   6,   GLX_BLUE_SIZE,
                              5,        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
    const int screen = DefaultScreen(display);
    XVisualInfo* visual = glXChooseVisual(display, screen, visualAttributes);
    if (visual == nullptr) {
        std::fprintf(stderr, "xlib_first: no visual\n");
        return 1;
    }
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = StructureNotifyMask;
    const Window window =
        XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput,
                      visual->visual, CWColormap | CWEventMask, &attributes);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr) {
        std::fprintf(stderr, "xlib_first: no GL context\n");
        return 1;
    }
    XMapWindow(display, window);
    glXMakeCurrent(display, window, context);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(display, window);
    while (!ending) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        usleep(kWaitUs);
    }
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFree(visual);
    XCloseDisplay(display);
    return 0;
}
