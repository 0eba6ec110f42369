// The display-mode guardian, the show's side (see display_guardian.h): it
// starts the guardian's process (guardian_process.cpp) with one end of a
// socket pair, asks for a switch and gets one answer byte; later it asks for
// the restore, or dies, which closes its end.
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
};
GuardianProcess guardian = {0, -1};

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
    if (answered) {
        Collect(guardian.pid);
    } else {
        try {
            std::thread(Collect, guardian.pid).detach();
        } catch (const std::system_error&) {
            int status = 0;
            waitpid(guardian.pid, &status, WNOHANG);
        }
    }
    guardian = GuardianProcess{0, -1};
}

} // namespace

ModeSwitch GuardianSwitchMode(int outputIndex, int width, int height) {
    GuardianRestoreMode(); // a second switch starts again from the desktop's mode
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return ModeSwitch::kRefused;
    }
    const pid_t show = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        GuardianRun(ends[1], show, outputIndex, width, height);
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
