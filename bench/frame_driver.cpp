// Draws N frames of the show with no window: SDL's offscreen video driver gives
// a GL context, the scene is set up as the show sets it up, and DrawScene runs
// N times. Made for counting the instructions of the scene's own code per frame
// under callgrind (bench/callgrind_frames.sh).
//
// Usage: frame_driver fountain|cube FRAMES, run from the folder with the pictures.
#include "frame.h"
#include "scene.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const bool cube = std::strcmp(argv[1], "cube") == 0;
    const int frames = std::atoi(argv[2]);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("driver", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return 1;
    }
    ResizeScene(640, 480);
    InitScene();
    sceneControls.showFountain = cube ? kStoredFalse : kStoredTrue;
    for (int frame = 0; frame < frames; ++frame) {
        DrawScene();
    }
    glFinish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
