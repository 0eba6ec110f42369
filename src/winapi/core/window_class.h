// The record of a window class RegisterClassA accepted, and how many a layer
// keeps.
#pragma once

#include "win_api.h"

const int kLayerMaxClasses = 4;

struct WindowClass {
    char name[64];
    WNDPROC procedure;
    UINT style;
};
