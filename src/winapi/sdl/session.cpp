// Starting SDL's video once, and giving the desktop its display mode back on
// every way out of the process: a normal exit or std::exit (atexit), SIGINT and
// SIGTERM (SDL turns them into SDL_QUIT, which closes the window the normal
// way) and, as far as that can be done, the fatal signals.
#include "layer.h"

#include <csignal>
#include <cstdlib>

#include <unistd.h>

LayerState layer;

namespace {

// Forgets every window, context, class, mode and message, then ends SDL, which
// leaves fullscreen and so restores the desktop mode.
void EndSession() {
    layer = {};
    SDL_Quit();
}

// The fatal signal being handled, 0 while there is none.
volatile std::sig_atomic_t fatalSignal = 0;

// Ends the process by the signal's default action, as if nothing had caught it.
[[noreturn]] void DieBy(int signalNumber) {
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

void GiveUpRestoring(int) {
    DieBy(fatalSignal);
}

void RestoreOnFatalSignal(int signalNumber) {
    if (fatalSignal == 0) {
        fatalSignal = signalNumber;
        if (layer.display.modeSwitched) {
            // Ending SDL is not async-signal-safe and may wait for a lock that
            // the interrupted code holds: if it takes longer than a second, a
            // watchdog ends the process by the same signal regardless.
            std::signal(SIGALRM, GiveUpRestoring);
            alarm(1);
            EndSession();
        }
    }
    DieBy(signalNumber);
}

// Only where nobody else (a sanitizer, a debugger's helper) has a handler.
void InstallFatalSignalHandlers() {
    const int signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
    for (int signalNumber : signals) {
        struct sigaction current = {};
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction handler = {};
        handler.sa_handler = RestoreOnFatalSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signalNumber, &handler, nullptr);
    }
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    LayerWatchDisplay();
    LayerTakeKeyEvents();
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    // Installed once for the process, not per session.
    static bool exitHandlersInstalled = false;
    if (!exitHandlersInstalled) {
        exitHandlersInstalled = true;
        std::atexit(EndSession);
        InstallFatalSignalHandlers();
    }
    LayerApplyCursor();
    return true;
}
