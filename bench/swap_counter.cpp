// A stand-in GL library for measuring a program without changing it. SDL is
// pointed at it with SDL_OPENGL_LIBRARY; it hands out every GL and GLX entry
// point of the real libGL unchanged, except glXSwapBuffers, which it counts.
//
// The count lives in a small file named by TEMBROLIS_SWAP_LOG, mapped shared so
// that a harness can read it while the program runs:
//   bytes 0-7   number of presented frames
//   bytes 8-15  CLOCK_MONOTONIC of the first present, in nanoseconds
//   bytes 16-23 CLOCK_MONOTONIC of the latest present, in nanoseconds
// With TEMBROLIS_SWAP_TIMES naming a file, every present also appends one
// record of three 8-byte numbers there (nanoseconds): the CLOCK_MONOTONIC when
// the program asked for the present, the CLOCK_MONOTONIC when the present was
// done (the frame's moment, as for the log above) and the CPU time of the
// whole process then (all its threads), so that the spread of the frame
// intervals and the CPU time of any stretch of frames can be read off.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct SwapLog {
    std::uint64_t frames;
    std::int64_t firstNs;
    std::int64_t lastNs;
};

typedef void (*SwapFunction)(Display*, GLXDrawable);
typedef void (*(*ProcAddressFunction)(const GLubyte*))();

void* realLibrary = nullptr;
SwapFunction realSwap = nullptr;
ProcAddressFunction realProcAddress = nullptr;
SwapLog* swapLog = nullptr;
SwapLog localLog;   // used when no log file was asked for
int timesFile = -2; // -2 until looked up, -1 when none was asked for

void* RealLibrary() {
    if (realLibrary == nullptr) {
        realLibrary = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    }
    return realLibrary;
}

// Maps the log file on the first present; falls back to a private record.
SwapLog* OpenLog() {
    const char* path = std::getenv("TEMBROLIS_SWAP_LOG");
    if (path != nullptr) {
        const int file = open(path, O_RDWR | O_CREAT, 0644);
        if (file >= 0 && ftruncate(file, sizeof(SwapLog)) == 0) {
            void* mapped =
                mmap(nullptr, sizeof(SwapLog), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
            close(file);
            if (mapped != MAP_FAILED) {
                return static_cast<SwapLog*>(mapped);
            }
        }
    }
    return &localLog;
}

std::int64_t NowNs(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct PresentRecord {
    std::int64_t askedNs;
    std::int64_t doneNs;
    std::int64_t cpuNs;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    if (realSwap == nullptr) {
        realSwap = reinterpret_cast<SwapFunction>(dlsym(RealLibrary(), "glXSwapBuffers"));
    }
    const std::int64_t asked = NowNs(CLOCK_MONOTONIC);
    realSwap(display, drawable);
    const std::int64_t now = NowNs(CLOCK_MONOTONIC);
    if (swapLog == nullptr) {
        swapLog = OpenLog();
        swapLog->firstNs = now;
    }
    swapLog->lastNs = now;
    __atomic_store_n(&swapLog->frames, swapLog->frames + 1, __ATOMIC_RELEASE);
    if (timesFile == -2) {
        const char* path = std::getenv("TEMBROLIS_SWAP_TIMES");
        timesFile =
            path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644) : -1;
    }
    if (timesFile >= 0) {
        const PresentRecord record = {asked, now, NowNs(CLOCK_PROCESS_CPUTIME_ID)};
        if (write(timesFile, &record, sizeof record) != sizeof record) {
            close(timesFile);
            timesFile = -1;
        }
    }
}

__attribute__((visibility("default"))) void (*glXGetProcAddressARB(const GLubyte* name))() {
    if (std::strcmp(reinterpret_cast<const char*>(name), "glXSwapBuffers") == 0) {
        return reinterpret_cast<void (*)()>(&glXSwapBuffers);
    }
    if (realProcAddress == nullptr) {
        realProcAddress =
            reinterpret_cast<ProcAddressFunction>(dlsym(RealLibrary(), "glXGetProcAddressARB"));
    }
    return realProcAddress(name);
}

__attribute__((visibility("default"))) void (*glXGetProcAddress(const GLubyte* name))() {
    return glXGetProcAddressARB(name);
}

} // extern "C"
