// The default window procedure: the system command's close becomes WM_CLOSE,
// Alt+F4 becomes the close command, WM_CLOSE destroys the window, and the
// screen-saver and power-down questions that reach it are allowed.
#include "layer_steps.h"
#include "screen_saver_question.h"
#include "window_send.h"

namespace {

// The system command's own bits; the low four are the system's.
const WPARAM kSystemCommandMask = 0xFFF0;

} // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (LayerWindowCommon(window) == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & kSystemCommandMask) {
        case SC_CLOSE:
            SendWindowMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            NoteScreenSaverQuestionUnrefused();
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN) != 0) {
            SendWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}
