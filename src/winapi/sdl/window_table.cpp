// The layer's record and the window table beneath every other file of the
// layer: finding the live window behind a handle, and sending a window the
// messages that report what happened to it. The layer's files call down into
// these; nothing here calls back into them, only into the window procedures.
#include "layer.h"

LayerState layer;

HWND__* LayerLiveWindow(HWND window) {
    return LayerLiveRecord(layer.windows, window);
}

HWND__* LayerWindowFromSdl(SDL_Window* sdlWindow) {
    for (HWND__& record : layer.windows) {
        if (record.live && record.sdlWindow == sdlWindow) {
            return &record;
        }
    }
    return nullptr;
}

HDC__* LayerLiveDc(HDC deviceContext) {
    for (HWND__& record : layer.windows) {
        if (&record.dc == deviceContext && record.live) {
            return &record.dc;
        }
    }
    return nullptr;
}

LRESULT LayerSend(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || !window->live || window->procedure == nullptr) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

void LayerReportSize(HWND__* window, WPARAM kind, int width, int height) {
    if (window->reportedWidth == width && window->reportedHeight == height) {
        return;
    }
    window->reportedWidth = width;
    window->reportedHeight = height;
    LayerSend(window, WM_SIZE, kind, MAKELPARAM(width, height));
}

void LayerReportClientSize(HWND__* window) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    LayerReportSize(window, SIZE_RESTORED, width, height);
}

void LayerReportDueSizes() {
    for (HWND__& window : layer.windows) {
        if (window.live && window.sizeReportDue && !window.minimised) {
            window.sizeReportDue = false;
            window.reportedWidth = -1;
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
    LayerSend(window, WM_ACTIVATE, MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, minimised), 0);
}
