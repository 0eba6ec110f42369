// Handing the messages PeekMessageA took to their windows, and the quit
// message: the same in every layer.
#include "layer_steps.h"
#include "window_send.h"

BOOL TranslateMessage(const MSG*) {
    return FALSE; // no WM_CHAR: nothing reads typed characters
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    return SendWindowMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
    QueuePostQuit(LayerQueue(), exitCode);
}
