// Clocks and dates of the root table. The counters run from the start values that
// pre-initialisation takes (BXI_StartClocks); unsigned milliseconds wrap after 49.7 days.
#include <ctime>

#include "core/api/root_services.h"
#include "core/api/time_services.h"
#include "core/engine_state.h"
#include "base/threading/date.h"
#include "platform/clock.h"

void BXI_StartClocks() {
    BraxoState& state = BXI_GetEngineState();
    state.start_milliseconds = BXI_GetSystemMilliseconds();
    state.start_nanoseconds = BXI_GetSystemNanoseconds();
}

uint32_t BX_CALL BX_GetMilliseconds(void) {
    return BXI_GetSystemMilliseconds() - BXI_GetEngineState().start_milliseconds;
}

int64_t BX_CALL BX_GetNanoseconds(void) { return BXI_GetSystemNanoseconds() - BXI_GetEngineState().start_nanoseconds; }

int64_t BX_CALL BX_GetTime(void) { return static_cast<int64_t>(std::time(nullptr)); }

BX_DateTime* BX_CALL BX_ConvertTimeToDateTime(BX_DateTime* out, uint32_t seconds) {
    if (!out) return nullptr;
    // Only the calendar fields are written: the caller's weekday and day of the year stay.
    BX_DateTime local = {};
    BXI_GetLocalDateTimeAt(static_cast<std::time_t>(seconds), &local);
    out->year = local.year;
    out->month = local.month;
    out->day = local.day;
    out->hour = local.hour;
    out->minute = local.minute;
    out->second = local.second;
    return out;
}

BX_DateTime BX_CALL BX_GetDateTime(void) {
    BX_DateTime now = {};
    BXI_GetLocalDateTime(&now);
    return now;
}
