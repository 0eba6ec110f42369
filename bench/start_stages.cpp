// A timestamp shim for the start-up bench, loaded with LD_PRELOAD. It stands
// between a program and the SDL, GL and C library calls that mark the stages of
// a start, forwards each call unchanged and notes CLOCK_MONOTONIC when a stage
// ends. At the first return of SDL_GL_SwapWindow it writes the stamps, one
// "stage nanoseconds" line each, to the file named by TEMBROLIS_STAGE_LOG.
//
// Stages and where each one ends:
//   main          entering main (process loaded, libraries linked)
//   sdl-init      return of the first SDL_Init or SDL_InitSubSystem
//   window        return of the latest SDL_CreateWindow before the first show
//   context       return of the first SDL_GL_CreateContext
//   show          return of the first SDL_ShowWindow
//   pictures      entering the first glGenTextures (every picture read by then)
//   textures      return of the latest glTexImage2D before the first present
//   first-frame   entering the first SDL_GL_SwapWindow (the frame's GL calls made)
//   first-present return of the first SDL_GL_SwapWindow
// A stage that a program never reaches is left out.
//
// Beside the stages it sums the time spent inside a few calls that only some
// programs make (the layer's own X connection, the cursor, display-mode
// queries, making the context current again, ...) up to the first present,
// one "call:NAME count nanoseconds" line each, so that a stage that takes
// longer in one program than in its peers can be taken apart.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

enum Stage {
    kMain,
    kSdlInit,
    kWindow,
    kContext,
    kShow,
    kPictures,
    kTextures,
    kFirstFrame,
    kFirstPresent,
    kStageCount
};

const char* const kStageNames[kStageCount] = {"main",     "sdl-init",    "window",
                                              "context",  "show",        "pictures",
                                              "textures", "first-frame", "first-present"};

std::int64_t stamps[kStageCount]; // 0 while a stage has not ended
bool written = false;

// The calls timed until the first present.
enum Call {
    kXOpenDisplay,
    kShowCursor,
    kModeQueries,
    kSetWindowDisplayMode,
    kMakeCurrent,
    kSwapInterval,
    kEvents,
    kWindowManagerInfo,
    kFocus,
    kScreenSaver,
    kBordersSize,
    kFork,
    kGuardianAnswer,
    kCallCount
};

const char* const kCallNames[kCallCount] = {"XOpenDisplay",
                                            "SDL_ShowCursor",
                                            "display-mode-queries",
                                            "SDL_SetWindowDisplayMode",
                                            "SDL_GL_MakeCurrent",
                                            "SDL_GL_SetSwapInterval",
                                            "events",
                                            "SDL_GetWindowWMInfo",
                                            "raise-and-focus",
                                            "screen-saver",
                                            "SDL_GetWindowBordersSize",
                                            "fork",
                                            "guardian-switch"};

struct CallTime {
    int count;
    std::int64_t ns;
};
CallTime callTimes[kCallCount];

// The display-mode guardian's switch, as the show waits for it: from making
// the socket pair it talks over to the first answer received on it (the show
// makes no other socket pair and receives nothing else with recv).
std::int64_t socketPairMadeNs = 0;

std::int64_t NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void MarkFirst(Stage stage) {
    if (stamps[stage] == 0) {
        stamps[stage] = NowNs();
    }
}

// For stages that end at the latest of several calls, up to a later stage.
void MarkLatestBefore(Stage stage, Stage before) {
    if (stamps[before] == 0) {
        stamps[stage] = NowNs();
    }
}

void WriteStamps() {
    written = true;
    const char* path = std::getenv("TEMBROLIS_STAGE_LOG");
    if (path == nullptr) {
        return;
    }
    std::FILE* log = std::fopen(path, "w");
    if (log == nullptr) {
        return;
    }
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (stamps[stage] != 0) {
            std::fprintf(log, "%s %lld\n", kStageNames[stage],
                         static_cast<long long>(stamps[stage]));
        }
    }
    for (int call = 0; call < kCallCount; ++call) {
        if (callTimes[call].count != 0) {
            std::fprintf(log, "call:%s %d %lld\n", kCallNames[call], callTimes[call].count,
                         static_cast<long long>(callTimes[call].ns));
        }
    }
    std::fclose(log);
}

// The next definition of `name` after this library: the one the program would
// have called.
template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Times one call of `next` (counted under `call` until the first present) and
// returns what it returned.
template <typename Function, typename... Arguments>
auto Timed(Call call, Function next, Arguments... arguments) {
    const std::int64_t start = NowNs();
    auto result = next(arguments...);
    if (!written) {
        callTimes[call].count += 1;
        callTimes[call].ns += NowNs() - start;
    }
    return result;
}

