// Starting SDL's video once, and giving the desktop its display mode back on
// every way out of the process. A normal exit or std::exit ends SDL (atexit),
// which leaves fullscreen; SIGINT and SIGTERM become SDL_QUIT, which closes the
// window the normal way. For everything else (a crash, an abort, SIGKILL) the
// display-mode guardian puts the mode back from its own process: nothing here
// touches SDL or Xlib inside a signal handler, where the interrupted code may
// hold their locks.
#include "display_guardian.h"
#include "layer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What DBUS_SESSION_BUS_ADDRESS says when there is no session bus to use: an
// address of no known kind, which libdbus refuses without trying anything.
const char kNoSessionBus[] = "disabled:";

// SDL asks libdbus for the session bus (to keep the screen saver away, for
// input methods). Without one, libdbus would start a bus of its own with
// dbus-launch --autolaunch, which outlives the show. A bus that exists is
// still used: the one DBUS_SESSION_BUS_ADDRESS names, or the user's own at
// $XDG_RUNTIME_DIR/bus, where libdbus looks when the variable is unset.
void KeepDbusFromStartingABus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
        return;
    }
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    struct stat userBus;
    if (runtimeDir != nullptr && runtimeDir[0] != '\0' &&
        stat((std::string(runtimeDir) + "/bus").c_str(), &userBus) == 0 &&
        S_ISSOCK(userBus.st_mode)) {
        return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 0);
}

// Forgets every window, context, class, mode and message (freeing the queue's
// buffer), then ends SDL, which leaves fullscreen, and lets the guardian check
// the mode.
void EndSession() {
    std::free(layer.queue.messages);
    layer = {};
    SDL_Quit();
    GuardianRestoreMode();
}

} // namespace

bool LayerStartVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    // A window-manager close must reach the window procedure, not end SDL's
    // event loop by itself; and the screen saver stays allowed until the window
    // procedure refuses it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    LayerRequireDisplay();
    KeepDbusFromStartingABus();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LayerExplainFailedVideo();
        return false;
    }
    LayerCheckVideoDriver();
    const char* driver = SDL_GetCurrentVideoDriver();
    layer.onX11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
    LayerWatchDisplay();
    LayerTakeKeyEvents();
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    // Installed once for the process, not per session.
    static bool exitHandlersInstalled = false;
    if (!exitHandlersInstalled) {
        exitHandlersInstalled = true;
        std::atexit(EndSession);
    }
    LayerApplyCursor();
    return true;
}

bool LayerStart() {
    return LayerStartVideo();
}
