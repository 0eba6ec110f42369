// The display devices and their modes. The devices are SDL's displays in SDL's
// order: on X the primary output first, then the others in the server's order;
// under Wayland the compositor's order. Positions are taken from the primary's
// top-left corner, as Windows takes them.
//
// A mode is accepted only when the device offers that exact size (X cannot
// change the colour depth: the depth only picks among modes of that size) and,
// on X, only once the output really runs it: the display-mode guardian switches
// that output alone and from then on watches over the desktop's layout. A
// window that is to run in the mode then covers the output as a borderless
// window; SDL itself never switches a mode, so leaving the mode puts back only
// what the guardian finds still as it left it. Where nothing needs switching
// (the output already runs that size), and under a Wayland compositor (natively,
// or through Xwayland, whose modes are the compositor's emulation), the window
// is SDL's fullscreen window instead, which changes no real mode; where the
// output already runs the size, at the desktop's own mode, so that SDL neither
// sets a mode nor, when it ends, puts back the one it saw at its start.
#include "display_guardian.h"
#include "fullscreen_answer.h"
#include "layer.h"

#include <cstdio>
#include <cstring>

namespace {

// Device names are "\\.\DISPLAY1" for SDL's display 0, and so on.
const char kDeviceNamePrefix[] = "\\\\.\\DISPLAY";

// The SDL display that a device name names (null: the primary), or -1.
int DisplayOfDevice(LPCSTR deviceName) {
    if (deviceName == nullptr) {
        return 0;
    }
    const std::size_t prefixLength = sizeof kDeviceNamePrefix - 1;
    if (std::strncmp(deviceName, kDeviceNamePrefix, prefixLength) != 0) {
        return -1;
    }
    int number = 0;
    for (const char* digit = deviceName + prefixLength; *digit != 0; ++digit) {
        if (*digit < '0' || *digit > '9' || number > SDL_GetNumVideoDisplays()) {
            return -1;
        }
        number = number * 10 + (*digit - '0');
    }
    return number >= 1 && number <= SDL_GetNumVideoDisplays() ? number - 1 : -1;
}

// The offered mode of display `display` of exactly width x height, the one of
// `bits` bits per pixel if there is one.
bool FindMode(int display, int width, int height, int bits, SDL_DisplayMode* found) {
    const int count = SDL_GetNumDisplayModes(display);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != width || mode.h != height) {
            continue;
        }
        if (!any || (bits != 0 && static_cast<int>(SDL_BITSPERPIXEL(mode.format)) == bits)) {
            *found = mode;
        }
        any = true;
    }
    return any;
}

// Takes the mode back: an SDL fullscreen window leaves fullscreen (it switched
// nothing; the layer answers SDL's request where no window manager would, so
// that SDL does not wait for one), and the guardian puts back what it switched.
void RestoreMode() {
    layer.display.modeRemembered = false;
    layer.display.modeIsDesktops = false;
    for (HWND__& window : layer.windows) {
        if (window.live && window.fullscreenMode) {
            FullscreenAnswer answer = {};
            const bool answering =
                window.shown && LayerBeginFullscreenAnswer(window.sdlWindow, &answer);
            SDL_SetWindowFullscreen(window.sdlWindow, 0);
            if (answering) {
                LayerEndFullscreenAnswer(&answer);
            }
            window.fullscreenMode = false;
        }
    }
    layer.display.outputSwitched = false;
    GuardianRestoreMode(); // also where no window ever ran in the mode
}

} // namespace

const SDL_DisplayMode* LayerRememberedMode() {
    return layer.display.modeRemembered ? &layer.display.rememberedMode : nullptr;
}

SDL_Point LayerPrimaryCorner() {
    SDL_Rect bounds = {0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        return SDL_Point{0, 0};
    }
    return SDL_Point{bounds.x, bounds.y};
}

