// Sending a window its messages, over the layer's live window records.
#include "window_send.h"

#include "layer_steps.h"

// Both functions look the record up afresh by handle on each call; a null procedure also yields 0.
LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowCommon* common = LayerWindowCommon(window);
    if (common == nullptr || common->procedure == nullptr) {
        return 0;
    }
    return common->procedure(window, message, wParam, lParam);
}

void ReportWindowSize(HWND window, WPARAM kind, int width, int height) {
    WindowCommon* common = LayerWindowCommon(window);
    if (common == nullptr || (common->reportedWidth == width && common->reportedHeight == height)) {
        return;
    }
    // Stored before sending, so a procedure that reports the same size again during WM_SIZE
    // returns early instead of recursing.
    common->reportedWidth = width;
    common->reportedHeight = height;
    // Width goes in the low word: 640 x 480 gives 0x01E00280.
    SendWindowMessage(window, WM_SIZE, kind, MAKELPARAM(width, height));
}
