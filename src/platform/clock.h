// The system clocks behind the API's millisecond and nanosecond counters: the seam over the
// multimedia timer and the performance counter. Both are monotonic; their zero is arbitrary.
//
// Tests may install a clock of their own; any thread may read the clocks.
#pragma once

#include <cstdint>

// Milliseconds as a 32-bit value that wraps, like the multimedia timer.
uint32_t BXI_GetSystemMilliseconds();
int64_t BXI_GetSystemNanoseconds();

struct BXClockSource {
    uint32_t (*milliseconds)();
    int64_t (*nanoseconds)();
};
// Replaces the clocks (null, or a null member, restores the system's).
void BXI_SetClockSource(const BXClockSource* source);
