/*
 * Steps one linear congruential state shared by all threads and returns its bits 16 to 30; from
 * state 1 the first result is 41.
 */
#include "extensions/simulated_random.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_state{1};

uint32_t Step(uint32_t state) { return state * 214013u + 2531011u; }

}  // namespace

int BXI_SimulatedRandom() {
    uint32_t state = g_state.load(std::memory_order_relaxed);
    // A failed exchange reloads state, so concurrent callers each take their own step.
    while (!g_state.compare_exchange_weak(state, Step(state), std::memory_order_relaxed)) {
    }
    return static_cast<int>((Step(state) >> 16) & 0x7fffu);
}

// Never above 32767, however large n is; 0 or less gives 0 without a draw.
int BXI_SimulatedRandomBelow(int n) { return n > 0 ? BXI_SimulatedRandom() % n : 0; }

void BXI_SeedSimulatedRandom(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }
