// The main loop, the window procedure and the keyboard controls.
#include "main_loop.h"

StoredBool keyDown[256];
StoredBool isActive = kStoredFalse;
StoredBool plusLatch = kStoredFalse;
StoredBool minusLatch = kStoredFalse;
StoredBool spaceLatch = kStoredFalse;
int exitCode = 0;

int WINAPI RunMainLoop(HINSTANCE, HINSTANCE, LPSTR, int) {
    return 0;
} // to be written

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void ApplyControls() {}
