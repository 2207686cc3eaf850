// CPU time per quad through the batch renderer into the recording renderer (count-only mode),
// against the floor of copying the same vertex bytes (96 per quad into a reused ring of 384
// vertices). Every scenario checks its draw count in the same run and counts heap allocations
// per frame after a warm-up frame; both must hold or the scenario reports an error.
//   S1 one bitmap (ceil(N/96) draws)      S2 two alternating bitmaps (N draws)
//   S3 rectangles (ceil(N/96) draws)      S5 DrawTriangles of 16384 vertices and indices (1 each)
//   S6 colour and blend churn: the blend mode changes every quad (N draws)
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/display.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_manager.h"
#include "image/bitmap_record.h"
#include "support/recording_renderer.h"
#include "support/short_mode.h"

// Heap allocations, counted through the C library's allocator and operator new.
std::atomic<long> g_allocations{0};
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void __libc_free(void* pointer);
extern "C" void* malloc(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
extern "C" void free(void* pointer) { __libc_free(pointer); }
void* operator new(size_t size) {
    void* p = malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

namespace {

constexpr int kQuads = 1000000;

RecordingRenderer* g_renderer = nullptr;
RendererImplementation* Factory() { return g_renderer; }

void BX_CALL Quiet(int, const char*) {}
void BX_CALL QuietDebug(const char*) {}

BitmapRecord MakeBitmap(uintptr_t texture) {
    BitmapRecord bitmap{};
    bitmap.width = bitmap.pixel_width = 32;
    bitmap.height = bitmap.pixel_height = 32;
    bitmap.state = BITMAP_STATE_READY;
    bitmap.hardware.loaded = 1;
    bitmap.hardware.right = bitmap.hardware.bottom = 1.0f;
    bitmap.hardware.texture = reinterpret_cast<void*>(texture);
    return bitmap;
}

// A recording renderer (count-only) brought up through the renderer set-up, so the batch
// renderer runs with the real graphics state, bitmap manager and built-in shaders.
void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    BXI_GetEngineState().video.reference_width = 1280;
    BXI_GetEngineState().video.reference_height = 720;
    BXI_ResetDisplayState();
    BXI_ResetGraphicsState();
    BXI_InstallBatchRendererHooks();
    g_renderer = new RecordingRenderer;
    g_renderer->count_only = true;
    BXI_SetRendererFactory(Factory);
    RendererState& state = BXI_GetRendererState();
    state.requested_width = 1280;
    state.requested_height = 720;
    if (!BXI_LoadRendererImplementation() || !BXI_InitializeRenderer()) {
        std::fprintf(stderr, "the recording renderer did not start\n");
        std::exit(1);
    }
    BXI_PushBaseRenderTarget();
    BXI_BeginBatchFrame();
}

std::map<std::string, double> g_nanoseconds_per_quad;

// Runs frames of a scenario: one warm-up, then the timed ones, each checked for its draws and
// (after the warm-up) for heap allocations.
template <typename Frame>
void RunFrames(benchmark::State& state, const char* name, long quads_per_frame, long draws_per_frame, Frame frame) {
    SetUpOnce();
    BXI_BeginBatchFrame();
    frame();
    BXI_FlushBatchRenderer();
    long allocations = 0;
    bool draws_ok = true;
    for (auto _ : state) {
        const int64_t before = g_renderer->draw_count();
        const long allocated = g_allocations.load(std::memory_order_relaxed);
        frame();
        BXI_FlushBatchRenderer();
        allocations += g_allocations.load(std::memory_order_relaxed) - allocated;
        if (g_renderer->draw_count() - before != draws_per_frame) draws_ok = false;
    }
    if (!draws_ok) state.SkipWithError("unexpected number of draws");
    if (allocations != 0) state.SkipWithError("heap allocations in steady-state frames");
    state.counters["draws/frame"] = static_cast<double>(draws_per_frame);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * quads_per_frame);
    (void)name;
}

void BM_S1_OneBitmap(benchmark::State& state) {
    static BitmapRecord bitmap = MakeBitmap(0x100);
    RunFrames(state, "S1", kQuads, (kQuads + 95) / 96, [] {
        for (int i = 0; i < kQuads; ++i) {
            const float x = static_cast<float>(i & 1023), y = static_cast<float>(i >> 10);
            BX_Graphics_DrawBitmap(&bitmap, &x, &y);
        }
    });
}

void BM_S2_AlternatingBitmaps(benchmark::State& state) {
    static BitmapRecord a = MakeBitmap(0x200), b = MakeBitmap(0x300);
    constexpr int n = kQuads / 10;
    RunFrames(state, "S2", n, n, [] {
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i & 1023), y = 0.0f;
            BX_Graphics_DrawBitmap(i & 1 ? &b : &a, &x, &y);
        }
    });
}

