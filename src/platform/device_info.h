// The device description: which platform and screen class the engine runs on, and the texts
// the "PlatformInfo" platform call answers with.
//
// Rules:
// - The caller clears the record before BXI_GatherDeviceInfo fills it; gathering never fails.
// - Texts are NUL-terminated within their fields.
#pragma once

#include <cstdint>

// Platform ids (the configuration's platform table names them).
constexpr int32_t BX_PLATFORM_WINDOWS = 1;
// Screen classes.
constexpr int32_t BX_SCREEN_SMALL = 0;
constexpr int32_t BX_SCREEN_MEDIUM = 1;
constexpr int32_t BX_SCREEN_LARGE = 2;

struct DeviceInfo {
    int32_t platform_id;
    int32_t screen_class;
    char model[32];
    char os[256];
    char unique_id[256];
    char gpu[128];
    char cpu[128];  // not filled on Windows
};

// Fills the record and logs what it found (the display devices, at SYSTEM level).
void BXI_GatherDeviceInfo(DeviceInfo& info);
