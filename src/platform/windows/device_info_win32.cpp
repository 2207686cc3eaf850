// Device description on Windows: a PC with a large screen, an id from the first network
// adapter's address (or from the time when no adapter answers), the Windows version and the
// first display device as the graphics adapter. The program's manifest declares the supported
// Windows versions, so the version call reports the system's own version.
#include <windows.h>
#include <nb30.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/report.h"
#include "platform/device_info.h"
#include "platform/windows/device_info_win32.h"

namespace {

struct AdapterStatus {
    ADAPTER_STATUS status;
    NAME_BUFFER names[30];
};

bool ReadAdapterId(char* out, size_t size) {
    LANA_ENUM adapters = {};
    NCB ncb = {};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<UCHAR*>(&adapters);
    ncb.ncb_length = sizeof(adapters);
    if (Netbios(&ncb) != NRC_GOODRET) return false;
    for (int i = 0; i < adapters.length; ++i) {
        const UCHAR number = adapters.lana[i];
        ncb = {};
        ncb.ncb_command = NCBRESET;
        ncb.ncb_lana_num = number;
        Netbios(&ncb);

        AdapterStatus status = {};
        ncb = {};
        ncb.ncb_command = NCBASTAT;
        ncb.ncb_lana_num = number;
        std::memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
        ncb.ncb_buffer = reinterpret_cast<UCHAR*>(&status);
        ncb.ncb_length = sizeof(status);
        if (Netbios(&ncb) != NRC_GOODRET) continue;
        const UCHAR* mac = status.status.adapter_address;
        std::snprintf(out, size, "%02x%02x%02x%02x%02x%02x%02x\n", number, mac[0], mac[1], mac[2], mac[3], mac[4],
                      mac[5]);
        return true;
    }
    return false;
}

bool ReadDisplayDevice(unsigned number, char* out, size_t size) {
    DISPLAY_DEVICEA device = {};
    device.cb = sizeof(device);
    if (!EnumDisplayDevicesA(nullptr, number, &device, 0)) return false;
    std::snprintf(out, size, "%s", device.DeviceString);
    return true;
}

// The id must differ between runs, also between two runs in the same second: the counter's
// low bits and the process id, not an unseeded rand().
unsigned RandomNumber() {
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    return static_cast<unsigned>(counter.QuadPart) ^ (static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u);
}

}  // namespace

const BXDeviceInfoCalls& BXI_GetSystemDeviceInfoCalls() {
    static const BXDeviceInfoCalls calls = {ReadAdapterId, ReadDisplayDevice, RandomNumber};
    return calls;
}

void BXI_GatherDeviceInfo(DeviceInfo& info) { BXI_GatherDeviceInfoWith(info, BXI_GetSystemDeviceInfoCalls()); }

void BXI_GatherDeviceInfoWith(DeviceInfo& info, const BXDeviceInfoCalls& calls) {
    info.unique_id[0] = '\0';
    if (!calls.adapter_id(info.unique_id, sizeof(info.unique_id))) info.unique_id[0] = '\0';
    if (std::strlen(info.unique_id) < 3)
        std::snprintf(info.unique_id, sizeof(info.unique_id), "TIME%xx%x", static_cast<unsigned>(std::time(nullptr)),
                      calls.random());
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

    for (unsigned number = 0; number < 5; ++number) {
        char device[sizeof(DISPLAY_DEVICEA::DeviceString)] = {};
        if (!calls.display_device(number, device, sizeof(device))) break;
        if (info.gpu[0] == '\0' && std::strlen(device) < 127) std::snprintf(info.gpu, sizeof(info.gpu), "%s", device);
        BXI_Print(BX_LOG_SYSTEM, "Display Device #%d: '%s'\n", static_cast<int>(number), device);
    }
}