// The same for a call that returns nothing.
template <typename Function, typename... Arguments>
void TimedVoid(Call call, Function next, Arguments... arguments) {
    const std::int64_t start = NowNs();
    next(arguments...);
    if (!written) {
        callTimes[call].count += 1;
        callTimes[call].ns += NowNs() - start;
    }
}

typedef int (*MainFunction)(int, char**, char**);
MainFunction realMain = nullptr;

int MarkedMain(int argc, char** argv, char** environment) {
    MarkFirst(kMain);
    return realMain(argc, argv, environment);
}

} // namespace

extern "C" {

// glibc's entry into main: the shim puts itself between it and main.
__attribute__((visibility("default"))) int __libc_start_main(MainFunction main, int argc,
                                                             char** argv, void (*init)(),
                                                             void (*fini)(), void (*runtimeFini)(),
                                                             void* stackEnd) {
    typedef int (*StartFunction)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(),
                                 void*);
    realMain = main;
    return Next<StartFunction>("__libc_start_main")(MarkedMain, argc, argv, init, fini, runtimeFini,
                                                    stackEnd);
}

__attribute__((visibility("default"))) int SDL_Init(Uint32 flags) {
    const int result = Next<int (*)(Uint32)>("SDL_Init")(flags);
    MarkFirst(kSdlInit);
    return result;
}

__attribute__((visibility("default"))) int SDL_InitSubSystem(Uint32 flags) {
    const int result = Next<int (*)(Uint32)>("SDL_InitSubSystem")(flags);
    MarkFirst(kSdlInit);
    return result;
}

__attribute__((visibility("default"))) SDL_Window* SDL_CreateWindow(const char* title, int x, int y,
                                                                    int w, int h, Uint32 flags) {
    typedef SDL_Window* (*CreateFunction)(const char*, int, int, int, int, Uint32);
    SDL_Window* window = Next<CreateFunction>("SDL_CreateWindow")(title, x, y, w, h, flags);
    MarkLatestBefore(kWindow, kShow);
    return window;
}

__attribute__((visibility("default"))) SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
    SDL_GLContext context = Next<SDL_GLContext (*)(SDL_Window*)>("SDL_GL_CreateContext")(window);
    MarkFirst(kContext);
    return context;
}

__attribute__((visibility("default"))) void SDL_ShowWindow(SDL_Window* window) {
    Next<void (*)(SDL_Window*)>("SDL_ShowWindow")(window);
    MarkFirst(kShow);
}

__attribute__((visibility("default"))) void glGenTextures(GLsizei count, GLuint* names) {
    MarkFirst(kPictures);
    Next<void (*)(GLsizei, GLuint*)>("glGenTextures")(count, names);
}

__attribute__((visibility("default"))) void
glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
             GLint border, GLenum format, GLenum type, const void* pixels) {
    typedef void (*TexImageFunction)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                     const void*);
    Next<TexImageFunction>("glTexImage2D")(target, level, internalFormat, width, height, border,
                                           format, type, pixels);
    MarkLatestBefore(kTextures, kFirstFrame);
}

__attribute__((visibility("default"))) void SDL_GL_SwapWindow(SDL_Window* window) {
    MarkFirst(kFirstFrame);
    Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow")(window);
    MarkFirst(kFirstPresent);
    if (!written) {
        WriteStamps();
    }
}

__attribute__((visibility("default"))) Display* XOpenDisplay(const char* name) {
    static const auto next = Next<Display* (*)(const char*)>("XOpenDisplay");
    return Timed(kXOpenDisplay, next, name);
}

__attribute__((visibility("default"))) int SDL_ShowCursor(int toggle) {
    static const auto next = Next<int (*)(int)>("SDL_ShowCursor");
    return Timed(kShowCursor, next, toggle);
}

__attribute__((visibility("default"))) int SDL_GetNumDisplayModes(int display) {
    static const auto next = Next<int (*)(int)>("SDL_GetNumDisplayModes");
    return Timed(kModeQueries, next, display);
}

__attribute__((visibility("default"))) int SDL_GetDisplayMode(int display, int index,
                                                              SDL_DisplayMode* mode) {
    static const auto next = Next<int (*)(int, int, SDL_DisplayMode*)>("SDL_GetDisplayMode");
    return Timed(kModeQueries, next, display, index, mode);
}

