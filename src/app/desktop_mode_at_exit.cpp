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
// until it is seen back.
#include "desktop_mode_at_exit.h"

#include "render_window.h"

#include <cstdlib>
#include <cstring>

namespace {

// How long a read of the mode at start, and the change back on the way out,
// are tried again while they fail (Wine's desktop process may be re-reading
// the displays just then), and the pause between tries.
constexpr DWORD kReadRetryLimitMs = 1000;
constexpr DWORD kRestoreRetryLimitMs = 10000;
constexpr DWORD kRetryPauseMs = 20;

// The desktop's mode as the show found it.
struct DesktopModeState {
    DEVMODEA mode;
    bool isKnown;
};

DesktopModeState desktop;

// The display device of the monitor the show runs on, null for the primary.
LPCSTR MonitorDevice() {
    return renderWindow.monitorDevice[0] != 0 ? renderWindow.monitorDevice : nullptr;
}

// The mode the display runs now; false when it cannot be read.
bool ReadCurrentMode(DEVMODEA& mode) {
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    return EnumDisplaySettingsA(MonitorDevice(), ENUM_CURRENT_SETTINGS, &mode) != FALSE;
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

// Whether the display runs the desktop's size and colour depth, the two
// things the show switches; false when the mode cannot be read.
bool DesktopModeIsOn() {
    DEVMODEA current;
    return ReadCurrentMode(current) && current.dmPelsWidth == desktop.mode.dmPelsWidth &&
           current.dmPelsHeight == desktop.mode.dmPelsHeight &&
           current.dmBitsPerPel == desktop.mode.dmBitsPerPel;
}

// The exit handler. Only a mode the show switched is put back: nothing is
// asked for in a window, after the fullscreen question's No or any failure
// before the switch, when the teardown has already brought the desktop's mode
// back, or when the desktop's mode could not be read at start.
void PutDesktopModeBack() {
    if (!renderWindow.isFullscreen || !desktop.isKnown || DesktopModeIsOn()) {
        return;
    }
    TryWithin(kRestoreRetryLimitMs, [] {
        if (MonitorDevice() != nullptr) {
            ChangeDisplaySettingsExA(MonitorDevice(), &desktop.mode, nullptr, 0, nullptr);
        } else {
            ChangeDisplaySettingsA(&desktop.mode, 0);
        }
        return DesktopModeIsOn();
    });
}

} // namespace

void KeepDesktopModeForExit(int monitor) {
    renderWindow.monitor = monitor;
    FindMonitorDevice(); // a monitor that is not there is told when the window opens
    desktop.isKnown = TryWithin(kReadRetryLimitMs, [] { return ReadCurrentMode(desktop.mode); });
    std::atexit(PutDesktopModeBack);
}
