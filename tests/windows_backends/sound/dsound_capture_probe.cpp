// Plays through the real DirectSound (under Wine, into an ALSA file device) for the capture
// check (dsound_capture_check.py), which measures the recording. Each test plays one sound
// and waits until the mixer reports it finished. The sound set-up test runs the whole path
// from the audio layer's set-up through SoundImpVELM.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/sound_channels.h"
#include "audio/sound_records.h"
#include "audio/sound_setup.h"
#include "base/threading/mutex.h"
#include "core/engine_state.h"
#include "support/fs_test_env.h"
#include "filesystem/schemes.h"
#include "windows_backends/sound/sound_fixtures.h"
#include "windows_backends/sound/sound_imp_velm.h"
#include "windows_backends/sound/velm.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

class CaptureProbe : public fs_test::FileSystemTest {
protected:
    void TearDown() override {
        VELM_Shutdown();
        FileSystemTest::TearDown();
    }
    // Plays a one-second tone once with the controls and waits for its end.
    void PlayTone(int channels, double hertz, float volume, float pan, float pitch) {
        ASSERT_TRUE(VELM_Init(44100, 64, nullptr, 0)) << "DirectSound did not start";
        // Silence first, so the capture holds the whole tone after the device settled.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        WavFields f;
        f.channels = channels;
        std::string pcm = ToBytes(Tone(44100, channels, 44100, hertz, 16000));
        f.data_size = static_cast<uint32_t>(pcm.size());
        Put(SCHEME_RES, "tone.wav", MakeWav(f, pcm));
        VELM_Sample* sample = VELM_LoadSample("res://tone.wav", 0);
        ASSERT_NE(sample, nullptr);
        int32_t id = VELM_Play(sample, volume, pan, pitch, 0);
        ASSERT_NE(id, 0);
        auto start = std::chrono::steady_clock::now();
        while (VELM_GetState(id) != 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(VELM_GetState(id), 0) << "the sound did not finish";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        VELM_FreeSample(sample);
    }
};

TEST_F(CaptureProbe, Tone) { PlayTone(1, 440, 1.0f, 0.0f, 1.0f); }
TEST_F(CaptureProbe, HalfVolume) { PlayTone(1, 440, 0.5f, 0.0f, 1.0f); }
TEST_F(CaptureProbe, PanRight) { PlayTone(2, 440, 1.0f, 1.0f, 1.0f); }
TEST_F(CaptureProbe, DoublePitch) { PlayTone(1, 440, 1.0f, 0.0f, 2.0f); }

// The engine's sound set-up on this machine: the mixer when DirectSound works, the null
// implementation (with its log line) when DirectSound is switched off.
TEST_F(CaptureProbe, SoundSetUp) {
    BXI_ResetEngineState();
    BraxoState& state = BXI_GetEngineState();
    state.program = &state.host_program;
    BXI_CreateCoreMutexes();
    bool expect_mixer = std::getenv("BRAXO_EXPECT_NO_DIRECTSOUND") == nullptr;
    EXPECT_EQ(BXI_InitializeSoundImplementation(&state, nullptr, BXI_CreateSoundImpVELM), expect_mixer);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Loading Sound Implementation..."), 1);
    if (!expect_mixer) {
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "No Sound Implementation available."), 1);
        EXPECT_EQ(BXI_GetSoundImplementation(), SoundImplementationNull::GetInstance());
        BXI_ReleaseSoundImplementation();
        return;
    }
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Sound Implementation initialized."), 1);
    EXPECT_STREQ(BXI_GetSoundImplementation()->GetName(), "Vexlor Velvet Mixer");
    WavFields f;
    f.channels = 2;
    std::string pcm = ToBytes(Tone(44100, 2, 44100, 440, 16000));
    f.data_size = static_cast<uint32_t>(pcm.size());
    Put(SCHEME_RES, "beep.wav", MakeWav(f, pcm));
    SoundRecord* beep = BX_Audio_LoadSound("res://beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_TRUE(beep->loaded);
    EXPECT_FLOAT_EQ(beep->duration, 1.0f);
    EXPECT_EQ(beep->data_length, 176400);
    BXI_UpdateSoundChannels();
    int32_t handle = BX_Audio_PlaySound(beep, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(handle, 0);
    auto start = std::chrono::steady_clock::now();
    while (BX_Audio_IsSoundPlaying(handle) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        BXI_UpdateSoundChannels();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    EXPECT_FALSE(BX_Audio_IsSoundPlaying(handle));
    BXI_ResetSoundRecords();
    BXI_ReleaseSoundImplementation();
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "SoundImplementation VELM Shutdown."), 1);
}

}  // namespace
