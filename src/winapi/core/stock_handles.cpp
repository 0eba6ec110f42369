// The program's module handle and the system's stock icon and cursor: handles
// that point at records which carry nothing, the same on every call.
#include "win_api.h"

struct HINSTANCE__ {
    int unused;
};
struct HICON__ {
    int unused;
};
struct HCURSOR__ {
    int unused;
};

namespace {

HINSTANCE__ programModule;
HICON__ systemIcon;
HCURSOR__ systemCursor;

} // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    return moduleName == nullptr ? &programModule : nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR) {
    return &systemIcon;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
    return &systemCursor;
}
