// Play, stop, control and free samples on the main thread while the feeder thread refills the
// channels: no data race, no use of a freed sample or a closed decoder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/fs_test_env.h"
#include "filesystem/schemes.h"
#include "platform/clock.h"
#include "windows_backends/sound/fake_output.h"
#include "windows_backends/sound/sound_fixtures.h"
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

}  // namespace
