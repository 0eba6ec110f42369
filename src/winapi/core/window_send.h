// Sending a window its messages: the window procedure called directly, as
// Windows does for a sent message, and the size report that goes out only
// when the size has changed.
#pragma once

#include "win_api.h"

// Calls the window's procedure; 0 when the handle is no live window.
LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_SIZE of that kind only when the size differs from the last one
// reported.
void ReportWindowSize(HWND window, WPARAM kind, int width, int height);
