// Display mode and cursor. A page may take the screen only on a user's
// gesture, never at the program's asking: the page's start button asks the
// browser for fullscreen as it starts the program, and a display mode is the
// answer to that request. Granted, the mode is set: the drawing buffer gets
// the mode's size and the page scales it to fill the screen. Refused (or no
// request made), the mode fails and the program runs in the canvas. The
// cursor counter hides the cursor over the canvas; a mode the user ends by
// leaving fullscreen takes its hidden cursor with it.
#include "layer.h"

#include <emscripten.h>

namespace {

EM_JS(void, ShowCursorOverCanvas, (int shown),
      { Module.canvas.style.cursor = shown ? "" : "none"; });

// Resolves to 1 when the page holds the screen for a mode of width x height.
EM_ASYNC_JS(int, PageTakesScreen, (int width, int height), {
    if (!Module.page || !Module.page.takeScreen) {
        return 0;
    }
    return (await Module.page.takeScreen(width, height)) ? 1 : 0;
});

EM_JS(void, PageGivesScreenBack, (), {
    if (Module.page && Module.page.giveScreenBack) {
        Module.page.giveScreenBack();
    }
});

const DWORD kSizeFields = DM_PELSWIDTH | DM_PELSHEIGHT;

} // namespace

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    if (mode == nullptr) {
        // The desktop's own mode: the screen goes back to the browser.
        if (layer.modeSet) {
            layer.modeSet = false;
            layer.sizeChangeDue = true;
            PageGivesScreenBack();
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    if ((mode->dmFields & kSizeFields) != kSizeFields || mode->dmPelsWidth == 0 ||
        mode->dmPelsHeight == 0 || mode->dmPelsWidth > 0x7FFF || mode->dmPelsHeight > 0x7FFF) {
        return DISP_CHANGE_BADMODE;
    }
    const int width = static_cast<int>(mode->dmPelsWidth);
    const int height = static_cast<int>(mode->dmPelsHeight);
    if (PageTakesScreen(width, height) == 0) {
        return DISP_CHANGE_FAILED;
    }
    layer.modeSet = true;
    layer.modeWidth = width;
    layer.modeHeight = height;
    layer.sizeChangeDue = true;
    return DISP_CHANGE_SUCCESSFUL;
}

LONG ChangeDisplaySettingsExA(LPCSTR, DEVMODEA* mode, HWND, DWORD flags, void*) {
    // The page has one display (screen_metrics.cpp), whatever its name.
    return ChangeDisplaySettingsA(mode, flags);
}

void LayerModeLost() {
    if (!layer.modeSet) {
        return;
    }
    layer.modeSet = false; // the screen is the browser's again
    layer.sizeChangeDue = true;
    // The show goes on in the page, where a pointer is the page's own.
    ShowCursorOverCanvas(1);
}

int ShowCursor(BOOL show) {
    layer.cursorCounter += show ? 1 : -1;
    ShowCursorOverCanvas(layer.cursorCounter >= 0 ? 1 : 0);
    return layer.cursorCounter;
}
