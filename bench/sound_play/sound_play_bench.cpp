// The cost the audio layer adds to a play: BX_Audio_PlaySound followed by BX_Audio_StopChannel
// on a loaded sound (the record and channel checks, the channel lock, the channel table), on a
// sound implementation that only counts. The anchor is the same play and stop made directly on
// that implementation in the same run, so the ratio (anchor / engine, higher is better) is the
// share of a play that reaches the back end. The clock is a counter moved 25 ms per play, past
// the restart guard of one sound.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <cstdio>

#include "audio/sound_channels.h"
#include "audio/sound_implementation.h"
#include "audio/sound_record.h"
#include "audio/sound_records.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "platform/clock.h"
#include "support/short_mode.h"

namespace {

// Loads every path with a one-second sample; a play answers a new id until it is stopped.
class CountingSoundImplementation : public SoundImplementationNull {
public:
    bool LoadSound(SoundRecord* sound, const char*) override {
        sound->mixer_sample = &sample_;
        sound->duration = 1.0f;
        sound->data_length = 176400;
        return true;
    }
    void FreeSound(SoundRecord* sound) override { sound->mixer_sample = nullptr; }
    int32_t Play(SoundRecord* sound, float volume, float pan, float pitch) override {
        return PlayWithLooping(sound, volume, pan, pitch, false);
    }
    int32_t PlayWithLooping(SoundRecord* sound, float, float, float, bool) override {
        if (!sound || sound->mixer_sample != &sample_) return 0;
        ++playing;
        ++plays;
        return ++last_id_;
    }
    void Stop(int32_t channel) override {
        if (channel != 0) --playing;
    }
    bool IsPlaying(int32_t) override { return false; }

    int64_t plays = 0;
    int64_t playing = 0;

private:
    int sample_ = 0;
    int32_t last_id_ = 0;
};

std::atomic<uint32_t> g_now{1000};
uint32_t Milliseconds() { return g_now.load(std::memory_order_relaxed); }
int64_t Nanoseconds() { return static_cast<int64_t>(g_now.load(std::memory_order_relaxed)) * 1000000; }

CountingSoundImplementation g_imp;
SoundRecord* g_sound = nullptr;
double g_seconds[2] = {};  // anchor, engine
int64_t g_cycles[2] = {};

bool StartAudio() {
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    static const BXClockSource clock{Milliseconds, Nanoseconds};
    BXI_SetClockSource(&clock);
    BraxoState& state = BXI_GetEngineState();
    state.program = &state.host_program;
    BXI_SetSoundImplementation(&g_imp);
    BXI_UpdateSoundChannels();
    g_sound = BX_Audio_LoadSound("bench");
    return g_sound && g_sound->loaded;
}

// The thread's CPU time: the machines that run this are shared, and wall time counts the waits.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_DirectOnImplementation(benchmark::State& state) {
    SoundImplementation* imp = &g_imp;
    const int64_t plays_before = g_imp.plays;
    int64_t cycles = 0;
    const double start = CpuSeconds();
    for (auto _ : state) {
        g_now.fetch_add(25, std::memory_order_relaxed);
        int32_t id = imp->PlayWithLooping(g_sound, 1.0f, 0.0f, 1.0f, false);
        benchmark::DoNotOptimize(id);
        imp->Stop(id);
        ++cycles;
    }
    g_seconds[0] += CpuSeconds() - start;
    g_cycles[0] += cycles;
    if (g_imp.plays - plays_before != cycles) state.SkipWithError("a direct play was refused");
    if (g_imp.playing != 0) state.SkipWithError("a direct play was not stopped");
}

void BM_EnginePlayAndStop(benchmark::State& state) {
    const int64_t plays_before = g_imp.plays;
    int64_t cycles = 0, refused = 0;
    const double start = CpuSeconds();
    for (auto _ : state) {
        g_now.fetch_add(25, std::memory_order_relaxed);
        int32_t handle = BX_Audio_PlaySound(g_sound, 1.0f, 0.0f, 1.0f);
        if (handle == 0) ++refused;
        BX_Audio_StopChannel(handle);
        ++cycles;
    }
    g_seconds[1] += CpuSeconds() - start;
    g_cycles[1] += cycles;
    int used = -1;
    BXI_GetSoundChannels(&used);
    if (refused) state.SkipWithError("a play through the audio layer was refused");
    if (g_imp.plays - plays_before != cycles) state.SkipWithError("plays did not reach the implementation once each");
    if (g_imp.playing != 0 || used != 0) state.SkipWithError("a stopped channel was left behind");
}

BENCHMARK(BM_DirectOnImplementation)->MinTime(bench_short::MinTime(0.5));
BENCHMARK(BM_EnginePlayAndStop)->MinTime(bench_short::MinTime(0.5));

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    if (!StartAudio()) bench_short::Fail("the sound did not load");
    bench_short::CheckedReporter reporter;
    if (bench_short::Failures().empty()) benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_cycles[0] > 0 && g_cycles[1] > 0 && g_seconds[1] > 0) {
        const double direct_ns = g_seconds[0] * 1e9 / static_cast<double>(g_cycles[0]);
        const double engine_ns = g_seconds[1] * 1e9 / static_cast<double>(g_cycles[1]);
        std::printf("play and stop (CPU time): engine %.1f ns, directly on the implementation %.1f ns\n", engine_ns, direct_ns);
        std::printf("ratio (direct on the implementation / engine): %.3f\n", direct_ns / engine_ns);
    }
    return bench_short::Finish("bench_sound_play");
}
