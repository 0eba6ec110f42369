// While a message box is up, the show waits inside SDL for the process that
// draws the box. A terminate request (SIGTERM, or SIGINT as Ctrl+C sends it)
// would only be noted by SDL for later, and the box would stay until answered.
// Instead the show ends at once, with exit code 1 and no further box: no box
// is ever shown while the display runs in the show's mode (the question comes
// before any switch, the error boxes after the desktop's mode is back), so
// there is nothing to put back. The box's process is made to end together
// with the show, however the show ends. SDL forks it without an exec, so it
// would hold every descriptor of the show, its X connections included: it
// keeps only the standard ones and pipes, through one of which its answer
// goes back.
#include "layer.h"

#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

const int kEndedDuringBoxExitCode = 1;

struct BoxWait {
    volatile std::sig_atomic_t waiting; // a box is up
    pid_t show;                         // the process that shows it
    struct sigaction previousTerm;
    struct sigaction previousInt;
    bool intTaken; // SIGINT was not ignored, so it is ours while the box is up
};
BoxWait boxWait = {};

void EndDuringBox(int) {
    _exit(kEndedDuringBoxExitCode);
}

// Closes every descriptor of the process but the standard ones and pipes.
void CloseAllButPipes() {
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return; // no /proc: the descriptors stay
    }
    while (const dirent* entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        struct stat kind;
        if (fd > STDERR_FILENO && fd != dirfd(folder) && fstat(fd, &kind) == 0 &&
            !S_ISFIFO(kind.st_mode)) {
            close(fd);
        }
    }
    closedir(folder);
}

// In a process forked while a box is up (the one that draws it): end when the
// show ends, even by SIGKILL, and hold none of the show's descriptors.
void TieChildToShow() {
    if (boxWait.waiting == 0) {
        return;
    }
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != boxWait.show) {
        _exit(kEndedDuringBoxExitCode); // the show ended before the tie held
    }
    CloseAllButPipes();
}

} // namespace

void LayerBeginBoxWait() {
    static bool forkHookInstalled = false;
    if (!forkHookInstalled) {
        forkHookInstalled = pthread_atfork(nullptr, nullptr, TieChildToShow) == 0;
    }
    struct sigaction ending = {};
    ending.sa_handler = EndDuringBox;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGTERM, &ending, &boxWait.previousTerm);
    struct sigaction currentInt = {};
    sigaction(SIGINT, nullptr, &currentInt);
    // A show started in the background with SIGINT ignored keeps ignoring it.
    boxWait.intTaken = currentInt.sa_handler != SIG_IGN;
    if (boxWait.intTaken) {
        sigaction(SIGINT, &ending, &boxWait.previousInt);
    }
    boxWait.show = getpid();
    boxWait.waiting = 1;
}

void LayerEndBoxWait() {
    boxWait.waiting = 0;
    sigaction(SIGTERM, &boxWait.previousTerm, nullptr);
    if (boxWait.intTaken) {
        sigaction(SIGINT, &boxWait.previousInt, nullptr);
    }
}
