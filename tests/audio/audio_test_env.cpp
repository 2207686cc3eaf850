/*
 * Gives each audio test a fresh engine state, a recording sound implementation and a fake clock
 * that moves only when the test advances it. The clock value is atomic because worker threads may
 * read it while the main thread advances it.
 */
#include "audio/audio_test_env.h"

#include <atomic>

#include "audio/sound_channels.h"
#include "audio/sound_records.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "platform/clock.h"

namespace {

std::atomic<uint32_t> g_now{1000};

uint32_t FakeMilliseconds() { return g_now.load(); }
// Widened before multiplying, since 32 bits would overflow from 4295 ms on.
int64_t FakeNanoseconds() { return static_cast<int64_t>(g_now.load()) * 1000000; }

}  // namespace

void AudioTest::SetUp() {
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    // Static, so that the pointer handed over stays valid after SetUp returns.
    static const BXClockSource clock{FakeMilliseconds, FakeNanoseconds};
    g_now = 1000;
    BXI_SetClockSource(&clock);
    BXI_GetEngineState().start_milliseconds = 0;
    BXI_GetEngineState().program = &BXI_GetEngineState().host_program;
    reports = std::make_unique<ReportRecorder>(false);
    BXI_SetSoundImplementation(nullptr);
    BXI_ResetSoundRecords();
    BXI_ResetAudioState();
    BXI_SetSoundImplementation(&imp);
    BXI_UpdateSoundChannels();  // the channel clock starts now
}

void AudioTest::TearDown() {
    // The resets run while the implementation is still installed, and it is detached afterwards.
    BXI_ResetAudioState();
    BXI_ResetSoundRecords();
    BXI_SetSoundImplementation(nullptr);
    reports.reset();
    BXI_SetClockSource(nullptr);
    BXI_ResetEngineState();
}

void AudioTest::Advance(uint32_t milliseconds) { g_now += milliseconds; }

void AudioTest::RunFrames(uint32_t total_milliseconds, uint32_t frame_milliseconds) {
    // Advances in whole frames and may overshoot: 100 ms in frames of 16 takes 7 steps, 112 ms. A
    // frame length of zero would never end.
    for (uint32_t done = 0; done < total_milliseconds; done += frame_milliseconds) {
        Advance(frame_milliseconds);
        BXI_UpdateSoundChannels();
    }
}

void AudioTest::SetDeveloperMode(bool on) {
    // The old recorder is destroyed before the new one is built, so two never exist at once.
    reports.reset();
    reports = std::make_unique<ReportRecorder>(on);
}

void AudioTest::SetSoundOff(bool off) { BXI_GetEngineState().host_program.video.no_sound = off ? 1 : 0; }
