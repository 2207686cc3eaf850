// CPU time per frame of the host's frame loop (BXI_RunFrame) with an empty game on the
// recording renderer (count-only), no pacing, natively. The anchor is a hand-written loop that
// makes the same renderer calls a frame makes (checked against the recording renderer's log of
// one frame in the same run), calls the game's update and draw, and takes and releases a lock
// twice, as the frame does with MAIN_LOOP.
// The game folder (res://) is this executable's folder: the empty game's prog.so lies there
// and the benchmark writes its prog.xml and developer.xml next to it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/core/renderer_setup.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "support/recording_renderer.h"
#include "support/short_mode.h"

namespace fs = std::filesystem;

namespace {

RecordingRenderer* g_renderer = nullptr;
RendererImplementation* Factory() { return g_renderer; }

bool g_window = false;
bool CreateWindowStub() { return g_window = true; }
void DestroyWindowStub() { g_window = false; }
bool HasWindow() { return g_window; }
void Desktop(int32_t* w, int32_t* h) {
    *w = 1920;
    *h = 1080;
}
bool Claim(const char*, const char*, bool* held) {
    *held = true;
    return true;
}
void Release() {}

std::string g_data_home;

bool StartEngine() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    std::ofstream(folder / "prog.xml")
        << "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" program_id=\"empty\" "
           "name=\"Empty Game\" developer=\"Bench\" version=\"1.0.0\" fps_limit=\"-2\" reference_resolution=\"640x480\" "
           "features=\"NO_SOUND\" />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" resolutions=\"640x480\" />\n"
           "</array>\n</root>\n";
    std::ofstream(folder / "developer.xml") << "<?xml version=\"1.0\"?>\n<root>\n</root>\n";
    char home[] = "/tmp/braxo-frame-bench.XXXXXX";
    if (!mkdtemp(home)) return false;
    g_data_home = home;
    setenv("XDG_DATA_HOME", home, 1);
    setenv("XDG_DOCUMENTS_DIR", (g_data_home + "/Documents").c_str(), 1);

    static const BXWindowLayer window = {CreateWindowStub, DestroyWindowStub, HasWindow, Desktop, Claim, Release, nullptr};
    BXI_SetWindowLayer(&window);
    g_renderer = new RecordingRenderer;
    g_renderer->count_only = true;
    g_renderer->modes = {{640, 480}};
    BXI_SetRendererFactory(Factory);
    ok = BXI_PreInitialize() && BXI_InitializeCore();
    if (!ok) std::fprintf(stderr, "frame_loop: the engine did not start (log under %s)\n", home);
    return ok;
}

std::map<std::string, double> g_cpu_ns;

void BM_RunFrame(benchmark::State& state) {
    if (!StartEngine()) {
        state.SkipWithError("engine start failed");
        return;
    }
    for (int i = 0; i < 10; ++i) BXI_RunFrame();
    const int64_t calls_before = g_renderer->call_count();
    int64_t frames = 0;
    for (auto _ : state) {
        BXI_RunFrame();
        ++frames;
    }
    state.counters["renderer calls/frame"] =
        static_cast<double>(g_renderer->call_count() - calls_before) / static_cast<double>(frames);
}

// The renderer calls of one frame, as the recording renderer logs them.
std::vector<std::string> OneFrameCalls() {
    for (int i = 0; i < 10; ++i) BXI_RunFrame();  // the steady state
    g_renderer->count_only = false;
    g_renderer->ClearLog();
    BXI_RunFrame();
    std::vector<std::string> calls = g_renderer->Calls();
    g_renderer->count_only = true;
    return calls;
}

// What the anchor calls per frame; must equal the logged names of one frame: the frame's
// begin with the render-state cache cleared (blend and the eight units' sampler states set
// again), the batch buffer locked for the frame, the drawing defaults at its end, and the
// batch's end and present.
std::vector<std::string> AnchorCalls() {
    std::vector<std::string> calls = {"BeginFrame", "SetViewport", "SetBlendMode"};
    for (int unit = 0; unit < 8; ++unit) {
        calls.push_back("SetTextureAddressMode");
        calls.push_back("SetTextureFilter");
    }
    for (const char* name : {"LockVertexBuffer", "BeginDrawing", "SetCullMode", "SetDepthFunction", "SetDepthTest", "SetDepthWrite",
                             "EndDrawing", "UnlockVertexBuffer", "Present"})
        calls.push_back(name);
    return calls;
}

void BM_Anchor_HandWrittenLoop(benchmark::State& state) {
    if (!StartEngine()) {
        state.SkipWithError("engine start failed");
        return;
    }
    std::vector<std::string> names;
    for (const std::string& call : OneFrameCalls()) names.push_back(call.substr(0, call.find('(')));
    if (names != AnchorCalls()) {
        std::string logged;
        for (const std::string& n : names) logged += n + " ";
        std::fprintf(stderr, "frame_loop: a frame's renderer calls changed: %s\n", logged.c_str());
        state.SkipWithError("the anchor no longer makes a frame's renderer calls");
        return;
    }
    BX_ProgramInterface* program = BXI_GetEngineState().program;
    RendererImplementation* renderer = g_renderer;
    HeapVertexBuffer* buffer = renderer->CreateVertexBuffer(BX_VERTEX_FORMAT_POSITION, 4, 0);
    std::mutex main_loop;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(main_loop);
            renderer->BeginFrame(0);
            renderer->SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
            renderer->SetBlendMode(1);
            for (int unit = 0; unit < 8; ++unit) {
                renderer->SetTextureAddressMode(unit, 0, 0, 0);
                renderer->SetTextureFilter(unit, 1, 1, 0);
            }
            benchmark::DoNotOptimize(renderer->LockVertexBuffer(buffer));
            renderer->BeginDrawing();
            program->update(0.016f);
            program->draw(0.016f);
            renderer->SetCullMode(0);
            renderer->SetDepthFunction(3);
            renderer->SetDepthTest(false);
            renderer->SetDepthWrite(false);
            renderer->EndDrawing();
            renderer->UnlockVertexBuffer(buffer);
            renderer->Present();
        }
        std::lock_guard<std::mutex> lock(main_loop);
        benchmark::ClobberMemory();
    }
    renderer->FreeVertexBuffer(buffer);
}

BENCHMARK(BM_Anchor_HandWrittenLoop);
BENCHMARK(BM_RunFrame);

class RatioReporter : public bench_short::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0 && !run.error_occurred)
                g_cpu_ns[run.benchmark_name()] = run.GetAdjustedCPUTime();
        CheckedReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto anchor = g_cpu_ns.find("BM_Anchor_HandWrittenLoop");
    const auto frame = g_cpu_ns.find("BM_RunFrame");
    if (anchor != g_cpu_ns.end() && frame != g_cpu_ns.end())
        std::printf("frame loop, empty game: %.0f ns CPU per frame, %.1fx the hand-written loop (%.0f ns)\n",
                    frame->second, frame->second / anchor->second, anchor->second);
    if (StartEngine()) BXI_Shutdown();
    std::error_code ignored;
    if (!g_data_home.empty()) fs::remove_all(g_data_home, ignored);
    return bench_short::Finish("bench_frame_loop");
}
