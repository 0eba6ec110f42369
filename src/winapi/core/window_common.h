// What every layer's window record holds for the common half: the class's
// window procedure, the client size the last WM_SIZE carried and whether it
// is being destroyed. Each layer's
// HWND__ keeps one, and the layer hands it out (LayerWindowCommon).
#pragma once

#include "win_api.h"

struct WindowCommon {
    WNDPROC procedure;
    int reportedWidth; // -1 until a size has been reported
    int reportedHeight;
    bool destroying; // inside DestroyWindow
};
