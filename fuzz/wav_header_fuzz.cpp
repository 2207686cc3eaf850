// The WAV loader on arbitrary bytes: a sample it accepts has channels, 16 bits and no more
// data than the file holds, and a channel reads it without leaving its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "windows_backends/sound/velm_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size > (1u << 20)) return 0;
    VelmMemorySource source(data, static_cast<int>(size));
    VELM_Sample sample = {};
    bool ok = LoadSampleWAV(&sample, &source, "fuzz.wav");
    if (!ok) {
        FuzzCheck(sample.data == nullptr && sample.channels == 0);
        return 0;
    }
    FuzzCheck(sample.channels > 0 && sample.bits == 16);
    FuzzCheck(sample.data_size >= 0 && static_cast<size_t>(sample.data_size) + 44 <= size);
    std::vector<uint8_t> half(4096);
    for (int loop = 0; loop < 2; ++loop) {
        VELM_Channel channel = {};
        channel.sample = &sample;
        channel.loop = loop;
        for (int i = 0; i < 3; ++i) {
            int n = VELM_ReadPCM(static_cast<int>(half.size()), &channel, half.data());
            FuzzCheck(n >= 0 && n <= static_cast<int>(half.size()));
        }
    }
    std::free(sample.data);
    return 0;
}
