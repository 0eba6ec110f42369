// The layer's state, the one window record behind its handle, and the reports
// to the window procedure about the canvas's size: beneath every other file
// of the layer.
#include "layer.h"

#include <emscripten/html5.h>

LayerState layer;

namespace {

// Device pixels for a length in CSS pixels, at least 1.
int DevicePixels(double cssPixels, double ratio) {
    const double pixels = cssPixels * ratio + 0.5;
    return pixels >= 1.0 ? static_cast<int>(pixels) : 1;
}

// Gives the canvas a drawing buffer of this size, unless it has it already:
// each setting of a canvas's size makes the buffer anew (a round trip to the
// browser's GPU process) and clears its picture, even to the size it has.
void SizeCanvas(int width, int height) {
    int bufferWidth = 0;
    int bufferHeight = 0;
    emscripten_get_canvas_element_size(kLayerCanvas, &bufferWidth, &bufferHeight);
    if (bufferWidth != width || bufferHeight != height) {
        emscripten_set_canvas_element_size(kLayerCanvas, width, height);
    }
}

} // namespace

HWND__* LayerLiveWindow(HWND window) {
    return window == &layer.window && layer.window.live ? &layer.window : nullptr;
}

HDC__* LayerLiveDc(HDC deviceContext) {
    return deviceContext == &layer.window.dc && layer.window.live ? &layer.window.dc : nullptr;
}

LRESULT SendWindowMessage(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || !window->live || window->procedure == nullptr) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

void ReportWindowSize(HWND__* window, int width, int height) {
    if (window->common.reportedWidth == width && window->common.reportedHeight == height) {
        return;
    }
    window->common.reportedWidth = width;
    window->common.reportedHeight = height;
    SendWindowMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void LayerFitCanvas(HWND__* window) {
    int width = window->width;
    int height = window->height;
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    if (layer.modeSet) {
        width = layer.modeWidth;
        height = layer.modeHeight;
    } else if (emscripten_get_element_css_size(kLayerCanvas, &cssWidth, &cssHeight) ==
                   EMSCRIPTEN_RESULT_SUCCESS &&
               cssWidth >= 1.0 && cssHeight >= 1.0) {
        // As many buffer pixels as the screen shows: sharp at any pixel ratio.
        const double ratio = emscripten_get_device_pixel_ratio();
        width = DevicePixels(cssWidth, ratio);
        height = DevicePixels(cssHeight, ratio);
    }
    SizeCanvas(width, height);
    ReportWindowSize(window, width, height);
}
