// The display-mode guardian's own process (see display_guardian.h and
// guardian_protocol.h). Forked from the show, it runs in a session of its own
// (a Ctrl+C in the terminal is not for it), keeps no descriptor of the show's
// but its socket, never touches the show's X connection, and ends itself with
// _exit, so that none of the show's exit handlers runs in it.
#include "guardian_protocol.h"
#include "guardian_randr.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

namespace {

// How often the guardian also checks that its parent still lives: a child the
// show forked (its message boxes) keeps the show's end of the socket open.
const int kParentCheckMs = 250;

// The server went away: there is no mode left to put back.
int EndOnLostServer(Display*) {
    _exit(0);
}

void Answer(int socket, char answer) {
    send(socket, &answer, 1, MSG_NOSIGNAL);
}

// Cuts the guardian loose from the show: its own session, no descriptor but
// its socket (the show's X connection and pipes stay the show's alone), the
// terminal's signals ignored. Returns the socket's descriptor.
int Detach(int socket) {
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    const int kFirstFree = 3;
    if (socket < kFirstFree) {
        socket = fcntl(socket, F_DUPFD, kFirstFree);
    }
    const int nowhere = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < kFirstFree; ++fd) {
        dup2(nowhere, fd);
    }
    if (socket > kFirstFree) {
        close_range(kFirstFree, static_cast<unsigned>(socket) - 1, 0);
    }
    close_range(static_cast<unsigned>(socket) + 1, ~0u, 0);
    return socket;
}

// Waits for the restore request, the show's end (its socket closing) or its
// death (the parent changes), then restores.
[[noreturn]] void Watch(Display* display, int socket, pid_t show, const ScreenState& desktop,
                        const ScreenState& switched) {
    for (;;) {
        pollfd request = {socket, POLLIN, 0};
        const int ready = poll(&request, 1, kParentCheckMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char message = 0;
        const bool ended = ready < 0 || (ready > 0 && recv(socket, &message, 1, 0) <= 0) ||
                           (ready == 0 && getppid() != show);
        if (ended || message == kRequestRestore) {
            RandrRestoreIfStillSwitched(display, desktop, switched);
            if (message == kRequestRestore) {
                Answer(socket, kAnswerRestored);
            }
            _exit(0);
        }
    }
}

} // namespace

[[noreturn]] void GuardianRun(int showSocket, pid_t show, int width, int height) {
    const int socket = Detach(showSocket);
    RandrNoteErrors();
    XSetIOErrorHandler(EndOnLostServer);
    Display* display = XOpenDisplay(nullptr);
    ScreenState desktop;
    bool xwayland = false;
    if (display == nullptr || !RandrUsable(display) ||
        !RandrReadScreen(display, &desktop, &xwayland)) {
        // No RandR to switch with: only a screen already of that size will do.
        const bool same = display != nullptr && DisplayWidth(display, 0) == width &&
                          DisplayHeight(display, 0) == height;
        Answer(socket, same ? kAnswerUnchanged : kAnswerRefused);
        _exit(0);
    }
    if (xwayland) {
        Answer(socket, kAnswerCompositor);
        _exit(0);
    }
    ScreenState switched = desktop;
    switched.width = width;
    switched.height = height;
    switched.mode = RandrFindOutputMode(display, desktop, width, height);
    // The same number of pixels per millimetre at the new size.
    switched.widthMm = desktop.width > 0 ? desktop.widthMm * width / desktop.width : 0;
    switched.heightMm = desktop.height > 0 ? desktop.heightMm * height / desktop.height : 0;
    if (switched.mode == None) {
        Answer(socket, kAnswerRefused);
        _exit(0);
    }
    if (RandrRunsMode(desktop, switched)) {
        Answer(socket, kAnswerUnchanged);
        _exit(0);
    }
    RandrApplyScreen(display, switched);
    // Only a switch that the screen reports afterwards counts.
    ScreenState now;
    if (!RandrReadScreen(display, &now, &xwayland) || !RandrRunsMode(now, switched)) {
        RandrRestoreIfStillSwitched(display, desktop, switched);
        Answer(socket, kAnswerRefused);
        _exit(0);
    }
    Answer(socket, kAnswerHolds);
    Watch(display, socket, show, desktop, switched);
}
