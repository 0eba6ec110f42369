// The layer's state and the one window record behind its handle, with the
// steps of the common half that read the record: beneath every other file of
// the layer.
#include "layer.h"

// Holds the layer's single state object and checks handles against it: one is accepted only if it
// is the address of that record and the window is live. A new size goes from LayerFitCanvas
// through LayerReportSize, which drops repeats, to LayerSend and the window procedure.
LayerState layer;

HWND__* LayerLiveWindow(HWND window) {
    return window == &layer.window && layer.window.live ? &layer.window : nullptr;
}

HDC__* LayerLiveDc(HDC deviceContext) {
    return deviceContext == &layer.window.dc && layer.window.live ? &layer.window.dc : nullptr;
}

WindowCommon* LayerWindowCommon(HWND window) {
    HWND__* record = LayerLiveWindow(window);
    return record != nullptr ? &record->common : nullptr;
}

HDC LayerOwnDc(HWND window) {
    HWND__* record = LayerLiveWindow(window);
    return record != nullptr ? &record->dc : nullptr;
}

MessageQueue& LayerQueue() {
    return layer.queue;
}

WindowClasses& LayerClasses() {
    return layer.classes;
}

// The page needs nothing started before a window class.
bool LayerStart() {
    return true;
}