__attribute__((visibility("default"))) int SDL_GetDesktopDisplayMode(int display,
                                                                     SDL_DisplayMode* mode) {
    static const auto next = Next<int (*)(int, SDL_DisplayMode*)>("SDL_GetDesktopDisplayMode");
    return Timed(kModeQueries, next, display, mode);
}

__attribute__((visibility("default"))) int SDL_GetCurrentDisplayMode(int display,
                                                                     SDL_DisplayMode* mode) {
    static const auto next = Next<int (*)(int, SDL_DisplayMode*)>("SDL_GetCurrentDisplayMode");
    return Timed(kModeQueries, next, display, mode);
}

__attribute__((visibility("default"))) int SDL_SetWindowDisplayMode(SDL_Window* window,
                                                                    const SDL_DisplayMode* mode) {
    static const auto next =
        Next<int (*)(SDL_Window*, const SDL_DisplayMode*)>("SDL_SetWindowDisplayMode");
    return Timed(kSetWindowDisplayMode, next, window, mode);
}

__attribute__((visibility("default"))) int SDL_GL_MakeCurrent(SDL_Window* window,
                                                              SDL_GLContext context) {
    static const auto next = Next<int (*)(SDL_Window*, SDL_GLContext)>("SDL_GL_MakeCurrent");
    return Timed(kMakeCurrent, next, window, context);
}

__attribute__((visibility("default"))) int SDL_GL_SetSwapInterval(int interval) {
    static const auto next = Next<int (*)(int)>("SDL_GL_SetSwapInterval");
    return Timed(kSwapInterval, next, interval);
}

__attribute__((visibility("default"))) int SDL_PollEvent(SDL_Event* event) {
    static const auto next = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
    return Timed(kEvents, next, event);
}

__attribute__((visibility("default"))) void SDL_PumpEvents() {
    static const auto next = Next<void (*)()>("SDL_PumpEvents");
    TimedVoid(kEvents, next);
}

__attribute__((visibility("default"))) SDL_bool SDL_GetWindowWMInfo(SDL_Window* window,
                                                                    SDL_SysWMinfo* info) {
    static const auto next = Next<SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*)>("SDL_GetWindowWMInfo");
    return Timed(kWindowManagerInfo, next, window, info);
}

__attribute__((visibility("default"))) void SDL_RaiseWindow(SDL_Window* window) {
    static const auto next = Next<void (*)(SDL_Window*)>("SDL_RaiseWindow");
    TimedVoid(kFocus, next, window);
}

__attribute__((visibility("default"))) int SDL_SetWindowInputFocus(SDL_Window* window) {
    static const auto next = Next<int (*)(SDL_Window*)>("SDL_SetWindowInputFocus");
    return Timed(kFocus, next, window);
}

__attribute__((visibility("default"))) void SDL_DisableScreenSaver() {
    static const auto next = Next<void (*)()>("SDL_DisableScreenSaver");
    TimedVoid(kScreenSaver, next);
}

__attribute__((visibility("default"))) void SDL_EnableScreenSaver() {
    static const auto next = Next<void (*)()>("SDL_EnableScreenSaver");
    TimedVoid(kScreenSaver, next);
}

__attribute__((visibility("default"))) int
SDL_GetWindowBordersSize(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
    static const auto next =
        Next<int (*)(SDL_Window*, int*, int*, int*, int*)>("SDL_GetWindowBordersSize");
    return Timed(kBordersSize, next, window, top, left, bottom, right);
}

// The parent's side only: the time until fork returns there.
__attribute__((visibility("default"))) pid_t fork() {
    static const auto next = Next<pid_t (*)()>("fork");
    return Timed(kFork, next);
}

__attribute__((visibility("default"))) int socketpair(int domain, int type, int protocol,
                                                      int ends[2]) {
    static const auto next = Next<int (*)(int, int, int, int*)>("socketpair");
    if (!written) {
        socketPairMadeNs = NowNs();
    }
    return next(domain, type, protocol, ends);
}

__attribute__((visibility("default"))) ssize_t recv(int socket, void* buffer, size_t length,
                                                    int flags) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, int)>("recv");
    const ssize_t result = next(socket, buffer, length, flags);
    if (!written && socketPairMadeNs != 0) {
        callTimes[kGuardianAnswer].count += 1;
        callTimes[kGuardianAnswer].ns += NowNs() - socketPairMadeNs;
        socketPairMadeNs = 0;
    }
    return result;
}

} // extern "C"
