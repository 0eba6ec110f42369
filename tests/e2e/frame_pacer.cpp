// Preloaded into the program by the end-to-end tests (LD_PRELOAD). The show has
// no clock and draws as fast as it can; this library counts its frames (every
// frame starts with one glClear) into a file the tests read, and, when asked,
// sleeps a little in each glClear so that the spin and the keys' per-pass steps
// become slow enough to observe in screenshots.
//   E2E_FRAME_COUNT_FILE  file holding the frame count as 8 bytes (mapped)
//   E2E_FRAME_DELAY_US    microseconds to sleep per frame (default 0)
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

volatile std::uint64_t* frameCount = nullptr;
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
    if (ftruncate(fd, sizeof(std::uint64_t)) == 0) {
        void* mapped =
            mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            frameCount = static_cast<volatile std::uint64_t*>(mapped);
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
    if (frameCount != nullptr) {
        *frameCount = *frameCount + 1;
    }
    if (delayMicroseconds > 0) {
        usleep(static_cast<useconds_t>(delayMicroseconds));
    }
    realClear(mask);
}
