// The start-up notes use CLOCK_MONOTONIC in nanoseconds, which every process reads alike.
#include <ctime>

#include "platform/startup_trace.h"

int64_t BXI_StartupTraceTicks() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t BXI_StartupTraceFrequency() { return 1000000000; }
