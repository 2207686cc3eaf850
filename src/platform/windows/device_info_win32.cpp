// Device description on Windows: a PC with a large screen, the Windows version, and the first
// display device as the graphics adapter.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "platform/device_info.h"

void BXI_GatherDeviceInfo(DeviceInfo& info) {
    std::snprintf(info.unique_id, sizeof(info.unique_id), "%s", "UNKNOWN");
    info.screen_class = BX_SCREEN_LARGE;
    std::snprintf(info.model, sizeof(info.model), "%s", "PC");

    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&version);
#pragma GCC diagnostic pop
    std::snprintf(info.os, sizeof(info.os), "Windows %u.%u.%u", static_cast<unsigned>(version.dwMajorVersion),
                  static_cast<unsigned>(version.dwMinorVersion), static_cast<unsigned>(version.dwBuildNumber));
    info.platform_id = BX_PLATFORM_WINDOWS;

    for (DWORD number = 0; number < 5; ++number) {
        DISPLAY_DEVICEA device = {};
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesA(nullptr, number, &device, 0)) break;
        if (info.gpu[0] == '\0' && std::strlen(device.DeviceString) < 127)
            std::snprintf(info.gpu, sizeof(info.gpu), "%s", device.DeviceString);
        BXI_Print(BX_LOG_SYSTEM, "Display Device #%d: '%s'\n", static_cast<int>(number), device.DeviceString);
    }
}
