// Which display device a monitor's number names: the one place where --monitor
// becomes the device whose mode and place the window system's Ex calls take.
#pragma once

#include "win_api.h"

// A display device's name as EnumDisplayDevicesA gives it; empty for the
// primary, whose mode and place the plain calls mean.
struct MonitorDeviceName {
    char text[32];
};

// Finds the display device of `monitor` (0 the primary, then the others on the
// desktop in the system's order) and stores its name in *device, which stays
// empty for the primary; false, with *device empty, when there is no such
// monitor.
bool FindMonitorDevice(int monitor, MonitorDeviceName* device);

// The name for the calls that take a device, null for the primary.
LPCSTR MonitorDevice(const MonitorDeviceName& device);
