// Shared set-up of the audio tests: a fresh engine state with the core locks, a fake clock
// that only moves when a test advances it, the engine's reports recorded, and a recording
// sound implementation installed as the current one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "audio/recording_sound_implementation.h"
#include "core/engine_state.h"
#include "support/report_recorder.h"

class AudioTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the fake clock on; BX_GetMilliseconds follows it.
    static void Advance(uint32_t milliseconds);
    // Advances in frame-sized steps, updating the channels after each.
    static void RunFrames(uint32_t total_milliseconds, uint32_t frame_milliseconds = 10);
    // Recreates the report recorder, in or out of developer mode.
    void SetDeveloperMode(bool on);
    static void SetSoundOff(bool off);
    static BraxoState& State() { return BXI_GetEngineState(); }

    std::unique_ptr<ReportRecorder> reports;
    RecordingSoundImplementation imp;
};
