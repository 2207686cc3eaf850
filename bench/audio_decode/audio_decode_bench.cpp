// Decoding an Ogg Vorbis file through the mixer's sample loader (decoded at load time) and
// through a streaming channel's reader (half a buffer at a time), against vorbisfile's own
// ov_read loop over the same bytes in the same run; prints the ratios (the anchor's time /
// the mixer's, higher is better).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/short_mode.h"
#include "windows_backends/sound/sound_fixtures.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

const std::string& OggFile() {
    // 30 s of stereo at 44.1 kHz: a chord, so the encoder has real work.
    static const std::string file = [] {
        std::vector<int16_t> a = Tone(44100 * 30, 2, 44100, 440, 6000);
        std::vector<int16_t> b = Tone(44100 * 30, 2, 44100, 659.3, 5000);
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int16_t>(a[i] + b[i]);
        return EncodeOgg(a, 2, 44100);
    }();
    return file;
}

double g_seconds[3] = {};  // anchor, loader, stream
// The PCM bytes of the file: 30 s of 16-bit stereo at 44.1 kHz. Every reader must decode them all.
constexpr int64_t kPcmBytes = int64_t{44100} * 30 * 2 * 2;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OvReadLoop(benchmark::State& state) {
    const std::string& ogg = OggFile();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        VelmMemoryFile memory{reinterpret_cast<const uint8_t*>(ogg.data()), static_cast<int64_t>(ogg.size()), 0};
        OggVorbis_File vf;
        if (ov_open_callbacks(&memory, &vf, nullptr, 0, kVelmMemoryCallbacks) != 0) {
            state.SkipWithError("ov_open_callbacks failed");
            break;
        }
        int64_t total = ov_pcm_total(&vf, -1) * ov_info(&vf, -1)->channels * 2;
        // A fresh buffer per file, as the loader makes one.
        char* out = static_cast<char*>(std::malloc(static_cast<size_t>(total)));
        int64_t filled = 0;
        int section = 0;
        while (filled < total) {
            long n = ov_read(&vf, out + filled, static_cast<int>(total - filled), 0, 2, 1, &section);
            if (n <= 0) break;
            filled += n;
        }
        ov_clear(&vf);
        g_seconds[0] += Seconds(start);
        if (total != kPcmBytes || filled != total) state.SkipWithError("ov_read decoded the wrong number of bytes");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
}

void BM_MixerLoader(benchmark::State& state) {
    const std::string& ogg = OggFile();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        VelmMemorySource source(ogg.data(), static_cast<int>(ogg.size()));
        VELM_Sample sample = {};
        sample.load_flags = 2;  // decode whatever the size
        if (!LoadSampleOgg(&sample, &source, static_cast<int>(ogg.size()))) {
            state.SkipWithError("LoadSampleOgg failed");
            break;
        }
        g_seconds[1] += Seconds(start);
        if (sample.data_size != kPcmBytes) state.SkipWithError("the loader decoded the wrong number of bytes");
        benchmark::DoNotOptimize(sample.data);
        std::free(sample.data);
    }
}

void BM_StreamReader(benchmark::State& state) {
    const std::string& ogg = OggFile();
    VELM_Sample sample = {};
    sample.kind = VELM_KIND_OGG_STREAM;
    sample.data = reinterpret_cast<uint8_t*>(const_cast<char*>(ogg.data()));
    sample.data_size = static_cast<int32_t>(ogg.size());
    std::vector<uint8_t> half(44100);  // half of a stereo channel's buffer
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        VELM_Channel channel = {};
        channel.sample = &sample;
        int64_t decoded = 0;
        for (;;) {
            const int got = VELM_ReadOggStream(static_cast<int>(half.size()), &channel, half.data());
            decoded += got;
            if (got != static_cast<int>(half.size())) break;
        }
        VELM_CloseStream(&channel);
        g_seconds[2] += Seconds(start);
        if (decoded != kPcmBytes) state.SkipWithError("the stream reader decoded the wrong number of bytes");
        benchmark::DoNotOptimize(half.data());
    }
}

BENCHMARK(BM_OvReadLoop)->Unit(benchmark::kMillisecond)->Iterations(bench_short::Iterations(8));
BENCHMARK(BM_MixerLoader)->Unit(benchmark::kMillisecond)->Iterations(bench_short::Iterations(8));
BENCHMARK(BM_StreamReader)->Unit(benchmark::kMillisecond)->Iterations(bench_short::Iterations(8));

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    OggFile();  // encoded before timing
    bench_short::CheckedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_seconds[1] > 0 && g_seconds[2] > 0) {
        std::printf("ratio loader (ov_read loop / mixer loader): %.3f\n", g_seconds[0] / g_seconds[1]);
        std::printf("ratio stream (ov_read loop / streaming reader): %.3f\n", g_seconds[0] / g_seconds[2]);
    }
    return bench_short::Finish("bench_audio_decode");
}
