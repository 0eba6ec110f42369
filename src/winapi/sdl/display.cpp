// The display mode. A mode is accepted only when the display offers that
// exact size (X cannot change the colour depth: the depth only picks among
// modes of that size) and, on X, only once the screen really runs it: the
// display-mode guardian switches it and from then on watches over the
// desktop's mode. The fullscreen window runs in the mode from when it is shown
// until the desktop mode is asked back or the window goes. Under a Wayland
// compositor (natively, or through Xwayland) the modes are the compositor's
// emulation: nothing really switches, and the compositor sizes the window.
#include "display_guardian.h"
#include "layer.h"

namespace {

// The offered mode of exactly width x height, the one of `bits` bits per
// pixel if there is one.
bool FindMode(int width, int height, int bits, SDL_DisplayMode* found) {
    const int count = SDL_GetNumDisplayModes(0);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w != width || mode.h != height) {
            continue;
        }
        if (!any || (bits != 0 && static_cast<int>(SDL_BITSPERPIXEL(mode.format)) == bits)) {
            *found = mode;
        }
        any = true;
    }
    return any;
}

} // namespace

const SDL_DisplayMode* LayerRememberedMode() {
    return layer.display.modeRemembered ? &layer.display.rememberedMode : nullptr;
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
    if (took) {
        layer.display.modeSwitched = true;
        return;
    }
    // The server accepted the request but kept its mode: cover the desktop
    // in its own mode instead.
    SDL_SetWindowFullscreen(window->sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    if (mode == nullptr) {
        layer.display.modeRemembered = false;
        for (HWND__& window : layer.windows) {
            if (window.live && window.fullscreenMode) {
                SDL_SetWindowFullscreen(window.sdlWindow, 0);
                window.fullscreenMode = false;
            }
        }
        layer.display.modeSwitched = false;
        GuardianRestoreMode(); // also where no window ever ran in the mode
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!LayerStartVideo()) {
        return DISP_CHANGE_FAILED;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return DISP_CHANGE_FAILED;
    }
    const int width =
        (mode->dmFields & DM_PELSWIDTH) != 0 ? static_cast<int>(mode->dmPelsWidth) : desktop.w;
    const int height =
        (mode->dmFields & DM_PELSHEIGHT) != 0 ? static_cast<int>(mode->dmPelsHeight) : desktop.h;
    const int bits =
        (mode->dmFields & DM_BITSPERPEL) != 0 ? static_cast<int>(mode->dmBitsPerPel) : 0;
    SDL_DisplayMode found;
    if (!FindMode(width, height, bits, &found)) {
        return DISP_CHANGE_BADMODE;
    }
    // On X the guardian switches (a desktop already of that size has nothing
    // to switch or to put back).
    const bool desktopSize = found.w == desktop.w && found.h == desktop.h;
    if (layer.onX11 && !desktopSize &&
        GuardianSwitchMode(found.w, found.h) == ModeSwitch::kRefused) {
        return DISP_CHANGE_FAILED;
    }
    layer.display.rememberedMode = found;
    layer.display.modeRemembered = true;
    return DISP_CHANGE_SUCCESSFUL;
}
