/*
 * Hands a test-made output to the mixer once: InstallFakeOutput parks it in g_next, and OpenFake
 * passes it on and clears g_next, so the deletes here reach only an output that no opening has
 * taken.
 */
#include "windows_backends/sound/fake_output.h"

namespace {
FakeOutput* g_next = nullptr;

VelmOutput* OpenFake(const char** failed_call, int32_t* code) {
    *failed_call = nullptr;
    *code = 0;
    FakeOutput* output = g_next;
    g_next = nullptr;
    return output;
}
}  // namespace

void FakeBuffer::Advance(uint32_t bytes) {
    if (!playing) return;
    uint32_t size = static_cast<uint32_t>(memory.size());
    play_cursor = (play_cursor + bytes) % size;
    // The write cursor leads by 10 ms of 16-bit audio: 44100 Hz stereo gives 441 * 2 * 2 = 1764
    // bytes.
    write_cursor = (play_cursor + static_cast<uint32_t>(rate / 100 * 2 * channels)) % size;
}

int32_t FakeOutput::CreateBuffer(int channels, int rate, int bytes, VelmBuffer** buffer) {
    if (static_cast<int>(buffers.size()) == fail_buffer_index) {
        // The null entry keeps later buffers at the index of their creation order.
        buffers.push_back(nullptr);
        *buffer = nullptr;
        return static_cast<int32_t>(0x80070057);
    }
    FakeBuffer* fake = new FakeBuffer(channels, rate, bytes);
    fake->auto_advance = auto_advance;
    buffers.push_back(fake);
    *buffer = fake;
    return 0;
}

FakeOutput* InstallFakeOutput(bool feeder) {
    delete g_next;
    g_next = new FakeOutput(feeder);
    VELM_SetOutputOpener(OpenFake);
    return g_next;
}

void RemoveFakeOutput() {
    delete g_next;
    g_next = nullptr;
    VELM_SetOutputOpener(nullptr);
}