void LayerEnterRememberedMode(HWND__* window) {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window->sdlWindow, &windowWidth, &windowHeight);
    const SDL_DisplayMode* wanted = LayerRememberedMode();
    SDL_DisplayMode current;
    const int display = SDL_GetWindowDisplayIndex(window->sdlWindow);
    const bool took = wanted != nullptr && SDL_GetCurrentDisplayMode(display, &current) == 0 &&
                      current.w == wanted->w && current.h == wanted->h &&
                      windowWidth == wanted->w && windowHeight == wanted->h;
    if (!took) {
        // The server accepted the request but kept its mode: cover the
        // desktop in its own mode instead.
        SDL_SetWindowFullscreen(window->sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    return ChangeDisplaySettingsExA(nullptr, mode, nullptr, flags, nullptr);
}

LONG ChangeDisplaySettingsExA(LPCSTR deviceName, DEVMODEA* mode, HWND, DWORD, void*) {
    if (mode == nullptr) {
        RestoreMode();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!LayerStartVideo()) {
        return DISP_CHANGE_FAILED;
    }
    const int display = DisplayOfDevice(deviceName);
    SDL_DisplayMode desktop;
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0) {
        return DISP_CHANGE_FAILED;
    }
    const int width =
        (mode->dmFields & DM_PELSWIDTH) != 0 ? static_cast<int>(mode->dmPelsWidth) : desktop.w;
    const int height =
        (mode->dmFields & DM_PELSHEIGHT) != 0 ? static_cast<int>(mode->dmPelsHeight) : desktop.h;
    const int bits =
        (mode->dmFields & DM_BITSPERPEL) != 0 ? static_cast<int>(mode->dmBitsPerPel) : 0;
    // On X the guardian switches (a desktop already of that size has nothing
    // to switch or to put back). It looks for the output's mode itself, in the
    // server's present resources: SDL's mode list would first make the server
    // probe every output, which takes long on some hardware. A switch the
    // guardian made is the layer's alone, and its mode needs nothing but its
    // size and the screen's depth (X cannot change the depth). SDL's list is
    // asked first where a switch already holds, so that a size not offered
    // leaves it in place, and for every window that SDL itself makes
    // fullscreen.
    const bool desktopSize = width == desktop.w && height == desktop.h;
    const bool guardianFirst = layer.onX11 && !desktopSize && !layer.display.outputSwitched;
    SDL_DisplayMode found = desktop;
    found.w = width;
    found.h = height;
    found.refresh_rate = 0;
    found.driverdata = nullptr;
    if (!guardianFirst && !FindMode(display, width, height, bits, &found)) {
        return DISP_CHANGE_BADMODE;
    }
    ModeSwitch result = ModeSwitch::kHolds;
    if (layer.onX11 && !desktopSize) {
        result = GuardianSwitchMode(display, width, height);
        if (result == ModeSwitch::kNoSuchMode) {
            return DISP_CHANGE_BADMODE;
        }
        if (result == ModeSwitch::kRefused) {
            return DISP_CHANGE_FAILED;
        }
    }
    // Under Xwayland the window is SDL's fullscreen window, in a mode of SDL's.
    if (guardianFirst && result == ModeSwitch::kCompositor &&
        !FindMode(display, width, height, bits, &found)) {
        return DISP_CHANGE_BADMODE;
    }
    layer.display.rememberedMode = found;
    layer.display.modeRemembered = true;
    layer.display.modeDisplay = display;
    layer.display.outputSwitched = layer.onX11 && !desktopSize && result != ModeSwitch::kCompositor;
    layer.display.modeIsDesktops = desktopSize;
    return DISP_CHANGE_SUCCESSFUL;
}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* displayDevice, DWORD) {
    if (device != nullptr || displayDevice == nullptr || !LayerStartVideo() ||
        index >= static_cast<DWORD>(SDL_GetNumVideoDisplays())) {
        return FALSE;
    }
    const DWORD size = displayDevice->cb;
    *displayDevice = DISPLAY_DEVICEA{};
    displayDevice->cb = size;
    std::snprintf(displayDevice->DeviceName, sizeof displayDevice->DeviceName, "%s%u",
                  kDeviceNamePrefix, static_cast<unsigned>(index + 1));
    const char* name = SDL_GetDisplayName(static_cast<int>(index));
    std::snprintf(displayDevice->DeviceString, sizeof displayDevice->DeviceString, "%s",
                  name != nullptr ? name : "");
    displayDevice->StateFlags =
        DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, DEVMODEA* mode) {
    if (modeNumber != ENUM_CURRENT_SETTINGS || mode == nullptr || !LayerStartVideo()) {
        return FALSE;
    }
    const int display = DisplayOfDevice(deviceName);
    SDL_Rect bounds;
    SDL_DisplayMode current;
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 ||
        SDL_GetCurrentDisplayMode(display, &current) != 0) {
        return FALSE;
    }
    // The guardian's switch is the layer's own: SDL does not hear of it.
    if (layer.display.outputSwitched && layer.display.modeDisplay == display) {
        current = layer.display.rememberedMode;
    }
    const SDL_Point corner = LayerPrimaryCorner();
    const WORD size = mode->dmSize;
    *mode = DEVMODEA{};
    mode->dmSize = size;
    mode->dmFields = DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode->dmPosition = POINTL{bounds.x - corner.x, bounds.y - corner.y};
    mode->dmPelsWidth = static_cast<DWORD>(current.w);
    mode->dmPelsHeight = static_cast<DWORD>(current.h);
    mode->dmBitsPerPel = SDL_BITSPERPIXEL(current.format);
    return TRUE;
}
