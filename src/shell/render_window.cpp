// The render window, its display mode and its OpenGL context.
#include "render_window.h"

HWND windowHandle = nullptr;
HDC deviceContext = nullptr;
HGLRC renderContext = nullptr;
StoredBool isFullscreen = kStoredFalse;

bool CreateRenderWindow(const char*, int, int, int, StoredBool) {
    return false;
} // to be written

void DestroyRenderWindow() {}
