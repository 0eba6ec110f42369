// Windows only: the desktop's own display mode, put back on every way out of
// the process.
//
// A picture that cannot be loaded ends the process from inside the scene's
// set-up, without the teardown. Windows itself gives the desktop its mode back
// when a program that switched it ends; Wine does not. Nor is the teardown's
// request for "the default mode" (ChangeDisplaySettingsA(NULL, 0)) enough under
// Wine 8: the default is a mode Wine stores per display adapter, and when this
// process and Wine's desktop process re-read the displays at the same moment
// after the switch, the adapter can be recorded anew without it; the desktop
// process then stores the switched mode as the default. So the desktop's mode
// is read before the show starts, and on the way out, when the display runs
// another one and the show had it switched, that mode itself is asked for
// until it is seen back. Only a change the system accepted and has not carried
// out yet is waited for that long; a mode that cannot be read, or a change the
// system refuses, ends the handler within a second.
#include "desktop_mode_at_exit.h"

#include "monitor_device.h"
#include "render_window.h"

#include <cstdlib>
#include <cstring>

namespace {

// How long a read of the mode at start is tried again while it fails (Wine's
// desktop process may be re-reading the displays just then); how long the
// change back on the way out is waited for while the system accepts it but the
// display does not run it yet, and while it refuses it; and the pause between
// tries.
constexpr DWORD kReadRetryLimitMs = 1000;
constexpr DWORD kPendingRestoreLimitMs = 10000;
constexpr DWORD kRefusedRestoreLimitMs = 500;
constexpr DWORD kRetryPauseMs = 20;

// The desktop's mode as the show found it, on the display device of the
// monitor the show runs on.
struct DesktopModeState {
    DEVMODEA mode;
    bool isKnown;
    MonitorDeviceName device;
};

DesktopModeState desktop;

// The display device of the monitor the show runs on, null for the primary.
LPCSTR ShowsMonitorDevice() {
    return MonitorDevice(desktop.device);
}

// The mode the display runs now; false when it cannot be read.
bool ReadCurrentMode(DEVMODEA& mode) {
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    return EnumDisplaySettingsA(ShowsMonitorDevice(), ENUM_CURRENT_SETTINGS, &mode) != FALSE;
}

// Tries step() until it returns true or limitMs have passed; returns its last
// result.
template <typename Step> bool TryWithin(DWORD limitMs, Step step) {
    const DWORD start = GetTickCount();
    while (!step()) {
        if (GetTickCount() - start >= limitMs) {
            return false;
        }
        Sleep(kRetryPauseMs);
    }
    return true;
}

// Whether `current` has the desktop's size and colour depth, the two things
// the show switches.
bool IsDesktopMode(const DEVMODEA& current) {
    return current.dmPelsWidth == desktop.mode.dmPelsWidth &&
           current.dmPelsHeight == desktop.mode.dmPelsHeight &&
           current.dmBitsPerPel == desktop.mode.dmBitsPerPel;
}

// Asks for the desktop's mode; whether the system accepted the change.
bool AskForDesktopMode() {
    DEVMODEA wanted = desktop.mode;
    const LONG result =
        ShowsMonitorDevice() != nullptr
            ? ChangeDisplaySettingsExA(ShowsMonitorDevice(), &wanted, nullptr, 0, nullptr)
            : ChangeDisplaySettingsA(&wanted, 0);
    return result == DISP_CHANGE_SUCCESSFUL;
}

// The exit handler. Only a mode the show switched is put back: nothing is
// asked for in a window, after the fullscreen question's No or any failure
// before the switch, when the teardown has already brought the desktop's mode
// back, or when the desktop's mode could not be read at start. When the mode
// cannot be read now, nothing says whether the show's mode is still on: the
// desktop's is asked for once. Otherwise it is asked for again until it is
// seen: for as long as kPendingRestoreLimitMs while the system accepts the
// change, kRefusedRestoreLimitMs while it refuses it, and not again once the
// mode cannot be read.
void PutDesktopModeBack() {
    if (!renderWindow.isFullscreen || !desktop.isKnown) {
        return;
    }
    DEVMODEA current;
    if (!ReadCurrentMode(current)) {
        AskForDesktopMode();
        return;
    }
    const DWORD start = GetTickCount();
    while (!IsDesktopMode(current)) {
        const DWORD limitMs = AskForDesktopMode() ? kPendingRestoreLimitMs : kRefusedRestoreLimitMs;
        if (!ReadCurrentMode(current) || GetTickCount() - start >= limitMs) {
            return;
        }
        if (!IsDesktopMode(current)) {
            Sleep(kRetryPauseMs);
        }
    }
}

} // namespace

void KeepDesktopModeForExit(int monitor) {
    // A monitor that is not there is told when the window opens.
    FindMonitorDevice(monitor, &desktop.device);
    desktop.isKnown = TryWithin(kReadRetryLimitMs, [] { return ReadCurrentMode(desktop.mode); });
    std::atexit(PutDesktopModeBack);
}
