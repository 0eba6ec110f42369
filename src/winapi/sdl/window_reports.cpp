// What the SDL layer reports to a window procedure about its window: the
// client size SDL gives it, and whether it is active and minimised, each only
// when it has changed.
#include "layer.h"
#include "window_send.h"

void LayerReportClientSize(HWND__* window) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    ReportWindowSize(window, SIZE_RESTORED, width, height);
}

void LayerReportDueSizes() {
    for (HWND__& window : layer.windows) {
        if (window.live && window.sizeReportDue && !window.minimised) {
            window.sizeReportDue = false;
            window.common.reportedWidth = -1;
            LayerReportClientSize(&window);
        }
    }
}

void LayerReportActivation(HWND__* window, bool active, bool minimised) {
    if (window->active == active && window->minimised == minimised) {
        return;
    }
    window->active = active;
    window->minimised = minimised;
    SendWindowMessage(window, WM_ACTIVATE, MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, minimised),
                      0);
}
