// The layer's record and the window table beneath every other file of the
// layer: finding the live window behind a handle, an SDL window or a device
// context, and the steps of the common half that read the record. Nothing
// here calls anything but SDL.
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
