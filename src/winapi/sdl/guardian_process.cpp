// The display-mode guardian's own process (see display_guardian.h and
// guardian_protocol.h). Forked from the show, it runs under a name and a
// command line of its own (its argument area rewritten), and in a session of
// its own (neither killing the show by name nor a Ctrl+C
// in the terminal is for it), keeps no descriptor of the show's but its socket
// and stderr, never touches the show's X connection, and ends itself with
// _exit, so that none of the show's exit handlers runs in it.
//
// It switches one output alone: every other output keeps its mode, place and
// turn, and the screen becomes just the size that holds them all. When the show
// ends it puts back what it changed and the user did not change meanwhile.
#include "guardian_protocol.h"
#include "guardian_randr.h"

#include "program_name.h"

#include <X11/XKBlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace {

// How often the guardian also checks that its parent still lives: a child the
// show forked (its message boxes) keeps the show's end of the socket open.
const int kParentCheckMs = 250;
// A layout that does not come back is tried once more before it is told.
const int kRestoreAttempts = 2;

// The server went away: there is no mode left to put back.
int EndOnLostServer(Display*) {
    _exit(0);
}

// The guardian's own X connection. It reads no keys, so Xlib is told not to
// set up the keyboard extension on it (two round trips fewer before the
// switch can be answered).
Display* OpenDisplay() {
    XkbIgnoreExtension(True);
    return XOpenDisplay(nullptr);
}

void Answer(int socket, char answer) {
    send(socket, &answer, 1, MSG_NOSIGNAL);
}

// The answer that the switch holds, with the layouts watched over from now on.
void AnswerHolds(int socket, const GuardedLayouts& layouts) {
    Answer(socket, kAnswerHolds);
    send(socket, &layouts, sizeof layouts, MSG_NOSIGNAL);
}

// The fields of /proc/self/stat that say where the process's command line
// lies (counted from 1, as proc(5) counts them).
const int kArgStartField = 48;
const int kArgEndField = 49;

// Where the process's command line lies in its memory, from /proc/self/stat;
// false when that cannot be read. Read without stdio (see Tell).
bool FindCommandLine(char** start, char** end) {
    char stat[4096];
    const int file = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const ssize_t length = read(file, stat, sizeof stat - 1);
    close(file);
    if (length <= 0) {
        return false;
    }
    stat[length] = 0;
    // The name, in parentheses, may hold spaces: fields are counted after it.
    char* field = std::strrchr(stat, ')');
    std::uintptr_t values[2] = {0, 0};
    for (int number = 2; field != nullptr && number < kArgEndField;) {
        field = std::strchr(field + 1, ' ');
        ++number;
        if (field != nullptr && number >= kArgStartField) {
            values[number - kArgStartField] = std::strtoull(field + 1, nullptr, 10);
        }
    }
    if (values[0] == 0 || values[1] <= values[0]) {
        return false;
    }
    *start = reinterpret_cast<char*>(values[0]);
    *end = reinterpret_cast<char*>(values[1]);
    return true;
}

// Writes the guardian's own name over the command line it has from the show,
// so that what ps, pgrep -f and pkill -f see of it is that name alone: the
// show's name or path, or the words after it, would let a pkill -f meant for
// the show end its guardian with it. The rest of the area is zeroed, which
// also keeps its last byte the end of the last word, as the kernel expects of
// an unchanged area.
void RewriteCommandLine() {
    char* start = nullptr;
    char* end = nullptr;
    if (!FindCommandLine(&start, &end)) {
        return;
    }
    const std::size_t size = static_cast<std::size_t>(end - start);
    std::memset(start, 0, size);
    std::memcpy(start, kGuardianProcessName,
                size > sizeof kGuardianProcessName ? sizeof kGuardianProcessName : size - 1);
}

// Cuts the guardian loose from the show: its own name and command line, its
// own session, no descriptor but its socket and stderr (the show's X
// connection and pipes stay the show's alone), the terminal's signals ignored.
// Returns the socket's descriptor.
int Detach(int socket) {
    prctl(PR_SET_NAME, kGuardianProcessName);
    RewriteCommandLine();
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    const int kFirstFree = 3;
    const int given = socket;
    if (socket < kFirstFree) {
        socket = fcntl(socket, F_DUPFD, kFirstFree);
    }
    const int nowhere = open("/dev/null", O_RDWR);
    dup2(nowhere, STDIN_FILENO);
    dup2(nowhere, STDOUT_FILENO);
    if (given < kFirstFree) {
        dup2(nowhere, given); // a socket in stderr's place was not the show's stderr
    }
    if (nowhere >= kFirstFree) {
        close(nowhere);
    }
    if (socket > kFirstFree) {
        close_range(kFirstFree, static_cast<unsigned>(socket) - 1, 0);
    }
    close_range(static_cast<unsigned>(socket) + 1, ~0u, 0);
    return socket;
}

// One line on stderr (without stdio, whose lock a thread of the show may have
// held at the fork).
void Tell(const char* what) {
    char line[256];
    const int length =
        std::snprintf(line, sizeof line,
                      TEMBROLIS_PROGRAM_NAME ": the display layout from before the show could "
                                             "not be put back (%s); xrandr can set it\n",
                      what);
    if (length > 0) {
        const ssize_t written =
            write(STDERR_FILENO, line,
                  static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length)
                                                            : sizeof line - 1);
        static_cast<void>(written);
    }
}

