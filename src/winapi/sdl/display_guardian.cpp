// The display-mode guardian, the show's side (see display_guardian.h): it
// starts the guardian's process (guardian_process.cpp) with one end of a
// socket pair, asks for a switch and gets one answer byte (and the layouts
// watched over); later it asks for the restore, or dies, which closes its end.
// A guardian that dies first closes its own end: the show then starts a new
// one that takes over the watch from the layouts it kept. The show does not
// wait for the replacement while it runs: the message pump looks for its
// answer on each pass, and only a restore waits for it.
#include "display_guardian.h"
#include "guardian_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace {

// How long the show waits for an answer before going on without one. A guardian
// that ends early closes its socket and is noticed at once; this bound matters
// for one that hangs (a server grabbed by another client, say): the show then
// goes on as after a switch that did not hold, rather than stall.
const int kAnswerTimeoutMs = 5000;

// The guardian, as the show sees it.
struct GuardianProcess {
    pid_t pid;  // 0 while none runs
    int socket; // the show's end, -1 while none runs
    // What it watches over, as it said with kAnswerHolds; without them a
    // guardian that dies cannot be replaced.
    GuardedLayouts layouts;
    bool layoutsKnown;
    // A replacement that has not answered yet: its socket has its answer, not
    // its end, to read.
    bool comingUp;
};
GuardianProcess guardian = {0, -1, {}, false, false};

// `size` bytes from the guardian; false when they did not all come in time.
bool Receive(void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        pollfd answer = {guardian.socket, POLLIN, 0};
        const int ready = poll(&answer, 1, kAnswerTimeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        const ssize_t part =
            ready > 0 ? recv(guardian.socket, static_cast<char*>(data) + got, size - got, 0) : -1;
        if (part <= 0) {
            return false;
        }
        got += static_cast<size_t>(part);
    }
    return true;
}

// One answer byte from the guardian, 0 when none came in time. With
// kAnswerHolds come the layouts it watches over.
char AwaitAnswer() {
    char message = 0;
    if (!Receive(&message, 1)) {
        return 0;
    }
    if (message == kAnswerHolds) {
        guardian.layoutsKnown = Receive(&guardian.layouts, sizeof guardian.layouts);
    }
    return message;
}

// Forks a guardian's process, which runs `entry` (one of the guardian's
// entries) with its end of a new socket pair; false when none could start.
template <typename Entry> bool StartGuardian(Entry entry) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    const pid_t show = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        entry(ends[1], show);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return false;
    }
    guardian = GuardianProcess{pid, ends[0], {}, false, false};
    return true;
}

// Whether the guardian's socket has nothing to read. A guardian sends nothing
// unasked, so once it has answered, something to read means it has closed its
// end; a replacement coming up has its answer to read.
bool NothingToRead() {
    pollfd end = {guardian.socket, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&end, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 0;
}

// Collects the guardian's process once it has ended.
void Collect(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Lets the guardian go: closes the show's end and collects the process. One
// that answered ends right after its last answer; one that did not ends once
// it sees its socket closed (putting back whatever it switched), which may
// take a while, so a thread of its own waits for it. Where no thread can start
// (no memory or threads left), the show goes on and the process stays
// uncollected until the show ends, which does no harm.
void ForgetGuardian(bool answered) {
    close(guardian.socket);
    int status = 0;
    if (answered) {
        Collect(guardian.pid);
    } else if (waitpid(guardian.pid, &status, WNOHANG) == 0) {
        try {
            std::thread(Collect, guardian.pid).detach();
        } catch (const std::system_error&) {
        }
    }
    guardian = GuardianProcess{0, -1, {}, false, false};
}

// A replacement's answer, once it has come: it then watches (or it could
// not, and is let go). Waits up to kAnswerTimeoutMs when `wait`, else not at
// all.
void TakeReplacementAnswer(bool wait) {
    if (!wait && NothingToRead()) {
        return; // still coming up
    }
    char answer = 0;
    if (Receive(&answer, 1) && answer == kAnswerHolds) {
        guardian.comingUp = false;
    } else {
        ForgetGuardian(false);
    }
}

} // namespace

ModeSwitch GuardianSwitchMode(int outputIndex, int width, int height) {
    GuardianRestoreMode(); // a second switch starts again from the desktop's mode
    if (!StartGuardian([outputIndex, width, height](int socket, pid_t show) {
            GuardianRun(socket, show, outputIndex, width, height);
        })) {
        return ModeSwitch::kRefused;
    }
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
    case kAnswerNoSuchMode:
        return ModeSwitch::kNoSuchMode;
    default:
        return ModeSwitch::kRefused;
    }
}

void GuardianKeepWatch() {
    if (guardian.pid == 0) {
        return;
    }
    if (guardian.comingUp) {
        TakeReplacementAnswer(false);
        return;
    }
    if (NothingToRead()) {
        return; // it lives
    }
    const GuardedLayouts layouts = guardian.layouts;
    const bool replaceable = guardian.layoutsKnown;
    ForgetGuardian(false); // it has ended, or is about to: collected without waiting
    if (!replaceable || !StartGuardian([layouts](int socket, pid_t show) {
            GuardianTakeOver(socket, show, layouts);
        })) {
        return;
    }
    guardian.layouts = layouts;
    guardian.layoutsKnown = true;
    guardian.comingUp = true;
}

void GuardianRestoreMode() {
    GuardianKeepWatch(); // a dead guardian's replacement puts the layout back
    if (guardian.comingUp) {
        TakeReplacementAnswer(true);
    }
    if (guardian.pid == 0) {
        return;
    }
    const char request = kRequestRestore;
    const bool asked = send(guardian.socket, &request, 1, MSG_NOSIGNAL) == 1;
    ForgetGuardian(asked && AwaitAnswer() == kAnswerRestored);
}
