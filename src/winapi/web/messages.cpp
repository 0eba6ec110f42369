// The message queue. The canvas's key events are queued as WM_KEYDOWN/WM_KEYUP
// (or their WM_SYS* forms) as the browser delivers them, in a queue that grows
// as needed; a change of fullscreen, of the window's size or of the canvas's
// place in the page's layout only marks the canvas's size as due (leaving
// fullscreen also ends a display mode).
// PeekMessageA never waits: it fits a due size (a sent WM_SIZE), hands out the
// queued messages, and the quit message once the queue is empty. The window
// and range filters are not looked at: every message of the program is taken.
#include "browser_turn.h"
#include "key_message.h"
#include "keys.h"
#include "layer.h"
#include "wake_lock.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

EM_BOOL TakeKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    const int code = VirtualKeyOf(event->key, event->code);
    HWND__* window = LayerLiveWindow(&layer.window);
    if (code == 0 || window == nullptr) {
        return EM_FALSE;
    }
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const KeyMessage message = KeyMessageOf(code, down, event->altKey != 0, event->repeat != 0);
    LayerPost(window, message.message, message.wParam, message.lParam);
    layer.keyHeld[code] = down;
    return KeyKeptFromBrowser(code) ? EM_TRUE : EM_FALSE;
}

// A key released after the canvas lost the focus is never heard of: each key
// still held is let go when it goes.
EM_BOOL ReleaseHeldKeys(int, const EmscriptenFocusEvent*, void*) {
    HWND__* window = LayerLiveWindow(&layer.window);
    for (int code = 0; code < kLayerKeyCount; ++code) {
        if (layer.keyHeld[code] && window != nullptr) {
            const KeyMessage release = KeyMessageOf(code, false, false, false);
            LayerPost(window, release.message, release.wParam, release.lParam);
        }
        layer.keyHeld[code] = false;
    }
    return EM_FALSE;
}

EM_BOOL NoteFullscreenChange(int, const EmscriptenFullscreenChangeEvent* event, void*) {
    if (!event->isFullscreen) {
        LayerModeLost();
    }
    layer.sizeChangeDue = true;
    return EM_FALSE;
}

// The canvas's displayed size follows the page's layout, which changes
// without a resize of the window (the controls shown or hidden, fullscreen).
EM_JS(void, ObserveCanvasSize, (bool* due, int observe), {
    if (Module.canvasSizeObserver) {
        Module.canvasSizeObserver.disconnect();
        Module.canvasSizeObserver = null;
    }
    if (!observe || typeof ResizeObserver == "undefined") {
        return;
    }
    Module.canvasSizeObserver = new ResizeObserver(function() { HEAP8[due] = 1; });
    Module.canvasSizeObserver.observe(Module.canvas);
});

EM_BOOL NoteResize(int, const EmscriptenUiEvent*, void*) {
    layer.sizeChangeDue = true;
    return EM_FALSE;
}

EM_JS(void, TellPageWindowGone, (), {
    if (Module.page && Module.page.windowGone) {
        Module.page.windowGone();
    }
});

} // namespace

void LayerPost(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam) {
    QueuePost(layer.queue, window, message, wParam, lParam,
              static_cast<DWORD>(emscripten_get_now()));
}

void LayerListen() {
    emscripten_set_keydown_callback(kLayerCanvas, nullptr, EM_FALSE, TakeKey);
    emscripten_set_keyup_callback(kLayerCanvas, nullptr, EM_FALSE, TakeKey);
    emscripten_set_blur_callback(kLayerCanvas, nullptr, EM_FALSE, ReleaseHeldKeys);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                             NoteFullscreenChange);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, NoteResize);
    ObserveCanvasSize(&layer.sizeChangeDue, 1);
}

void LayerStopListening() {
    emscripten_set_keydown_callback(kLayerCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(kLayerCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(kLayerCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                             nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    ObserveCanvasSize(&layer.sizeChangeDue, 0);
}

void LayerPurgeMessages(HWND__* window) {
    QueuePurge(layer.queue, window);
}

void LayerForgetWindow(HWND window) {
    LayerPurgeMessages(window);
    LayerStopListening();
    KeepScreenAwake(false);
    TellPageWindowGone();
    layer.focused = false;
    layer.window.live = false;
}

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeFlags) {
    if (message == nullptr) {
        return FALSE;
    }
    GiveTurnWhenDue();
    LayerCheckContext();
    HWND__* window = LayerLiveWindow(&layer.window);
    if (layer.sizeChangeDue && window != nullptr && window->shown) {
        layer.sizeChangeDue = false;
        LayerFitCanvas(window);
    }
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    return QueueTake(layer.queue, message, remove, static_cast<DWORD>(emscripten_get_now()))
               ? TRUE
               : FALSE;
}

bool LayerMessageWaiting() {
    const HWND__* window = LayerLiveWindow(&layer.window);
    MSG message;
    return (layer.sizeChangeDue && window != nullptr && window->shown) ||
           QueueTake(layer.queue, &message, false, static_cast<DWORD>(emscripten_get_now()));
}
