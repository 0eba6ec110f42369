// Preloaded into the program by the end-to-end tests (LD_PRELOAD). The show has
// no clock and draws as fast as it can, so the tests follow what it does, not
// the time: this library counts its frames (every frame starts with one
// glClear) and its idle passes (every pass that goes on ends with one buffer
// swap, also while nothing is drawn) into a file the tests read. Every 64
// frames it also stores the bytes the process has allocated and not freed
// (malloc's own count): unlike the resident size it does not move with heap
// fragmentation, so a leak shows. When asked, it appends each such sample to a
// log, so that a test sees the whole history however seldom it looks, and it
// sleeps a little in each glClear so that the spin and the keys' per-pass steps
// become slow enough to observe in screenshots. And it watches the cube's two
// rotations (glRotatef about X, then about Y): the angle each one moved by
// since the cube's last frame is its spin speed. And the width of the last quad
// drawn (its second corner's x less its first's): in the fountain, that of a
// particle, twice the particles' half size.
//   E2E_FRAME_COUNT_FILE  file mapped as six 8-byte words: frames, live heap
//                         bytes at the last sample, the last X and Y spin steps
//                         in degrees (doubles), idle passes, the last quad's
//                         width (a double)
//   E2E_HEAP_LOG_FILE     file that gets one record (frame, live heap bytes) of
//                         two 8-byte words per sample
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

constexpr int kFrameWord = 0;
constexpr int kHeapWord = 1;
constexpr int kSpinWord = 2; // and 3: about X, about Y
constexpr int kPassWord = 4;
constexpr int kQuadWidthWord = 5;
constexpr int kWordCount = 6;
constexpr std::uint64_t kFramesPerHeapSample = 64;

struct FrameCounter {
    bool opened;
    volatile std::uint64_t* counters; // kWordCount words, or null
    int heapLog;                      // file descriptor, or -1
    long delayMicroseconds;
    float lastAngle[2]; // the last angle seen about each axis
    bool angleSeen[2];  // whether there is one yet
    int vertexIndex;    // of the vertex to come since the last glBegin
    float firstX;       // x of that glBegin's first vertex
};

FrameCounter counter = {false, nullptr, -1, 0, {0.0f, 0.0f}, {false, false}, 0, 0.0f};

void OpenCounter() {
    counter.opened = true;
    const char* delay = std::getenv("E2E_FRAME_DELAY_US");
    if (delay != nullptr) {
        counter.delayMicroseconds = std::strtol(delay, nullptr, 10);
    }
    const char* logPath = std::getenv("E2E_HEAP_LOG_FILE");
    if (logPath != nullptr) {
        counter.heapLog = open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    }
    const char* path = std::getenv("E2E_FRAME_COUNT_FILE");
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) {
        return;
    }
    const size_t size = kWordCount * sizeof(std::uint64_t);
    if (ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0) {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            counter.counters = static_cast<volatile std::uint64_t*>(mapped);
        }
    }
    close(fd);
}

// The live heap bytes now, stored and, with a log, appended. write() takes no
// heap memory, so the sample does not disturb what it measures.
void SampleHeap(std::uint64_t frame) {
    const struct mallinfo2 heap = mallinfo2();
    const std::uint64_t bytes = heap.uordblks + heap.hblkhd;
    counter.counters[kHeapWord] = bytes;
    if (counter.heapLog >= 0) {
        const std::uint64_t record[2] = {frame, bytes};
        if (write(counter.heapLog, record, sizeof record) != sizeof record) {
            close(counter.heapLog);
            counter.heapLog = -1;
        }
    }
}

void StoreDouble(int word, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    counter.counters[word] = bits;
}

// Stores how far an angle moved, taken the short way round the circle.
void RecordSpinStep(int axis, float angle) {
    if (counter.angleSeen[axis] && counter.counters != nullptr) {
        const double moved =
            static_cast<double>(angle) - static_cast<double>(counter.lastAngle[axis]);
        StoreDouble(kSpinWord + axis, std::remainder(moved, 360.0));
    }
    counter.lastAngle[axis] = angle;
    counter.angleSeen[axis] = true;
}

} // namespace

extern "C" void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    typedef void (*RotateFunction)(GLfloat, GLfloat, GLfloat, GLfloat);
    static RotateFunction realRotate =
        reinterpret_cast<RotateFunction>(dlsym(RTLD_NEXT, "glRotatef"));
    if (!counter.opened) {
        OpenCounter();
    }
    if (x == 1.0f && y == 0.0f && z == 0.0f) {
        RecordSpinStep(0, angle);
    } else if (x == 0.0f && y == 1.0f && z == 0.0f) {
        RecordSpinStep(1, angle);
    }
    realRotate(angle, x, y, z);
}

extern "C" void glBegin(GLenum mode) {
    typedef void (*BeginFunction)(GLenum);
    static BeginFunction realBegin = reinterpret_cast<BeginFunction>(dlsym(RTLD_NEXT, "glBegin"));
    counter.vertexIndex = 0;
    realBegin(mode);
}

extern "C" void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    typedef void (*VertexFunction)(GLfloat, GLfloat, GLfloat);
    static VertexFunction realVertex =
        reinterpret_cast<VertexFunction>(dlsym(RTLD_NEXT, "glVertex3f"));
    if (counter.vertexIndex == 0) {
        counter.firstX = x;
    } else if (counter.vertexIndex == 1 && counter.counters != nullptr) {
        StoreDouble(kQuadWidthWord, static_cast<double>(x) - static_cast<double>(counter.firstX));
    }
    ++counter.vertexIndex;
    realVertex(x, y, z);
}

extern "C" void glClear(GLbitfield mask) {
    typedef void (*ClearFunction)(GLbitfield);
    static ClearFunction realClear = reinterpret_cast<ClearFunction>(dlsym(RTLD_NEXT, "glClear"));
    if (!counter.opened) {
        OpenCounter();
    }
    if (counter.counters != nullptr) {
        const std::uint64_t frame = counter.counters[kFrameWord] + 1;
        if (frame % kFramesPerHeapSample == 1) {
            SampleHeap(frame);
        }
        counter.counters[kFrameWord] = frame;
    }
    if (counter.delayMicroseconds > 0) {
        usleep(static_cast<useconds_t>(counter.delayMicroseconds));
    }
    realClear(mask);
}

// The layer presents every idle pass with this call. The count goes up before
// the swap: once it has risen twice after a key went down, the pass that took
// the key's message has begun, and after a third its controls have seen it.
extern "C" void SDL_GL_SwapWindow(void* window) {
    typedef void (*SwapFunction)(void*);
    static SwapFunction realSwap =
        reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (!counter.opened) {
        OpenCounter();
    }
    if (counter.counters != nullptr) {
        counter.counters[kPassWord] = counter.counters[kPassWord] + 1;
    }
    realSwap(window);
}
