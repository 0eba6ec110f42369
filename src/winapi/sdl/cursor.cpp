// The cursor: shown while the ShowCursor counter is at least 0. The counter is
// kept before SDL's video starts and applied once it has.
#include "layer.h"

void LayerApplyCursor() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_ShowCursor(layer.display.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
}

int ShowCursor(BOOL show) {
    layer.display.cursorCounter += show ? 1 : -1;
    LayerApplyCursor();
    return layer.display.cursorCounter;
}
