// Which display device a monitor's number names.
#include "monitor_device.h"

#include <cstring>

// Walks the system's device list twice, the primary first and then the others on the desktop,
// under one running count; monitor 0 skips the walk and keeps the empty name, which MonitorDevice
// turns into null.
bool FindMonitorDevice(int monitor, MonitorDeviceName* device) {
    device->text[0] = 0;
    int counted = 0;
    // The primary is counted first, then the others in the system's order.
    for (int pass = 0; pass < 2 && monitor > 0; ++pass) {
        DISPLAY_DEVICEA candidate;
        for (DWORD index = 0;; ++index) {
            std::memset(&candidate, 0, sizeof(candidate));
            candidate.cb = sizeof(candidate);
            if (!EnumDisplayDevicesA(nullptr, index, &candidate, 0)) {
                break;
            }
            const bool primary = (candidate.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
            if ((candidate.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0 ||
                primary != (pass == 0)) {
                continue;
            }
            // With devices A, B (primary) and C, B counts as 0, A as 1, C as 2.
            if (counted++ == monitor) {
                std::memcpy(device->text, candidate.DeviceName, sizeof(device->text));
                device->text[sizeof(device->text) - 1] = 0;
                return true;
            }
        }
    }
    // A negative number skips the walk too, but fails here.
    return monitor == 0;
}

LPCSTR MonitorDevice(const MonitorDeviceName& device) {
    return device.text[0] != 0 ? device.text : nullptr;
}
