// The smallest loop that draws what the show draws: an SDL GL window at
// 640 x 480 fullscreen and, per frame, exactly the scene's GL calls followed by
// a present. No message handling, no controls. The bench sets its frame rate
// beside the real program's.
//
// Usage: reference_loop MODE, run from the folder that holds the pictures.
//   fountain  banner + fountain, as the show starts
//   poll-fountain  the same plus one SDL_PollEvent per frame, to price the
//             event check that the show's message loop makes on every pass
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

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t ending = 0;

void EndOnSignal(int) {
    ending = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const char* mode = argv[1];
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
