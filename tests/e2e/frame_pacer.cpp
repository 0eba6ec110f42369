// Preloaded into the program by the end-to-end tests (LD_PRELOAD). The show has
// no clock and draws as fast as it can; this library counts its frames (every
// frame starts with one glClear) into a file the tests read, and, when asked,
// sleeps a little in each glClear so that the spin and the keys' per-pass steps
// become slow enough to observe in screenshots. Every 64 frames it also stores
// the bytes the process has allocated and not freed (malloc's own count): unlike
// the resident size it does not move with heap fragmentation, so a leak shows.
// And it watches the cube's two rotations (glRotatef about X, then about Y):
// the angle each one moved by since the cube's last frame is its spin speed.
//   E2E_FRAME_COUNT_FILE  file mapped as four 8-byte words: frames, live heap
//                         bytes, and the last X and Y spin steps in degrees
//                         (doubles)
//   E2E_FRAME_DELAY_US    microseconds to sleep per frame (default 0)
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const int kCounterWords = 4;
volatile std::uint64_t* counters = nullptr; // frames, live heap bytes, spin steps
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
    const size_t size = kCounterWords * sizeof(std::uint64_t);
    if (ftruncate(fd, 0) == 0 && ftruncate(fd, size) == 0) {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            counters = static_cast<volatile std::uint64_t*>(mapped);
        }
    }
    close(fd);
}

// The last angle seen about each axis, and whether there is one yet.
float lastAngle[2] = {0.0f, 0.0f};
bool angleSeen[2] = {false, false};

// Stores how far an angle moved, taken the short way round the circle.
void RecordSpinStep(int axis, float angle) {
    if (angleSeen[axis] && counters != nullptr) {
        const double moved = static_cast<double>(angle) - static_cast<double>(lastAngle[axis]);
        const double step = std::remainder(moved, 360.0);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &step, sizeof bits);
        counters[2 + axis] = bits;
    }
    lastAngle[axis] = angle;
    angleSeen[axis] = true;
}

} // namespace

extern "C" void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    typedef void (*RotateFunction)(GLfloat, GLfloat, GLfloat, GLfloat);
    static RotateFunction realRotate =
        reinterpret_cast<RotateFunction>(dlsym(RTLD_NEXT, "glRotatef"));
    if (!counterOpened) {
        OpenCounter();
    }
    if (x == 1.0f && y == 0.0f && z == 0.0f) {
        RecordSpinStep(0, angle);
    } else if (x == 0.0f && y == 1.0f && z == 0.0f) {
        RecordSpinStep(1, angle);
    }
    realRotate(angle, x, y, z);
}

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
