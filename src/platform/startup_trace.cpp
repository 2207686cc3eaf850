/*
 * Collects start-up steps with their counter values in a fixed table and writes them out at
 * process exit. The first call reads the environment and settles the state on noting or off. The
 * first presented frame turns noting into done, after which new calls return early without taking
 * the lock.
 */
#include "platform/startup_trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int kMaxSteps = 64;

enum TraceState : int { kUnasked, kNoting, kOff, kDone };

// The state is read by every call (from any thread that loads a shader or a font); the notes
// themselves are written under the lock, which only a traced run ever takes.
struct StartupTrace {
    std::atomic<int> state{kUnasked};
    std::once_flag asked;
    std::mutex lock;
    char path[512] = {};
    int count = 0;
    const char* steps[kMaxSteps] = {};
    int64_t ticks[kMaxSteps] = {};
} g_trace;

void WriteTrace() {
    std::lock_guard<std::mutex> guard(g_trace.lock);
    FILE* file = std::fopen(g_trace.path, "w");
    if (!file) return;
    std::fprintf(file, "frequency %lld\n", static_cast<long long>(BXI_StartupTraceFrequency()));
    for (int i = 0; i < g_trace.count; ++i)
        std::fprintf(file, "%lld %s\n", static_cast<long long>(g_trace.ticks[i]), g_trace.steps[i]);
    std::fclose(file);
}

void Ask() {
    const char* target = std::getenv("BRAXO_STARTUP_TRACE");
    // The path must fit with its terminator, so a name of 512 or more characters leaves the trace
    // off.
    if (target && *target && std::strlen(target) < sizeof(g_trace.path)) {
        std::strcpy(g_trace.path, target);
        std::atexit(WriteTrace);
        g_trace.state.store(kNoting);
    } else {
        g_trace.state.store(kOff);
    }
}

bool Noting() {
    int state = g_trace.state.load(std::memory_order_relaxed);
    if (state == kUnasked) {
        std::call_once(g_trace.asked, Ask);
        state = g_trace.state.load();
    }
    return state == kNoting;
}

}  // namespace

void BXI_TraceStartupStep(const char* step) {
    if (!Noting()) return;
    // Read before the lock, so that waiting for another thread does not count towards the step.
    const int64_t now = BXI_StartupTraceTicks();
    std::lock_guard<std::mutex> guard(g_trace.lock);
    // Checked again because the trace may have ended during the wait for the lock; steps after the
    // 64th are dropped.
    if (g_trace.state.load() != kNoting || g_trace.count >= kMaxSteps) return;
    g_trace.ticks[g_trace.count] = now;
    g_trace.steps[g_trace.count] = step;
    ++g_trace.count;
}

void BXI_TraceFirstFramePresented() {
    BXI_TraceStartupStep("first frame presented");
    int noting = kNoting;
    // Only noting can become done: a trace that is off stays off, and later frames change nothing.
    g_trace.state.compare_exchange_strong(noting, kDone);
}
