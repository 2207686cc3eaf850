// Play, stop, control and free samples on the main thread while the feeder thread refills the
// channels, and sounds of the audio layer released and loaded on other threads while the main
// thread plays them through SoundImpVELM: no data race, no use of a freed sample or a closed
// decoder, no sample freed twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/sound_channels.h"
#include "audio/sound_implementation.h"
#include "audio/sound_records.h"
#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "support/fs_test_env.h"
#include "filesystem/schemes.h"
#include "platform/clock.h"
#include "windows_backends/sound/fake_output.h"
#include "windows_backends/sound/sound_fixtures.h"
#include "windows_backends/sound/sound_imp_velm.h"
#include "windows_backends/sound/velm.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

class VelmFeederTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        FileSystemTest::SetUp();
        BXI_SetClockSource(nullptr);
        FakeOutput* output = InstallFakeOutput(true);
        output->auto_advance = 4410;  // each feeder step plays about 25 ms of stereo
        ASSERT_TRUE(VELM_Init(44100, 64, nullptr, 0));
    }
    void TearDown() override {
        VELM_Shutdown();
        RemoveFakeOutput();
        FileSystemTest::TearDown();
    }
};

TEST_F(VelmFeederTest, PlayStopAndFreeWhileTheFeederRefills) {
    Put(SCHEME_RES, "s.ogg", EncodeOgg(Tone(22050, 2, 44100, 440), 2, 44100));
    WavFields f;
    f.channels = 1;
    f.data_size = 30000;
    Put(SCHEME_RES, "m.wav", MakeWav(f));
    Put(SCHEME_RES, "l.mpl", "res://s.ogg\nres://s.ogg\n");

    for (int round = 0; round < 40; ++round) {
        VELM_Sample* stream = VELM_LoadSample("res://s.ogg", 1);
        VELM_Sample* pcm = VELM_LoadSample("res://m.wav", 0);
        VELM_Sample* list = VELM_LoadPlayList("res://l.mpl");
        ASSERT_TRUE(stream && pcm && list);
        int32_t ids[6] = {VELM_Play(stream, 1, 0, 1, round & 1), VELM_Play(stream, 0.5f, -1, 1.5f, 0),
                          VELM_Play(pcm, 1, 0, 1, 1),            VELM_Play(list, 1, 0, 1, 0),
                          VELM_Play(pcm, 0.2f, 1, 0.5f, 0),       VELM_Play(stream, 0.7f, 0, 1, 1)};
        for (int32_t id : ids) ASSERT_NE(id, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 10));
        VELM_SetVolume(ids[0], 0.3f);
        VELM_Fade(ids[5], 0.0f, 0.05f);
        VELM_SetPaused(ids[2], true);
        VELM_SetLooping(ids[2], false);
        VELM_Stop(ids[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 10));
        VELM_FreeSample(round & 1 ? stream : pcm);
        VELM_FreeSample(list);
        VELM_FreeSample(round & 1 ? pcm : stream);
        for (int32_t id : ids) EXPECT_EQ(VELM_GetState(id), 0);
    }
    EXPECT_EQ(VELM_GetVoicesPlaying(), 0);
}

std::atomic<uint32_t> g_now{5000};
uint32_t FakeMilliseconds() { return g_now.load(); }
int64_t FakeNanoseconds() { return static_cast<int64_t>(g_now.load()) * 1000000; }

// The audio layer on SoundImpVELM over a fake output whose feeder thread runs; the clock moves
// when the test says, so that one sound may start again every 25 ms.
class VelmSoundRecordRaceTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        BXI_ResetEngineState();
        BXI_InitializeMainThread();
        FileSystemTest::SetUp();
        static const BXClockSource clock{FakeMilliseconds, FakeNanoseconds};
        BXI_SetClockSource(&clock);
        FakeOutput* output = InstallFakeOutput(true);
        output->auto_advance = 4410;
        ASSERT_TRUE(imp.Initialize(nullptr, nullptr));
        BXI_ResetSoundRecords();
        BXI_ResetAudioState();
        BXI_SetSoundImplementation(&imp);
        BXI_UpdateSoundChannels();
    }
    void TearDown() override {
        BXI_ResetAudioState();
        BXI_ResetSoundRecords();
        BXI_SetSoundImplementation(nullptr);
        imp.Shutdown();
        RemoveFakeOutput();
        BXI_SetClockSource(nullptr);
        FileSystemTest::TearDown();
        BXI_ResetEngineState();
    }
    SoundImpVELM imp;
};

// Two workers each take and drop a reference of a hibernating sound (loading and freeing its
// mixer sample) while the main thread plays it: a play gets a sample still there or is
// refused, and no sample is freed twice.
TEST_F(VelmSoundRecordRaceTest, WorkersLoadAndReleaseWhileTheMainThreadPlays) {
    WavFields f;
    f.channels = 1;
    f.data_size = 8820;  // 0.1 s
    Put(SCHEME_RES, "beep.wav", MakeWav(f));
    SoundRecord* beep = BX_Audio_LoadSound("res://beep");
    ASSERT_TRUE(beep && beep->loaded);
    BX_Audio_ReleaseSound(beep);
    ASSERT_FALSE(beep->loaded);

    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                BX_Audio_LoadSound("res://beep");
                std::this_thread::yield();
                BX_Audio_ReleaseSound(beep);
            }
            ++finished;
        });
    }
    for (int i = 0; finished.load() < 2; ++i) {
        g_now += 25;
        const int32_t handle = BX_Audio_PlaySound(beep, 1, 0, 1);
        if (i % 2) BX_Audio_StopChannel(handle);
        BXI_UpdateSoundChannels();
    }
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(beep->reference_count, 0);
    EXPECT_FALSE(beep->loaded);
    EXPECT_EQ(beep->mixer_sample, nullptr);
    // Freeing the sample finished every channel that played it.
    EXPECT_EQ(VELM_GetVoicesPlaying(), 0);

    // Taken again, it plays; dropped, its channel ends with the sample.
    BX_Audio_LoadSound("res://beep");
    g_now += 25;
    EXPECT_NE(BX_Audio_PlaySound(beep, 1, 0, 1), 0);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 1);
    BX_Audio_ReleaseSound(beep);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 0);
}

}  // namespace
