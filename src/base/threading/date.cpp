// Local time through the C library's re-entrant conversions: the log writer asks from any thread.
#include "base/threading/date.h"

// Breaks a moment into local calendar fields: the first function passes the current time to the
// second, which converts it into a tm on its own stack and copies the fields to out.
BX_DateTime* BXI_GetLocalDateTime(BX_DateTime* out) { return BXI_GetLocalDateTimeAt(std::time(nullptr), out); }

BX_DateTime* BXI_GetLocalDateTimeAt(std::time_t moment, BX_DateTime* out) {
    if (!out) return nullptr;
    std::tm local = {};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    out->year = static_cast<int16_t>(local.tm_year + 1900);
    out->month = static_cast<uint8_t>(local.tm_mon + 1);
    out->day = static_cast<uint8_t>(local.tm_mday);
    out->hour = static_cast<uint8_t>(local.tm_hour);
    out->minute = static_cast<uint8_t>(local.tm_min);
    out->second = static_cast<uint8_t>(local.tm_sec);
    out->weekday = local.tm_wday;
    // Stays zero-based: 1 January is 0.
    out->day_of_year = static_cast<int16_t>(local.tm_yday);
    return out;
}
