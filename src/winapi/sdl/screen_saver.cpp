// Whether the screen saver may start: SDL suspends the saver and the X
// server's power-down together.
#include "layer.h"

void LayerAllowScreenSaver(bool allowed) {
    if (allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}
