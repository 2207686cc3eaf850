// Channel and music calls from other threads while the main thread runs the per-frame
// update: the channel table and the music state stay consistent (and race-free under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/audio_test_env.h"
#include "audio/sound_channels.h"
#include "audio/sound_records.h"

namespace {

using AudioConcurrencyTest = AudioTest;

TEST_F(AudioConcurrencyTest, WorkersPlayAndStopWhileTheFrameUpdates) {
    SoundRecord* sounds[4];
    const char* names[4] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        imp.AddFile(std::string(names[i]) + ".wav", 0.2f + 0.1f * i);
        sounds[i] = BX_Audio_LoadSound(names[i]);
        ASSERT_TRUE(sounds[i] && sounds[i]->loaded);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; !stop.load(); ++i) {
                SoundRecord* s = sounds[(i + w) % 4];
                int32_t h = i % 3 ? BX_Audio_PlaySound(s, 0.8f, 0, 1) : BX_Audio_PlaySoundDelayed(s, 1, 0, 1, false, 0.05f);
                BX_Audio_SlideChannelVolume(h, 0.2f, 0.1f);
                if (i % 5 == 0) BX_Audio_StopChannelWithFade(h, 0.05f);
                if (i % 7 == 0) BX_Audio_StopChannel(h);
                BX_Audio_IsSoundPlaying(h);
                if (w == 0 && i % 50 == 0) BX_Audio_PlayMusic(sounds[i / 50 % 4], 0.7f, 0.1f);
                std::this_thread::yield();
            }
        });
    }
    for (int frame = 0; frame < 400; ++frame) {
        Advance(16);
        BXI_UpdateSoundChannels();
        BXI_CollectFinishedSoundChannels();
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread& t : workers) t.join();
    RunFrames(20000);
    BXI_CollectFinishedSoundChannels();
    int used = -1;
    const SoundChannelRecord* channels = BXI_GetSoundChannels(&used);
    for (int i = 0; i < used; ++i) EXPECT_NE(channels[i].handle, 0) << "a free slot below the used count";
    EXPECT_EQ(used, 0);
}

}  // namespace
