// A window's device context: the class is CS_OWNDC, so it is the window's
// own for its life, and releasing it only checks that it is that window's.
#include "layer_steps.h"

HDC GetDC(HWND window) {
    return LayerOwnDc(window);
}

int ReleaseDC(HWND window, HDC deviceContext) {
    return deviceContext != nullptr && LayerOwnDc(window) == deviceContext ? 1 : 0;
}
