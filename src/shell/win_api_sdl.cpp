// The window-system layer over SDL2.
#include "win_api.h"

#include <SDL.h>

HMODULE GetModuleHandleA(LPCSTR) {
    return nullptr;
} // to be written
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
