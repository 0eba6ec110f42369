// Whether there is a display to show anything on. Left to itself, SDL falls
// back from X and Wayland to drivers that draw nowhere, after the Wayland
// library has complained on stderr, and the show would then ask about
// fullscreen modes where there is no screen at all. Without a display the
// program can do nothing: the layer says so in one line and ends the process
// with exit code 1, before any window exists, as it does when the display is
// lost later. A video driver named in SDL_VIDEODRIVER is the user's choice and
// is left to SDL.
//
// Where X alone is named, SDL is held to X, so that its own connection is the
// test: the layer opens one of its own only when SDL's video did not start, to
// tell a display that cannot be opened from any other failure.
#include "layer.h"
#include "program_name.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int kNoDisplayExitCode = 1;

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// Says which display cannot be opened (null: none is named) and ends.
[[noreturn]] void EndWithoutDisplay(const char* name) {
    if (name == nullptr) {
        std::fputs(TEMBROLIS_PROGRAM_NAME
                   ": cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)\n",
                   stderr);
    } else {
        std::fprintf(stderr, TEMBROLIS_PROGRAM_NAME ": cannot open display %s\n", name);
    }
    std::fflush(stderr);
    std::exit(kNoDisplayExitCode);
}

// Whether the X display `name` can be opened (a connection made and closed).
bool CanOpen(const char* name) {
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

} // namespace

void LayerRequireDisplay() {
    if (IsSet(SDL_getenv("SDL_VIDEODRIVER"))) {
        return;
    }
    const char* x = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!IsSet(x) && !IsSet(wayland)) {
        EndWithoutDisplay(nullptr);
    }
    if (IsSet(x) && !IsSet(wayland)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    // With both named SDL tries X first, then Wayland, as the show wants; with
    // Wayland alone SDL connects to it, or ends up with a driver that shows
    // nothing (LayerCheckVideoDriver).
}

void LayerExplainFailedVideo() {
    if (IsSet(SDL_getenv("SDL_VIDEODRIVER"))) {
        return;
    }
    const char* x = SDL_getenv("DISPLAY");
    if (IsSet(x) && !IsSet(SDL_getenv("WAYLAND_DISPLAY")) && !CanOpen(x)) {
        EndWithoutDisplay(x);
    }
}

void LayerCheckVideoDriver() {
    if (IsSet(SDL_getenv("SDL_VIDEODRIVER"))) {
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr ||
        (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        EndWithoutDisplay(IsSet(wayland) ? wayland : nullptr);
    }
}
