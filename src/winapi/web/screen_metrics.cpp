// System metrics: the "screen" a page can cover is the browser window's inner
// size (the page's viewport), in CSS pixels. It is the one display device
// there is: the primary, with its corner at (0, 0).
#include "layer.h"

#include <emscripten.h>

#include <cstdio>

namespace {

EM_JS(int, ViewportSize, (int height), { return height ? window.innerHeight : window.innerWidth; });

} // namespace

int GetSystemMetrics(int index) {
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) {
        return 0;
    }
    return ViewportSize(index == SM_CYSCREEN ? 1 : 0);
}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* displayDevice, DWORD) {
    if (device != nullptr || displayDevice == nullptr || index != 0) {
        return FALSE;
    }
    const DWORD size = displayDevice->cb;
    *displayDevice = DISPLAY_DEVICEA{};
    displayDevice->cb = size;
    std::snprintf(displayDevice->DeviceName, sizeof displayDevice->DeviceName, "\\\\.\\DISPLAY1");
    displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNumber, DEVMODEA* mode) {
    if (modeNumber != ENUM_CURRENT_SETTINGS || mode == nullptr) {
        return FALSE;
    }
    const WORD size = mode->dmSize;
    *mode = DEVMODEA{};
    mode->dmSize = size;
    mode->dmFields = DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode->dmPelsWidth = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
    mode->dmPelsHeight = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
    return TRUE;
}