// How much of the desktop's layout to put back.
enum class PutBackWhat {
    kWhole,        // all of it: the switch itself did not hold
    kShowsChanges, // only the parts the show changed that the user left alone
};

// Puts the layout back, checks that the screen then has it and tries once
// more when not; one that will not come back is told on stderr, and the screen
// is left as it was found rather than with a CRTC switched off half-way.
void PutBack(Display* display, const ScreenLayout& desktop, const ScreenLayout& switched,
             PutBackWhat what) {
    ScreenLayout now;
    if (!RandrReadLayout(display, &now)) {
        Tell("the screen's layout could not be read");
        return;
    }
    const ScreenLayout found = now;
    const ScreenLayout wanted = what == PutBackWhat::kWhole
                                    ? desktop
                                    : RandrLayoutToRestore(display, now, desktop, switched);
    const char* failure = nullptr;
    for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
        if (attempt > 0 && !RandrReadLayout(display, &now)) {
            failure = "the screen's layout could not be read";
            continue;
        }
        if (RandrSameLayout(now, wanted)) {
            return;
        }
        failure = RandrApplyLayout(display, now, wanted);
        if (failure == nullptr) {
            failure = "the screen took another layout";
        }
    }
    if (RandrReadLayout(display, &now) && RandrSameLayout(now, wanted)) {
        return;
    }
    if (RandrReadLayout(display, &now) && !RandrSameLayout(now, found)) {
        RandrApplyLayout(display, now, found);
    }
    Tell(failure);
}

// Waits for the restore request, the show's end (its socket closing) or its
// death (the parent changes), then puts back what the show changed.
[[noreturn]] void Watch(Display* display, int socket, pid_t show, const ScreenLayout& desktop,
                        const ScreenLayout& switched) {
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
            PutBack(display, desktop, switched, PutBackWhat::kShowsChanges);
            if (message == kRequestRestore) {
                Answer(socket, kAnswerRestored);
            }
            _exit(0);
        }
    }
}

// The switched layout of the output at outputIndex at width x height, or the
// answer that ends the guardian at once (kAnswerRefused, kAnswerNoSuchMode,
// kAnswerUnchanged). Every step looks at the same present resources.
char PlanSwitch(Display* display, const ScreenLayout& desktop, int outputIndex, int width,
                int height, ScreenLayout* switched) {
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) {
        return kAnswerRefused;
    }
    const RROutput output = RandrOutputAt(display, resources, outputIndex);
    const int crtc = output != None ? RandrCrtcOf(desktop, output) : -1;
    char answer = kAnswerRefused;
    if (crtc >= 0) {
        const RRMode mode =
            RandrFindOutputMode(display, resources, desktop.crtcs[crtc], output, width, height);
        if (mode == None) {
            answer = kAnswerNoSuchMode;
        } else if (mode == desktop.crtcs[crtc].mode) {
            answer = kAnswerUnchanged;
        } else if (RandrSwitchedLayout(resources, desktop, crtc, mode, switched)) {
            answer = kAnswerHolds;
        }
    }
    XRRFreeScreenResources(resources);
    return answer;
}

} // namespace

[[noreturn]] void GuardianRun(int showSocket, pid_t show, int outputIndex, int width, int height) {
    const int socket = Detach(showSocket);
    RandrNoteErrors();
    XSetIOErrorHandler(EndOnLostServer);
    Display* display = OpenDisplay();
    ScreenLayout desktop;
    if (display == nullptr || !RandrUsable(display) || !RandrReadLayout(display, &desktop)) {
        // No RandR to switch with: only a screen already of that size will do,
        // and no other size is offered.
        const bool same = display != nullptr && outputIndex == 0 &&
                          DisplayWidth(display, 0) == width && DisplayHeight(display, 0) == height;
        Answer(socket,
               same ? kAnswerUnchanged : (display != nullptr ? kAnswerNoSuchMode : kAnswerRefused));
        _exit(0);
    }
    if (RandrIsXwayland(display)) {
        Answer(socket, kAnswerCompositor);
        _exit(0);
    }
    ScreenLayout switched;
    const char plan = PlanSwitch(display, desktop, outputIndex, width, height, &switched);
    if (plan != kAnswerHolds) {
        Answer(socket, plan);
        _exit(0);
    }
    // Only a switch that the screen reports afterwards counts.
    ScreenLayout now;
    if (RandrApplyLayout(display, desktop, switched) != nullptr ||
        !RandrReadLayout(display, &now) || !RandrSameLayout(now, switched)) {
        PutBack(display, desktop, switched, PutBackWhat::kWhole);
        Answer(socket, kAnswerRefused);
        _exit(0);
    }
    AnswerHolds(socket, GuardedLayouts{desktop, switched});
    Watch(display, socket, show, desktop, switched);
}

[[noreturn]] void GuardianTakeOver(int showSocket, pid_t show, const GuardedLayouts& layouts) {
    const int socket = Detach(showSocket);
    RandrNoteErrors();
    XSetIOErrorHandler(EndOnLostServer);
    Display* display = OpenDisplay();
    if (display == nullptr || !RandrUsable(display)) {
        Answer(socket, kAnswerRefused);
        _exit(0);
    }
    Answer(socket, kAnswerHolds); // the show has the layouts already
    Watch(display, socket, show, layouts.desktop, layouts.switched);
}
