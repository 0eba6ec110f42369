// The layer's state, the one window record behind its handle, and the reports
// to the window procedure about the canvas's size: beneath every other file
// of the layer.
#include "layer.h"

#include <emscripten/html5.h>

#include <cstring>

// Holds the layer's single state object and checks handles against it: one is accepted only if it
// is the address of that record and the window is live. A new size goes from LayerFitCanvas
// through LayerReportSize, which drops repeats, to LayerSend and the window procedure.
LayerState layer;

namespace {

bool CanvasIsFullscreen() {
    EmscriptenFullscreenChangeEvent status;
    // The status carries a bare element id while kLayerCanvas is a selector, so its first
    // character is skipped.
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS &&
           status.isFullscreen && std::strcmp(status.id, kLayerCanvas + 1) == 0;
}

} // namespace

HWND__* LayerLiveWindow(HWND window) {
    return window == &layer.window && layer.window.live ? &layer.window : nullptr;
}

HDC__* LayerLiveDc(HDC deviceContext) {
    return deviceContext == &layer.window.dc && layer.window.live ? &layer.window.dc : nullptr;
}

LRESULT LayerSend(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || !window->live || window->procedure == nullptr) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

void LayerReportSize(HWND__* window, int width, int height) {
    if (window->reportedWidth == width && window->reportedHeight == height) {
        return;
    }
    // Stored before the send, so that a procedure asking for the same size again inside WM_SIZE
    // gets no second message.
    window->reportedWidth = width;
    window->reportedHeight = height;
    LayerSend(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void LayerFitCanvas(HWND__* window) {
    int width = window->width;
    int height = window->height;
    if (CanvasIsFullscreen()) {
        double cssWidth = 0.0;
        double cssHeight = 0.0;
        emscripten_get_element_css_size(kLayerCanvas, &cssWidth, &cssHeight);
        // Fractions are cut off, with 1 as the floor: 1279.6 gives 1279, 0.4 gives 1.
        width = cssWidth >= 1.0 ? static_cast<int>(cssWidth) : 1;
        height = cssHeight >= 1.0 ? static_cast<int>(cssHeight) : 1;
    }
    emscripten_set_canvas_element_size(kLayerCanvas, width, height);
    LayerReportSize(window, width, height);
}
