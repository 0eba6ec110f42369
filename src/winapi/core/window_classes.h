// The window classes RegisterClassA accepted, kept in the layer's record, and
// finding one by name. Class names compare as Windows compares them: without
// regard to case ("OpenGl" and "OPENGL" are one class).
#pragma once

#include "win_api.h"

const int kMaxWindowClasses = 4;
const int kWindowClassNameSize = 64; // the longest name is one less

struct WindowClass {
    char name[kWindowClassNameSize];
    WNDPROC procedure;
    UINT style;
};

struct WindowClasses {
    WindowClass entries[kMaxWindowClasses];
    int count;
};

// The registered class of that name, or null (a null name included).
const WindowClass* FindWindowClass(LPCSTR name);
