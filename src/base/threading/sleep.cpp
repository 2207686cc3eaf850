// Sleeps on the standard clocks. On Windows their granularity follows the timer resolution
// that the entry point sets.
#include "base/threading/sleep.h"

#include <chrono>
#include <thread>

void BX_CALL BX_Threading_Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void BX_CALL BX_Threading_SleepNanoseconds(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const std::chrono::nanoseconds wanted(nanoseconds);
    // A deadline past the clock's range would overflow; sleep until its end instead.
    const Clock::time_point deadline =
        wanted < Clock::time_point::max() - now ? now + std::chrono::duration_cast<Clock::duration>(wanted)
                                                : Clock::time_point::max();
    // Some sleeps wake a little early (coarse system timers): sleep again until the deadline.
    while (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

void BX_CALL BX_Threading_Yield(void) { std::this_thread::yield(); }
