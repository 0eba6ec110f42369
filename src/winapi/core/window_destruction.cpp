// DestroyWindow: the window procedure hears WM_DESTROY, and then the layer
// forgets the window, unless the procedure destroyed it itself meanwhile.
#include "layer_steps.h"
#include "window_send.h"

BOOL DestroyWindow(HWND window) {
    WindowCommon* common = LayerWindowCommon(window);
    if (common == nullptr || common->destroying) {
        return FALSE;
    }
    common->destroying = true;
    SendWindowMessage(window, WM_DESTROY, 0, 0);
    if (LayerWindowCommon(window) != nullptr) {
        LayerForgetWindow(window);
    }
    return TRUE;
}
