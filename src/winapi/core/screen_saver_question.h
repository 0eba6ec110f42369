// The question the system asks a window before it starts the screen saver or
// powers the monitor down, and the default handling's answer to it.
#pragma once

#include "win_api.h"

// Asks the window procedure both questions (SC_SCREENSAVE, then
// SC_MONITORPOWER), and lets the layer allow both only when neither was
// refused: the screen saver and the power-down come together, so refusing
// either keeps both off.
void AskAboutScreenSaver(HWND window);
// The default window procedure got the question: the window did not refuse it.
void NoteScreenSaverQuestionUnrefused();
