// The display-mode guardian (see display_guardian.h). The show and its guardian
// talk over a socket pair: the show asks for a switch and gets one answer
// byte; later it asks for the restore, or dies, which closes its end. The
// guardian is forked from the show but runs in a session of its own (a Ctrl+C
// in the terminal is not for it), keeps no descriptor of the show's but its
// socket, never touches the show's X connection, and ends itself with _exit,
// so that none of the show's exit handlers runs in it.
#include "display_guardian.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

// Messages on the socket, one byte each.
const char kAnswerHolds = 'y';      // switched; the guardian watches from now on
const char kAnswerUnchanged = 's';  // the screen already ran that mode; nothing to watch
const char kAnswerRefused = 'n';    // not switched
const char kAnswerCompositor = 'w'; // Xwayland: modes are the compositor's emulation
const char kRequestRestore = 'r';
const char kAnswerRestored = 'd';

// How long the show waits for an answer before going on without one. A guardian
// that ends early closes its socket and is noticed at once; this bound only
// matters for one that hangs, so it is generous enough that a slow, busy machine
// never turns a switch that holds into a refused one.
const int kAnswerTimeoutMs = 60000;
// How often the guardian also checks that its parent still lives: a child the
// show forked (its message boxes) keeps the show's end of the socket open.
const int kParentCheckMs = 250;
// Xwayland names its outputs so.
const char kXwaylandOutputPrefix[] = "XWAYLAND";

// The guardian, as the show sees it.
struct GuardianProcess {
    pid_t pid;  // 0 while none runs
    int socket; // the show's end, -1 while none runs
};
GuardianProcess guardian = {0, -1};

// ------------------------------------------------------------ the guardian

// What the guardian knows of the screen: its size, and the one output it
// switches with the CRTC that drives it.
struct ScreenState {
    int width;
    int height;
    int widthMm;
    int heightMm;
    RROutput output;
    RRCrtc crtc;
    RRMode mode;
    int x;
    int y;
    Rotation rotation;
};

bool xRequestFailed = false;

int NoteXError(Display*, XErrorEvent*) {
    xRequestFailed = true;
    return 0;
}

// The server went away: there is no mode left to put back.
int EndOnLostServer(Display*) {
    _exit(0);
}

// The primary output if a CRTC drives it, or else the first connected output
// that one drives.
RROutput DrivenOutput(Display* display, XRRScreenResources* resources, Window root) {
    const RROutput primary = XRRGetOutputPrimary(display, root);
    RROutput found = None;
    for (int pass = 0; pass < 2 && found == None; ++pass) {
        for (int i = 0; i < resources->noutput && found == None; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (info != nullptr && info->connection == RR_Connected && info->crtc != None &&
                (pass == 1 || resources->outputs[i] == primary)) {
                found = resources->outputs[i];
            }
            XRRFreeOutputInfo(info);
        }
    }
    return found;
}

// Reads the screen's state; false when no output is driven (no RandR 1.3).
bool ReadScreen(Display* display, ScreenState* state, bool* xwayland) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return false;
    }
    *state = ScreenState{};
    // The server's present size (Xlib's own figures are those of the start).
    XRRScreenConfiguration* configuration = XRRGetScreenInfo(display, root);
    if (configuration == nullptr) {
        XRRFreeScreenResources(resources);
        return false;
    }
    int sizeCount = 0;
    Rotation rotation = 0;
    const XRRScreenSize* sizes = XRRConfigSizes(configuration, &sizeCount);
    const int current = XRRConfigCurrentConfiguration(configuration, &rotation);
    if (current >= 0 && current < sizeCount) {
        state->width = sizes[current].width;
        state->height = sizes[current].height;
        state->widthMm = sizes[current].mwidth;
        state->heightMm = sizes[current].mheight;
    }
    XRRFreeScreenConfigInfo(configuration);
    state->output = DrivenOutput(display, resources, root);
    bool found = false;
    if (state->output != None) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, state->output);
        XRRCrtcInfo* crtc = output ? XRRGetCrtcInfo(display, resources, output->crtc) : nullptr;
        if (crtc != nullptr) {
            *xwayland = std::strncmp(output->name, kXwaylandOutputPrefix,
                                     sizeof kXwaylandOutputPrefix - 1) == 0;
            state->crtc = output->crtc;
            state->mode = crtc->mode;
            state->x = crtc->x;
            state->y = crtc->y;
            state->rotation = crtc->rotation;
            found = true;
        }
        XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return found;
}

// The output's first mode of exactly width x height (the output lists its
// preferred modes first), or None.
RRMode FindOutputMode(Display* display, const ScreenState& state, int width, int height) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return None;
    }
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, state.output);
    RRMode found = None;
    for (int i = 0; output != nullptr && i < output->nmode && found == None; ++i) {
        for (int j = 0; j < resources->nmode; ++j) {
            const XRRModeInfo& mode = resources->modes[j];
            if (mode.id == output->modes[i] && static_cast<int>(mode.width) == width &&
                static_cast<int>(mode.height) == height) {
                found = mode.id;
            }
        }
    }
    XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return found;
}

