// The smallest loop that draws what the show draws: an SDL GL window at
// 640 x 480 fullscreen and, per frame, exactly the scene's GL calls followed by
// a present. No message handling, no controls. The bench sets its frame rate
// beside the real program's.
//
// Usage: reference_loop MODE [RATE], run from the folder that holds the pictures.
//   fountain  banner + fountain, as the show starts
//   poll-fountain  the same plus one SDL_PollEvent per frame, to price the
//             event check that the show's message loop makes on every pass
//   paced-fountain  poll-fountain paced to RATE frames a second in the order
//             of the show's --fps, with nothing of its shell or layer: each
//             frame drawn and handed over to render, one
//             clock_nanosleep(TIMER_ABSTIME) to its tick (tick k due k / RATE s
//             after the start), then its present; the yardstick for what
//             pacing costs the same drawing here, in CPU time and spread
//   cube      banner + cube, as after one press of Space
//   clear     glClear + present only
//   first     present one cleared frame, then wait to be ended (start-up time)
//   first-window  the same in a shown 640 x 480 window instead of fullscreen:
//             the start-up peer doing the show's work without SDL's fullscreen wait
//   scene-window  the show's first frame in a shown 640 x 480 window, then wait:
//             the start-up peer with the scene but without the shell and layer
#include "frame.h"
#include "scene.h"

#include <GL/gl.h>
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile std::sig_atomic_t ending = 0;

void EndOnSignal(int) {
    ending = 1;
}

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t Now() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// Sleeps until `due` (CLOCK_MONOTONIC nanoseconds); a signal ends the wait.
void SleepUntil(std::int64_t due) {
    timespec until = {};
    until.tv_sec = static_cast<time_t>(due / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(due % kNanosecondsPerSecond);
    while (!ending && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        return 2;
    }
    const char* mode = argv[1];
    const bool paced = std::strcmp(mode, "paced-fountain") == 0;
    const int rate = argc == 3 ? std::atoi(argv[2]) : 0;
    if (paced != (rate > 0)) {
        return 2;
    }
    const bool sceneOnce = std::strcmp(mode, "scene-window") == 0;
    const bool windowed = sceneOnce || std::strcmp(mode, "first-window") == 0;
    const bool firstOnly = windowed || std::strcmp(mode, "first") == 0;
    const bool clearOnly = !sceneOnce && (firstOnly || std::strcmp(mode, "clear") == 0);
    // Our own handlers from the start: SDL's would turn a signal into an event
    // that this loop never reads.
    std::signal(SIGTERM, EndOnSignal);
    std::signal(SIGINT, EndOnSignal);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    // What the show's window layer asks for: 16 colour bits (5-6-5), no alpha,
    // 16 depth bits, no stencil, double buffered, compatibility profile.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window =
        SDL_CreateWindow("reference", 0, 0, 640, 480,
                         SDL_WINDOW_OPENGL | (windowed ? SDL_WINDOW_SHOWN : SDL_WINDOW_FULLSCREEN));
    if (window == nullptr) {
        std::fprintf(stderr, "reference_loop: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        std::fprintf(stderr, "reference_loop: no GL context: %s\n", SDL_GetError());
        return 1;
    }
    if (!clearOnly) {
        ResizeScene(640, 480);
        InitScene();
        sceneControls.showFountain = std::strcmp(mode, "cube") == 0 ? kStoredFalse : kStoredTrue;
    }
    if (firstOnly) {
        if (sceneOnce) {
            DrawScene();
        } else {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        SDL_GL_SwapWindow(window);
        while (!ending) {
            SDL_Delay(10);
        }
    } else if (clearOnly) {
        while (!ending) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SDL_GL_SwapWindow(window);
        }
    } else if (paced) {
        const std::int64_t start = Now();
        for (std::int64_t tick = 0; !ending; ++tick) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            DrawScene();
            SubmitFrame();
            SleepUntil(start + tick * kNanosecondsPerSecond / rate);
            SDL_GL_SwapWindow(window);
        }
    } else if (std::strcmp(mode, "poll-fountain") == 0) {
        while (!ending) {
            SDL_Event event;
            if (SDL_PollEvent(&event)) {
                continue; // like the show: a pass with a message draws nothing
            }
            DrawScene();
            SDL_GL_SwapWindow(window);
        }
    } else {
        while (!ending) {
            DrawScene();
            SDL_GL_SwapWindow(window);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
