#include "platform/startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxSteps = 64;

enum class TraceState { kUnasked, kNoting, kOff, kDone };

struct StartupTrace {
    TraceState state = TraceState::kUnasked;
    char path[512] = {};
    int count = 0;
    const char* steps[kMaxSteps] = {};
    int64_t ticks[kMaxSteps] = {};
} g_trace;

void WriteTrace() {
    FILE* file = std::fopen(g_trace.path, "w");
    if (!file) return;
    std::fprintf(file, "frequency %lld\n", static_cast<long long>(BXI_StartupTraceFrequency()));
    for (int i = 0; i < g_trace.count; ++i)
        std::fprintf(file, "%lld %s\n", static_cast<long long>(g_trace.ticks[i]), g_trace.steps[i]);
    std::fclose(file);
}

bool Noting() {
    if (g_trace.state == TraceState::kUnasked) {
        const char* target = std::getenv("BRAXO_STARTUP_TRACE");
        g_trace.state = TraceState::kOff;
        if (target && *target && std::strlen(target) < sizeof(g_trace.path)) {
            std::strcpy(g_trace.path, target);
            g_trace.state = TraceState::kNoting;
            std::atexit(WriteTrace);
        }
    }
    return g_trace.state == TraceState::kNoting;
}

}  // namespace

void BXI_TraceStartupStep(const char* step) {
    if (!Noting() || g_trace.count >= kMaxSteps) return;
    g_trace.ticks[g_trace.count] = BXI_StartupTraceTicks();
    g_trace.steps[g_trace.count] = step;
    ++g_trace.count;
}

void BXI_TraceFirstFramePresented() {
    BXI_TraceStartupStep("first frame presented");
    if (g_trace.state == TraceState::kNoting) g_trace.state = TraceState::kDone;
}
