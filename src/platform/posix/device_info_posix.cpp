// Device description of the native test build: the same platform and screen class as on
// Windows, so that the configuration picks the same variants; the system's name as the OS text.
#include <sys/utsname.h>

#include <cstdio>

#include "platform/device_info.h"

void BXI_GatherDeviceInfo(DeviceInfo& info) {
    std::snprintf(info.unique_id, sizeof(info.unique_id), "%s", "UNKNOWN");
    info.screen_class = BX_SCREEN_LARGE;
    std::snprintf(info.model, sizeof(info.model), "%s", "PC");
    struct utsname name;
    if (uname(&name) == 0) std::snprintf(info.os, sizeof(info.os), "%s %s", name.sysname, name.release);
    info.platform_id = BX_PLATFORM_WINDOWS;
}
