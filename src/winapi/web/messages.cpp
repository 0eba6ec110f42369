// The message queue. The canvas's key events are queued as WM_KEYDOWN/WM_KEYUP
// (or their WM_SYS* forms) as the browser delivers them, in a queue that grows
// as needed; a change of fullscreen only marks the canvas's size as due.
// PeekMessageA never waits: it fits a due size (a sent WM_SIZE), hands out the
// queued messages, and the quit message once the queue is empty. The window
// and range filters are not looked at: every message of the program is taken.
#include "browser_turn.h"
#include "keys.h"
#include "layer.h"

#include <emscripten/html5.h>

#include <climits>
#include <cstdlib>

namespace {

const int kFirstQueueCapacity = 512;

MSG& QueuedAt(const MessageQueue& queue, int index) {
    return queue.messages[(queue.head + index) % queue.capacity];
}

// Doubles the queue's room, keeping the messages in order; false when there
// is no memory for it.
bool GrowQueue(MessageQueue& queue) {
    if (queue.capacity > INT_MAX / 2) {
        return false;
    }
    const int capacity = queue.capacity == 0 ? kFirstQueueCapacity : 2 * queue.capacity;
    MSG* messages = static_cast<MSG*>(std::malloc(sizeof(MSG) * static_cast<size_t>(capacity)));
    if (messages == nullptr) {
        return false;
    }
    for (int i = 0; i < queue.count; ++i) {
        messages[i] = QueuedAt(queue, i);
    }
    std::free(queue.messages);
    queue.messages = messages;
    queue.capacity = capacity;
    queue.head = 0;
    return true;
}

EM_BOOL TakeKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    const int code = VirtualKeyOf(event->key, event->code);
    HWND__* window = LayerLiveWindow(&layer.window);
    if (code == 0 || window == nullptr) {
        return EM_FALSE;
    }
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const bool altHeld = event->altKey != 0;
    // Keys pressed with Alt held, Alt itself and F10 are system keys.
    const bool system = altHeld || code == VK_MENU || code == VK_F10;
    // lParam: repeat count 1 in the low word; in the high word the key flags:
    // Alt held, the previous state (down, for a repeat and for a release) and
    // the transition (release).
    const WORD repeatCount = 1;
    WORD keyFlags = 0;
    if (altHeld) {
        keyFlags |= KF_ALTDOWN;
    }
    if (!down || event->repeat != 0) {
        keyFlags |= KF_REPEAT;
    }
    if (!down) {
        keyFlags |= KF_UP;
    }
    const UINT message =
        system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    LayerPost(window, message, static_cast<WPARAM>(code), MAKELPARAM(repeatCount, keyFlags));
    layer.keyHeld[code] = down;
    return KeyKeptFromBrowser(code) ? EM_TRUE : EM_FALSE;
}

// A key released after the canvas lost the focus is never heard of: each key
// still held is let go when it goes.
EM_BOOL ReleaseHeldKeys(int, const EmscriptenFocusEvent*, void*) {
    HWND__* window = LayerLiveWindow(&layer.window);
    for (int code = 0; code < kLayerKeyCount; ++code) {
        if (layer.keyHeld[code] && window != nullptr) {
            LayerPost(window, WM_KEYUP, static_cast<WPARAM>(code),
                      MAKELPARAM(1, KF_REPEAT | KF_UP));
        }
        layer.keyHeld[code] = false;
    }
    return EM_FALSE;
}

EM_BOOL NoteFullscreenChange(int, const EmscriptenFullscreenChangeEvent*, void*) {
    layer.sizeChangeDue = true;
    return EM_FALSE;
}

EM_BOOL NoteResize(int, const EmscriptenUiEvent*, void*) {
    layer.sizeChangeDue = true;
    return EM_FALSE;
}

} // namespace

void LayerPost(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageQueue& queue = layer.queue;
    if (queue.count == queue.capacity && !GrowQueue(queue)) {
        return; // out of memory: nothing can hold it
    }
    MSG& slot = QueuedAt(queue, queue.count);
    slot = MSG{};
    slot.hwnd = window;
    slot.message = message;
    slot.wParam = wParam;
    slot.lParam = lParam;
    slot.time = static_cast<DWORD>(emscripten_get_now());
    ++queue.count;
}

void LayerListen() {
    emscripten_set_keydown_callback(kLayerCanvas, nullptr, EM_FALSE, TakeKey);
    emscripten_set_keyup_callback(kLayerCanvas, nullptr, EM_FALSE, TakeKey);
    emscripten_set_blur_callback(kLayerCanvas, nullptr, EM_FALSE, ReleaseHeldKeys);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                             NoteFullscreenChange);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, NoteResize);
}

void LayerStopListening() {
    emscripten_set_keydown_callback(kLayerCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(kLayerCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(kLayerCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                             nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

void LayerPurgeMessages(HWND__* window) {
    MessageQueue& queue = layer.queue;
    int kept = 0;
    for (int i = 0; i < queue.count; ++i) {
        const MSG message = QueuedAt(queue, i);
        if (message.hwnd != window) {
            QueuedAt(queue, kept) = message;
            ++kept;
        }
    }
    queue.count = kept;
}

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeFlags) {
    if (message == nullptr) {
        return FALSE;
    }
    GiveTurnWhenDue();
    HWND__* window = LayerLiveWindow(&layer.window);
    if (layer.sizeChangeDue && window != nullptr && window->shown) {
        layer.sizeChangeDue = false;
        LayerFitCanvas(window);
    }
    MessageQueue& queue = layer.queue;
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    if (queue.count > 0) {
        *message = QueuedAt(queue, 0);
        if (remove) {
            queue.head = (queue.head + 1) % queue.capacity;
            --queue.count;
        }
        return TRUE;
    }
    if (queue.quitPosted) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(queue.quitCode);
        message->time = static_cast<DWORD>(emscripten_get_now());
        if (remove) {
            queue.quitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE; // no WM_CHAR: nothing reads typed characters
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    HWND__* window = LayerLiveWindow(message->hwnd);
    return window ? LayerSend(window, message->message, message->wParam, message->lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    layer.queue.quitPosted = true;
    layer.queue.quitCode = exitCode;
}
