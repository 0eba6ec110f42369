// Preloaded into the program by the end-to-end tests (LD_PRELOAD) to stand for
// a disk so slow that the show is still loading its pictures when the user
// types: every read of a picture file (a regular file whose name ends in
// ".bmp") waits until the test opens the gate by creating a file. The first
// read that waits creates a marker file, so that the test knows the show is
// held inside its load, its window already shown. Every other read, and every
// read once the gate is open, goes straight to the system.
//   E2E_READ_GATE_FILE  the gate: picture reads wait until this file exists;
//                       the marker is the same name with ".held" added
//
// It holds a display-mode guardian as it comes up, too, as a server slow to
// accept a connection would: once the file <gate>.armed exists, the next X
// connection a guardian's process opens (the process named "mode-guardian")
// waits until <gate> exists, with <gate>.held made while it waits and
// <gate>.passed once the connection is open.
//   E2E_GUARDIAN_GATE_FILE  that gate
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr long kLookEveryNanoseconds = 2000000; // how often a held read looks at the gate

struct Gate {
    bool looked;      // the environment has been read
    bool open;        // no read waits any more
    const char* path; // the gate file, or null: no gate
};

Gate gate = {false, false, nullptr};

bool IsPictureFile(int descriptor) {
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char name[PATH_MAX];
    const ssize_t length = readlink(link, name, sizeof name - 1);
    return length > 4 && std::memcmp(name + length - 4, ".bmp", 4) == 0;
}

void Mark(const char* path, const char* suffix) {
    char marker[PATH_MAX];
    std::snprintf(marker, sizeof marker, "%s%s", path, suffix);
    const int descriptor = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor >= 0) {
        close(descriptor);
    }
}

void WaitFor(const char* path) {
    struct stat info;
    bool marked = false;
    while (stat(path, &info) != 0) {
        if (!marked) {
            Mark(path, ".held");
            marked = true;
        }
        const timespec pause = {0, kLookEveryNanoseconds};
        nanosleep(&pause, nullptr);
    }
}

void WaitAtGate() {
    WaitFor(gate.path);
    gate.open = true;
}

bool IsGuardian() {
    char name[32] = {};
    const int descriptor = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t length = syscall(SYS_read, descriptor, name, sizeof name - 1);
    close(descriptor);
    return length > 0 && std::strncmp(name, "mode-guardian\n", sizeof "mode-guardian") == 0;
}

} // namespace

extern "C" ssize_t read(int descriptor, void* into, size_t size) {
    if (!gate.looked) {
        gate.path = std::getenv("E2E_READ_GATE_FILE");
        gate.open = gate.path == nullptr;
        gate.looked = true;
    }
    if (!gate.open && IsPictureFile(descriptor)) {
        WaitAtGate();
    }
    return static_cast<ssize_t>(syscall(SYS_read, descriptor, into, size));
}

// Xlib's own, with its types left opaque.
extern "C" void* XOpenDisplay(const char* name) {
    using Open = void* (*)(const char*);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    const char* guardianGate = std::getenv("E2E_GUARDIAN_GATE_FILE");
    char armed[PATH_MAX];
    struct stat info;
    const bool hold = guardianGate != nullptr &&
                      std::snprintf(armed, sizeof armed, "%s.armed", guardianGate) > 0 &&
                      stat(armed, &info) == 0 && IsGuardian();
    if (hold) {
        WaitFor(guardianGate);
    }
    void* display = next(name);
    if (hold) {
        Mark(guardianGate, ".passed");
    }
    return display;
}
