// Both clocks come from std::chrono::steady_clock, which is QueryPerformanceCounter on
// Windows and CLOCK_MONOTONIC elsewhere; the millisecond value is its low 32 bits.
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace {

// Each clock reading goes through an atomic function pointer that starts at a steady_clock reader
// and can be swapped while other threads read. The two pointers are stored one after the other, so
// a replacement is atomic for each clock, not for the pair.
uint32_t SystemMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the count modulo 2^32: after 4294967296 ms, about 49.7 days, the value starts
    // again at 0.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int64_t SystemNanoseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

std::atomic<uint32_t (*)()> g_milliseconds{SystemMilliseconds};
std::atomic<int64_t (*)()> g_nanoseconds{SystemNanoseconds};

}  // namespace

uint32_t BXI_GetSystemMilliseconds() { return g_milliseconds.load()(); }
int64_t BXI_GetSystemNanoseconds() { return g_nanoseconds.load()(); }

void BXI_SetClockSource(const BXClockSource* source) {
    g_milliseconds.store(source && source->milliseconds ? source->milliseconds : SystemMilliseconds);
    g_nanoseconds.store(source && source->nanoseconds ? source->nanoseconds : SystemNanoseconds);
}
