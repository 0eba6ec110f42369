// The canvas's drawing buffer, fitted to the size it should have now, and the
// WM_SIZE that reports it.
#include "layer.h"
#include "window_send.h"

#include <emscripten/html5.h>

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
    ReportWindowSize(window, SIZE_RESTORED, width, height);
}