void BM_S3_Rectangles(benchmark::State& state) {
    RunFrames(state, "S3", kQuads, (kQuads + 95) / 96, [] {
        const float w = 4.0f, h = 4.0f;
        for (int i = 0; i < kQuads; ++i) {
            const float x = static_cast<float>(i & 1023), y = static_cast<float>(i >> 10);
            BX_Graphics_DrawRectangle(&x, &y, &w, &h);
        }
    });
}

void BM_S5_Triangles(benchmark::State& state) {
    static std::vector<BX_BatchVertex> vertices(16384);
    static std::vector<uint16_t> indices(16384);
    for (int i = 0; i < 16384; ++i) {
        vertices[i] = {static_cast<float>(i), 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
        indices[i] = static_cast<uint16_t>(i);
    }
    // 16384 vertices are 4096 quads' worth of vertex bytes.
    RunFrames(state, "S5", 4096, 1, [] {
        BX_Graphics_DrawTriangles(nullptr, vertices.data(), 16384, indices.data(), 16383);
    });
}

void BM_S6_BlendChurn(benchmark::State& state) {
    static BitmapRecord bitmap = MakeBitmap(0x400);
    constexpr int n = kQuads / 10;
    RunFrames(state, "S6", n, n, [] {
        for (int i = 0; i < n; ++i) {
            const float grey = static_cast<float>(i & 255) / 255.0f;
            BX_Graphics_SetColor(&grey, &grey, &grey);
            BX_Graphics_SetBlendMode(i & 1 ? BX_BLEND_MODE_ADDITIVE : BX_BLEND_MODE_ALPHA);
            const float x = 0.0f, y = 0.0f;
            BX_Graphics_DrawBitmap(&bitmap, &x, &y);
        }
    });
}

// The anchor: the same 96 vertex bytes per quad copied into a reused ring of 384 vertices.
void BM_Anchor_Memcpy(benchmark::State& state) {
    static BX_BatchVertex ring[384];
    static BX_BatchVertex quad[4] = {};
    memset(ring, 0, sizeof(ring));
    int at = 0;
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            quad[0].x = static_cast<float>(i);
            benchmark::DoNotOptimize(quad);
            memcpy(ring + at, quad, sizeof(quad));
            at = at + 4 >= 384 ? 0 : at + 4;
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

BENCHMARK(BM_Anchor_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_S1_OneBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_S2_AlternatingBitmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_S3_Rectangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_S5_Triangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_S6_BlendChurn)->Unit(benchmark::kMillisecond);

class RatioReporter : public bench_short::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto items = run.counters.find("items_per_second");
            if (run.iterations > 0 && !run.error_occurred && items != run.counters.end() && items->second.value > 0) {
                g_nanoseconds_per_quad[run.benchmark_name()] = 1e9 / items->second.value;
            }
        }
        CheckedReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto anchor = g_nanoseconds_per_quad.find("BM_Anchor_Memcpy");
    if (anchor == g_nanoseconds_per_quad.end()) return bench_short::Finish("bench_batch_renderer");
    // The floor itself slows down on a loaded machine: the ratio means something only beside the load.
    double load[3] = {-1.0, -1.0, -1.0};
    getloadavg(load, 3);
    std::printf("memcpy floor: %.2f ns per quad (load average %.2f %.2f %.2f)\n", anchor->second, load[0], load[1],
                load[2]);
    for (const auto& entry : g_nanoseconds_per_quad) {
        if (entry.first == anchor->first) continue;
        std::printf("%s: %.2f ns per quad, %.2fx the memcpy floor%s\n", entry.first.c_str(), entry.second,
                    entry.second / anchor->second,
                    entry.first == "BM_S1_OneBitmap" ? " (goal: at most 4x on a machine with load below 1)" : "");
    }
    return bench_short::Finish("bench_batch_renderer");
}
