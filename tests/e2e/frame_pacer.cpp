// Preloaded into the program by the end-to-end tests (LD_PRELOAD). The show has
// no clock and draws as fast as it can; this library counts its frames (every
// frame starts with one glClear) into a file the tests read, and, when asked,
// sleeps a little in each glClear so that the spin and the keys' per-pass steps
// become slow enough to observe in screenshots. Every 64 frames it also stores
// the bytes the process has allocated and not freed (malloc's own count): unlike
// the resident size it does not move with heap fragmentation, so a leak shows.
//   E2E_FRAME_COUNT_FILE  file mapped as two 8-byte words: frames, live heap bytes
//   E2E_FRAME_DELAY_US    microseconds to sleep per frame (default 0)
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

volatile std::uint64_t* counters = nullptr; // frames, live heap bytes
bool counterOpened = false;
long delayMicroseconds = 0;

void OpenCounter() {
    counterOpened = true;
    const char* delay = std::getenv("E2E_FRAME_DELAY_US");
    if (delay != nullptr) {
        delayMicroseconds = std::strtol(delay, nullptr, 10);
    }
    const char* path = std::getenv("E2E_FRAME_COUNT_FILE");
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) {
        return;
    }
    const size_t size = 2 * sizeof(std::uint64_t);
    if (ftruncate(fd, 0) == 0 && ftruncate(fd, size) == 0) {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            counters = static_cast<volatile std::uint64_t*>(mapped);
        }
    }
    close(fd);
}

} // namespace

extern "C" void glClear(GLbitfield mask) {
    typedef void (*ClearFunction)(GLbitfield);
    static ClearFunction realClear = reinterpret_cast<ClearFunction>(dlsym(RTLD_NEXT, "glClear"));
    if (!counterOpened) {
        OpenCounter();
    }
    if (counters != nullptr) {
        const std::uint64_t frames = counters[0] + 1;
        if (frames % 64 == 1) {
            const struct mallinfo2 heap = mallinfo2();
            counters[1] = heap.uordblks + heap.hblkhd;
        }
        counters[0] = frames;
    }
    if (delayMicroseconds > 0) {
        usleep(static_cast<useconds_t>(delayMicroseconds));
    }
    realClear(mask);
}
