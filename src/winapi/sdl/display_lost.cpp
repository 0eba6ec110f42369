// A display that goes away under the show (the X server killed or crashed, a
// remote session dropped). Xlib finds out inside whatever call meets the dead
// connection and calls its I/O error handler, which must not return. Ours says
// so in one line and ends the process at once with exit code 1: no clean-up
// can run, since every clean-up would talk to the dead connection again (SDL's
// own then loops for ever), and nothing, the display mode included, can be put
// back through it.
#include "layer.h"
#include "program_name.h"

#include <X11/Xlib.h>

#include <cstring>

#include <unistd.h>

namespace {

const int kDisplayLostExitCode = 1;

// The show's own process: a message box's child process, which shares the
// handler, ends just as quietly and leaves the line to the show.
pid_t showProcess = 0;

void WriteText(const char* text) {
    const std::size_t length = std::strlen(text);
    if (write(STDERR_FILENO, text, length) < 0) {
        return; // nowhere left to say it
    }
}

[[noreturn]] void EndWithLostDisplay(const char* name) {
    if (getpid() == showProcess) {
        WriteText(TEMBROLIS_PROGRAM_NAME ": the display ");
        WriteText(name != nullptr ? name : "");
        WriteText(" was lost\n");
    }
    _exit(kDisplayLostExitCode);
}

int EndOnLostDisplay(Display* display) {
    EndWithLostDisplay(display != nullptr ? DisplayString(display) : nullptr);
}

} // namespace

void LayerWatchDisplay() {
    if (layer.onX11) {
        showProcess = getpid();
        XSetIOErrorHandler(EndOnLostDisplay);
    }
}

void LayerCheckDisplay() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    SDL_PumpEvents(); // reads from the server, and so may find it gone
    if (!layer.onX11) {
        return;
    }
    // A server that is going away may not have closed the show's connection
    // yet when a box's own connection has already met its end; a fresh
    // connection is refused at once by a server that is gone or going.
    const char* name = XDisplayName(nullptr);
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) {
        EndWithLostDisplay(name);
    }
    XCloseDisplay(probe);
}
