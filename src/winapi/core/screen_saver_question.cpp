// Asking the window procedure about the screen saver and the monitor's
// power-down: a question that reaches the default window procedure was not
// refused.
#include "screen_saver_question.h"

#include "layer_steps.h"
#include "window_send.h"

namespace {

// SC_MONITORPOWER's lParam when the display is about to be switched off.
const LPARAM kMonitorOff = 2;

struct ScreenSaverQuestion {
    bool unrefused; // the question being asked reached the default handling
};
ScreenSaverQuestion question = {};

// Sends one of the two questions; true when nobody refused it.
bool Unrefused(HWND window, WPARAM command, LPARAM lParam) {
    question.unrefused = false;
    SendWindowMessage(window, WM_SYSCOMMAND, command, lParam);
    const bool unrefused = question.unrefused;
    question.unrefused = false;
    return unrefused;
}

} // namespace

void AskAboutScreenSaver(HWND window) {
    const bool saverAllowed = Unrefused(window, SC_SCREENSAVE, 0);
    // A window the first question destroyed is not asked again.
    const bool powerDownAllowed =
        LayerWindowCommon(window) != nullptr && Unrefused(window, SC_MONITORPOWER, kMonitorOff);
    LayerAllowScreenSaver(saverAllowed && powerDownAllowed);
}

void NoteScreenSaverQuestionUnrefused() {
    question.unrefused = true;
}
