// The Ogg Vorbis loader and the streaming reader over the in-memory callbacks, on arbitrary
// bytes: decoding at load time, streaming with and without looping, and the callbacks' seeks
// all stay inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

// Walks the input in 9-byte records, eight bytes of seek offset and one of origin, ten records at
// most. The position carries over from one record to the next, so a seek relative to it starts
// where the last read ended.
void CheckCallbacks(const uint8_t* data, size_t size) {
    VelmMemoryFile file{data, static_cast<int64_t>(size), 0};
    uint8_t out[64];
    for (size_t i = 0; i + 9 <= size && i < 90; i += 9) {
        int64_t offset;
        std::memcpy(&offset, data + i, sizeof offset);
        // Gives 0 to 3, so an origin beyond the three standard ones (0, 1, 2) is tried too.
        int origin = data[i + 8] % 4;
        kVelmMemoryCallbacks.seek_func(&file, offset, origin);
        FuzzCheck(file.position >= 0 && file.position <= file.size);
        // Item size and count are each 1 to 8, so a request is at most 64 bytes, exactly what out
        // holds.
        size_t n = kVelmMemoryCallbacks.read_func(out, 1 + data[i] % 8, 1 + data[i + 1] % 8, &file);
        FuzzCheck(n <= sizeof out && file.position <= file.size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size > (1u << 18)) return 0;
    CheckCallbacks(data, size);
    for (int flags : {0, 1}) {
        VelmMemorySource source(data, static_cast<int>(size));
        VELM_Sample sample = {};
        sample.load_flags = flags;
        if (!LoadSampleOgg(&sample, &source, static_cast<int>(size))) {
            // A refused load may still have left a buffer here; free accepts null.
            std::free(sample.data);
            continue;
        }
        if (sample.kind == VELM_KIND_OGG_STREAM) {
            std::vector<uint8_t> half(8192);
            // Both passes share one sample but start from a zeroed channel.
            for (int loop = 0; loop < 2; ++loop) {
                VELM_Channel channel = {};
                channel.sample = &sample;
                channel.loop = loop;
                for (int i = 0; i < 4; ++i) {
                    int n = VELM_ReadOggStream(static_cast<int>(half.size()), &channel, half.data());
                    FuzzCheck(n >= 0 && n <= static_cast<int>(half.size()));
                }
                VELM_CloseStream(&channel);
            }
        } else {
            FuzzCheck(sample.kind == VELM_KIND_PCM && sample.data_size <= VELM_DECODE_LIMIT);
        }
        // Only after the channels are closed, since they point at the sample.
        std::free(sample.data);
    }
    return 0;
}
