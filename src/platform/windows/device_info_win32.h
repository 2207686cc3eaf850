// The system calls the device description reads, as a table so that tests can stand in for a
// machine without network adapters or with many display devices.
#pragma once

#include <cstddef>

#include "platform/device_info.h"

struct BXDeviceInfoCalls {
    // Writes the id of the first network adapter that answers its status request (adapter number
    // and address in hex, then a line feed); false when none answers.
    bool (*adapter_id)(char* out, size_t size);
    // Copies the description of display device `number`; false past the last device.
    bool (*display_device)(unsigned number, char* out, size_t size);
    // A pseudo-random number for the time-based id.
    unsigned (*random)();
};

// The calls of this machine.
const BXDeviceInfoCalls& BXI_GetSystemDeviceInfoCalls();
// BXI_GatherDeviceInfo with the given calls.
void BXI_GatherDeviceInfoWith(DeviceInfo& info, const BXDeviceInfoCalls& calls);
