// The start-up notes use the performance counter, which every process reads alike.
#include <windows.h>

#include "platform/startup_trace.h"

int64_t BXI_StartupTraceTicks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t BXI_StartupTraceFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}
