// Channel and music calls from other threads while the main thread runs the per-frame
// update, and sounds released and loaded again on one thread while another plays them: the
// channel table, the music state and the samples stay consistent (and race-free under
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

// Stresses the audio calls from several threads on the fake clock and recording implementation of
// AudioTest. One test loads the channel table and the music with three workers, and the others
// race loading, playing and releasing a single sound. A play may be refused while a release is
// under way, so the tests do not assert on returned handles. They judge the outcome after the
// workers are joined, when one thread alone reads the records.
TEST_F(AudioConcurrencyTest, WorkersPlayAndStopWhileTheFrameUpdates) {
    SoundRecord* sounds[4];
    const char* names[4] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        // The files last 0.2, 0.3, 0.4 and 0.5 seconds, short enough for sounds to end by
        // themselves during the 400 frames of 16 ms, 6.4 seconds of fake time.
        imp.AddFile(std::string(names[i]) + ".wav", 0.2f + 0.1f * i);
        sounds[i] = BX_Audio_LoadSound(names[i]);
        ASSERT_TRUE(sounds[i] && sounds[i]->loaded);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        // The worker number is captured by value because the loop changes it. The rest is captured
        // by reference and outlives the threads, which are joined below.
        workers.emplace_back([&, w] {
            for (int i = 0; !stop.load(); ++i) {
                // The offset spreads the workers over the sounds: at i = 0 they take a, b and c.
                SoundRecord* s = sounds[(i + w) % 4];
                int32_t h = i % 3 ? BX_Audio_PlaySound(s, 0.8f, 0, 1) : BX_Audio_PlaySoundDelayed(s, 1, 0, 1, false, 0.05f);
                BX_Audio_SlideChannelVolume(h, 0.2f, 0.1f);
                // The two kinds of stop use different periods, so some handles get both: at i = 35
                // a fade is followed at once by a hard stop.
                if (i % 5 == 0) BX_Audio_StopChannelWithFade(h, 0.05f);
                if (i % 7 == 0) BX_Audio_StopChannel(h);
                BX_Audio_IsSoundPlaying(h);
                // Only the first worker changes the music, every 50th pass and in turn: i = 150
                // picks sounds[3].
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
    // With the workers gone, twenty seconds of fake time outlast the longest file and the fades,
    // so the channels can finish before the last collection.
    RunFrames(20000);
    BXI_CollectFinishedSoundChannels();
    int used = -1;
    const SoundChannelRecord* channels = BXI_GetSoundChannels(&used);
    // The loop has work only if channels are left over, and then tells a hole in the table from a
    // channel still in use.
    for (int i = 0; i < used; ++i) EXPECT_NE(channels[i].handle, 0) << "a free slot below the used count";
    EXPECT_EQ(used, 0);
}

// A sound's sample as the implementation sees it: a play that races a release was handed a
// sample still there or was refused; nothing was freed twice.
void ExpectSamplesIntact(const RecordingSoundImplementation& imp) {
    EXPECT_EQ(imp.stale_plays, 0) << "a play was handed a freed sample";
    EXPECT_EQ(imp.double_frees, 0) << "a sample was freed twice";
}

// The sound holds a sample exactly while the program holds a reference to it.
void ExpectLoadedAsCounted(const SoundRecord* sound, const RecordingSoundImplementation& imp) {
    const bool held = sound->reference_count > 0;
    EXPECT_EQ(sound->loaded != 0, held) << "count " << sound->reference_count;
    EXPECT_EQ(sound->mixer_sample != nullptr, held);
    // At most one sample can be live, as the tests that call this load a single file.
    EXPECT_EQ(imp.live_samples, held ? 1 : 0);
}

TEST_F(AudioConcurrencyTest, APlayRacingTheLastReleaseGetsALiveSampleOrIsRefused) {
    constexpr int kRounds = 400;
    imp.AddFile("a.wav", 10.0f);
    SoundRecord* a = BX_Audio_LoadSound("a");
    ASSERT_TRUE(a && a->loaded);
    // Drops the first reference, so each round goes from zero to one by the load and back to zero
    // by the worker's release.
    BX_Audio_ReleaseSound(a);
    std::atomic<int> go{0}, released{0};
    std::thread worker([&] {
        for (int round = 1; round <= kRounds; ++round) {
            while (go.load() < round) std::this_thread::yield();
            BX_Audio_ReleaseSound(a);
            released.store(round);
        }
    });
    for (int round = 1; round <= kRounds; ++round) {
        BX_Audio_LoadSound("a");  // from hibernation: loaded again
        Advance(25);
        // Lets the worker release the sound just as this thread plays it, so the play can fall
        // before, during or after the release.
        go.store(round);
        const int32_t handle = BX_Audio_PlaySound(a, 1, 0, 1);
        while (released.load() < round) std::this_thread::yield();
        BX_Audio_StopChannel(handle);
    }
    worker.join();
    ExpectSamplesIntact(imp);
    ExpectLoadedAsCounted(a, imp);
    EXPECT_TRUE(imp.channels.empty()) << "a channel of a freed sample plays on";
}

TEST_F(AudioConcurrencyTest, AWorkerReleasingAndLoadingWhileTheMainThreadPlaysAndStops) {
    imp.AddFile("a.wav", 10.0f);
    SoundRecord* a = BX_Audio_LoadSound("a");
    ASSERT_TRUE(a && a->loaded);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < 3000; ++i) {
            // Each pass takes the count from 1 to 0 and back, so it ends at 1 however the plays
            // fall in between.
            BX_Audio_ReleaseSound(a);
            BX_Audio_LoadSound("a");
        }
        finished = true;
    });
    // Runs until the worker reports its end rather than for a fixed count, so plays overlap the
    // whole series of releases.
    for (int i = 0; !finished.load(); ++i) {
        Advance(25);
        const int32_t handle = BX_Audio_PlaySound(a, 1, 0, 1);
        if (i % 3 == 0) BX_Audio_IsSoundPlaying(handle);
        BX_Audio_StopChannel(handle);
    }
    worker.join();
    ExpectSamplesIntact(imp);
    EXPECT_EQ(a->reference_count, 1);
    ExpectLoadedAsCounted(a, imp);
}

TEST_F(AudioConcurrencyTest, TwoWorkersLoadingAndReleasingLeaveOneSampleOrNone) {
    imp.AddFile("a.wav", 10.0f);
    SoundRecord* a = BX_Audio_LoadSound("a");
    ASSERT_TRUE(a && a->loaded);
    BX_Audio_ReleaseSound(a);  // hibernating: each worker's load takes it out again
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                // With two workers the count moves between 0 and 2. Only a load from 0 needs a new
                // sample and only a release to 0 gives it up, and these are the transitions the
                // workers race for.
                BX_Audio_LoadSound("a");
                BX_Audio_ReleaseSound(a);
            }
        });
    }
    for (std::thread& t : workers) t.join();
    ExpectSamplesIntact(imp);
    EXPECT_EQ(a->reference_count, 0);
    ExpectLoadedAsCounted(a, imp);
    // One more load shows that the record is still usable after the race, with one reference and
    // one live sample.
    BX_Audio_LoadSound("a");
    ExpectLoadedAsCounted(a, imp);
}

}  // namespace
