// Starting SDL's video once, and giving the desktop its display mode back on
// every way out of the process. A normal exit or std::exit ends SDL (atexit),
// which leaves fullscreen; SIGINT and SIGTERM become SDL_QUIT, which closes the
// window the normal way. For everything else (a crash, an abort, SIGKILL) the
// display-mode guardian puts the mode back from its own process: nothing here
// touches SDL or Xlib inside a signal handler, where the interrupted code may
// hold their locks.
#include "display_guardian.h"
#include "layer.h"

#include <cstdlib>
#include <cstring>

namespace {

// Forgets every window, context, class, mode and message, then ends SDL, which
// leaves fullscreen, and lets the guardian check the mode.
void EndSession() {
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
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