// Puts the screen into a state: the CRTC off, the screen resized, the CRTC on
// in the new mode, all under one server grab. False when the server refused.
bool ApplyScreen(Display* display, const ScreenState& state) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return false;
    }
    xRequestFailed = false;
    XGrabServer(display);
    XRRSetCrtcConfig(display, resources, state.crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr,
                     0);
    XRRSetScreenSize(display, root, state.width, state.height, state.widthMm, state.heightMm);
    RROutput output = state.output;
    XRRSetCrtcConfig(display, resources, state.crtc, CurrentTime, state.x, state.y, state.mode,
                     state.rotation, &output, 1);
    XUngrabServer(display);
    XSync(display, False);
    XRRFreeScreenResources(resources);
    return !xRequestFailed;
}

bool RunsMode(const ScreenState& now, const ScreenState& mode) {
    return now.width == mode.width && now.height == mode.height && now.mode == mode.mode;
}

// The desktop's mode back, but only from the mode switched to: a mode the user
// chose meanwhile stays. Back at the desktop's size, its millimetre size is
// put back too (a switch there and back through other code can shrink it).
void RestoreIfStillSwitched(Display* display, const ScreenState& desktop,
                            const ScreenState& switched) {
    ScreenState now;
    bool xwayland = false;
    if (!ReadScreen(display, &now, &xwayland)) {
        return;
    }
    if (RunsMode(now, switched)) {
        ApplyScreen(display, desktop);
    } else if (RunsMode(now, desktop) &&
               (now.widthMm != desktop.widthMm || now.heightMm != desktop.heightMm)) {
        XRRSetScreenSize(display, DefaultRootWindow(display), desktop.width, desktop.height,
                         desktop.widthMm, desktop.heightMm);
        XSync(display, False);
    }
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
            RestoreIfStillSwitched(display, desktop, switched);
            if (message == kRequestRestore) {
                Answer(socket, kAnswerRestored);
            }
            _exit(0);
        }
    }
}

[[noreturn]] void Guard(int showSocket, pid_t show, int width, int height) {
    const int socket = Detach(showSocket);
    XSetErrorHandler(NoteXError);
    XSetIOErrorHandler(EndOnLostServer);
    Display* display = XOpenDisplay(nullptr);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    ScreenState desktop;
    bool xwayland = false;
    if (display == nullptr || !XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3) ||
        !ReadScreen(display, &desktop, &xwayland)) {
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
    switched.mode = FindOutputMode(display, desktop, width, height);
    // The same number of pixels per millimetre at the new size.
    switched.widthMm = desktop.width > 0 ? desktop.widthMm * width / desktop.width : 0;
    switched.heightMm = desktop.height > 0 ? desktop.heightMm * height / desktop.height : 0;
    if (switched.mode == None) {
        Answer(socket, kAnswerRefused);
        _exit(0);
    }
    if (RunsMode(desktop, switched)) {
        Answer(socket, kAnswerUnchanged);
        _exit(0);
    }
    ApplyScreen(display, switched);
    // Only a switch that the screen reports afterwards counts.
    ScreenState now;
    if (!ReadScreen(display, &now, &xwayland) || !RunsMode(now, switched)) {
        RestoreIfStillSwitched(display, desktop, switched);
        Answer(socket, kAnswerRefused);
        _exit(0);
    }
    Answer(socket, kAnswerHolds);
    Watch(display, socket, show, desktop, switched);
}

// ------------------------------------------------------------ the show's side

// One answer byte from the guardian, 0 when none came in time.
char AwaitAnswer() {
    pollfd answer = {guardian.socket, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&answer, 1, kAnswerTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    char message = 0;
    if (ready <= 0 || recv(guardian.socket, &message, 1, 0) != 1) {
        return 0;
    }
    return message;
}

// Lets the guardian go: closes the show's end and collects the process once it
// has ended (it ends right after its last answer).
void ForgetGuardian(bool ended) {
    close(guardian.socket);
    int status = 0;
    waitpid(guardian.pid, &status, ended ? 0 : WNOHANG);
    guardian = GuardianProcess{0, -1};
}

} // namespace

ModeSwitch GuardianSwitchMode(int width, int height) {
    GuardianRestoreMode(); // a second switch starts again from the desktop's mode
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return ModeSwitch::kRefused;
    }
    const pid_t show = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        Guard(ends[1], show, width, height);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return ModeSwitch::kRefused;
    }
    guardian = GuardianProcess{pid, ends[0]};
    const char answer = AwaitAnswer();
    if (answer == kAnswerHolds) {
        return ModeSwitch::kHolds;
    }
    ForgetGuardian(answer != 0);
    switch (answer) {
    case kAnswerUnchanged:
        return ModeSwitch::kHolds;
    case kAnswerCompositor:
        return ModeSwitch::kCompositor;
    default:
        return ModeSwitch::kRefused;
    }
}

void GuardianRestoreMode() {
    if (guardian.pid == 0) {
        return;
    }
    const char request = kRequestRestore;
    const bool asked = send(guardian.socket, &request, 1, MSG_NOSIGNAL) == 1;
    ForgetGuardian(asked && AwaitAnswer() == kAnswerRestored);
}
