// Display mode and cursor. A page may take the screen only on a user's
// gesture (the page's "Fullscreen" button), never at the program's asking: a
// display mode is therefore always refused, and the program runs in the
// canvas. The cursor counter hides the cursor over the canvas.
#include "layer.h"

#include <emscripten.h>

namespace {

EM_JS(void, ShowCursorOverCanvas, (int shown),
      { Module.canvas.style.cursor = shown ? "" : "none"; });

} // namespace

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    // The desktop's own mode is the only one there is.
    return mode == nullptr ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

LONG ChangeDisplaySettingsExA(LPCSTR, DEVMODEA* mode, HWND, DWORD flags, void*) {
    // The page has one display (screen_metrics.cpp), whatever its name.
    return ChangeDisplaySettingsA(mode, flags);
}

int ShowCursor(BOOL show) {
    layer.cursorCounter += show ? 1 : -1;
    ShowCursorOverCanvas(layer.cursorCounter >= 0 ? 1 : 0);
    return layer.cursorCounter;
}
