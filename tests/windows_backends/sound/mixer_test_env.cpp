/*
 * Runs the mixer on time that the test controls. SetUp puts the fake clock and output in place
 * before the mixer starts, and Step moves the cursors, then the clock, then calls VELM_Update, so
 * one refill sees both advanced. g_now is not set back between tests, so only differences in time
 * mean anything.
 */
#include "windows_backends/sound/mixer_test_env.h"

#include <atomic>

#include "filesystem/schemes.h"
#include "platform/clock.h"

namespace {
std::atomic<uint32_t> g_now{5000};
uint32_t FakeMilliseconds() { return g_now.load(); }
int64_t FakeNanoseconds() { return static_cast<int64_t>(g_now.load()) * 1000000; }
}  // namespace

void MixerTest::SetUp() {
    FileSystemTest::SetUp();
    static const BXClockSource clock{FakeMilliseconds, FakeNanoseconds};
    BXI_SetClockSource(&clock);
    output = InstallFakeOutput(false);
    if (start_mixer) {
        ASSERT_TRUE(VELM_Init(44100, 64, nullptr, 0));
        VELM_Update();  // the first step only starts the feeder's clock
    }
}

void MixerTest::TearDown() {
    // The mixer goes down first, while its output and clock are still in place.
    VELM_Shutdown();
    RemoveFakeOutput();
    BXI_SetClockSource(nullptr);
    FileSystemTest::TearDown();
}

std::string MixerTest::PutSound(const std::string& name, const std::string& bytes) {
    Put(SCHEME_RES, name, bytes);
    return "res://" + name;
}

void MixerTest::AdvanceClock(uint32_t milliseconds) { g_now += milliseconds; }

void MixerTest::Step(uint32_t milliseconds) {
    for (FakeBuffer* b : output->buffers) {
        if (!b) continue;
        uint32_t hz = b->frequency ? b->frequency : static_cast<uint32_t>(b->rate);
        // 25 ms of 44100 Hz stereo is 44100 * 2 * 2 * 25 / 1000 = 4410 bytes. The product is taken
        // in 64 bits because at this rate it passes 32 bits after about 24 seconds.
        b->Advance(static_cast<uint32_t>(static_cast<uint64_t>(hz) * b->channels * 2 * milliseconds / 1000));
    }
    AdvanceClock(milliseconds);
    VELM_Update();
}

FakeBuffer* MixerTest::BufferOf(int32_t id) {
    if (id == 0) return nullptr;
    // Channel slots were given their buffers in slot order.
    for (int slot = 0; slot < 64; ++slot) {
        if (VELM_GetChannelSlot(slot)->id == id) return output->buffers[static_cast<size_t>(slot)];
    }
    return nullptr;
}
