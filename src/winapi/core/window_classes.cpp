// Registering window classes and finding them by name, as Windows does: the
// name's case does not count, a name is registered once, and the atom of the
// n-th class is 0xC000 + n.
#include "window_classes.h"

#include "layer_steps.h"

#include <cstring>

namespace {

const ATOM kFirstClassAtom = 0xC000;

char FoldedCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameClassName(const char* a, const char* b) {
    for (; *a != 0 && FoldedCase(*a) == FoldedCase(*b); ++a, ++b) {
    }
    return FoldedCase(*a) == FoldedCase(*b);
}

} // namespace

const WindowClass* FindWindowClass(LPCSTR name) {
    if (name == nullptr) {
        return nullptr;
    }
    const WindowClasses& classes = LayerClasses();
    for (int i = 0; i < classes.count; ++i) {
        if (SameClassName(classes.entries[i].name, name)) {
            return &classes.entries[i];
        }
    }
    return nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    WindowClasses& classes = LayerClasses();
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr ||
        std::strlen(windowClass->lpszClassName) >= sizeof classes.entries[0].name ||
        FindWindowClass(windowClass->lpszClassName) != nullptr ||
        classes.count == kMaxWindowClasses) {
        return 0;
    }
    if (!LayerStart()) {
        return 0;
    }
    WindowClass& entry = classes.entries[classes.count];
    std::strcpy(entry.name, windowClass->lpszClassName);
    entry.procedure = windowClass->lpfnWndProc;
    entry.style = windowClass->style;
    return static_cast<ATOM>(kFirstClassAtom + classes.count++);
}
