// Small X queries for the end-to-end tests that the stock X tools cannot answer:
// the MIT-SCREEN-SAVER state, whether the pointer's cursor is invisible, the
// outer (frame) geometry of a window, the screen size, and a burst of key taps
// faster than xdotool sends them.
// Prints one line and exits 0, or exits 1 on failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int PrintSaverState(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "no MIT-SCREEN-SAVER extension\n");
        return 1;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    const char* state = "unknown";
    switch (info->state) {
    case ScreenSaverOff:
        state = "off";
        break;
    case ScreenSaverOn:
        state = "on";
        break;
    case ScreenSaverDisabled:
        state = "disabled";
        break;
    default:
        break;
    }
    std::printf("%s idle_ms=%lu\n", state, info->idle);
    XFree(info);
    return 0;
}

// The cursor counts as hidden when no pixel of its image has any opacity.
int PrintCursorVisibility(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "no XFIXES extension\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        return 1;
    }
    bool visible = false;
    const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
    for (unsigned long i = 0; i < count; ++i) {
        if ((image->pixels[i] >> 24) & 0xff) {
            visible = true;
            break;
        }
    }
    std::printf("%s %ux%u\n", visible ? "visible" : "hidden", image->width, image->height);
    XFree(image);
    return 0;
}

// Walks up to the ancestor that is a child of the root: the window manager's
// frame when there is one, the window itself otherwise.
int PrintFrameGeometry(Display* display, Window window) {
    Window current = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &childCount)) {
            return 1;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            break;
        }
        current = parent;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, current, &attributes)) {
        return 1;
    }
    const int border = attributes.border_width;
    std::printf("%d %d %d %d\n", attributes.x, attributes.y, attributes.width + 2 * border,
                attributes.height + 2 * border);
    return 0;
}

int PrintScreen(Display* display) {
    const int screen = DefaultScreen(display);
    std::printf("%dx%dx%d\n", DisplayWidth(display, screen), DisplayHeight(display, screen),
                DefaultDepth(display, screen));
    return 0;
}

// Through XTEST, to whatever has the focus, as fast as the server takes them:
// `held` goes down, then `taps` taps alternate between `first` and `second`
// (alternating, so that no release is mistaken for auto-repeat), then `held`
// goes up.
int SendKeyBurst(Display* display, const char* held, int taps, const char* first,
                 const char* second) {
    const KeyCode heldCode = XKeysymToKeycode(display, XStringToKeysym(held));
    const KeyCode tapCodes[] = {XKeysymToKeycode(display, XStringToKeysym(first)),
                                XKeysymToKeycode(display, XStringToKeysym(second))};
    int dummy = 0;
    if (heldCode == 0 || tapCodes[0] == 0 || tapCodes[1] == 0 || taps < 0 ||
        !XTestQueryExtension(display, &dummy, &dummy, &dummy, &dummy)) {
        return 1;
    }
    XTestFakeKeyEvent(display, heldCode, True, CurrentTime);
    for (int tap = 0; tap < taps; ++tap) {
        XTestFakeKeyEvent(display, tapCodes[tap % 2], True, CurrentTime);
        XTestFakeKeyEvent(display, tapCodes[tap % 2], False, CurrentTime);
    }
    XTestFakeKeyEvent(display, heldCode, False, CurrentTime);
    XSync(display, False);
    std::printf("sent %d key events\n", 2 * taps + 2);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: x_probe saver|cursor|screen|frame WIN|"
                             "burst HELD TAPS KEY1 KEY2\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const char* command = argv[1];
    const Window window = argc > 2 ? std::strtoul(argv[2], nullptr, 0) : 0;
    int result = 2;
    if (std::strcmp(command, "saver") == 0) {
        result = PrintSaverState(display);
    } else if (std::strcmp(command, "cursor") == 0) {
        result = PrintCursorVisibility(display);
    } else if (std::strcmp(command, "screen") == 0) {
        result = PrintScreen(display);
    } else if (std::strcmp(command, "frame") == 0 && window != 0) {
        result = PrintFrameGeometry(display, window);
    } else if (std::strcmp(command, "burst") == 0 && argc == 6) {
        result = SendKeyBurst(display, argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    }
    XCloseDisplay(display);
    return result;
}
