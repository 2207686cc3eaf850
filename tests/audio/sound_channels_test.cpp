/*
 * Checks channel and music behaviour on the fake clock, against the recording implementation.
 * Tests make the public calls, move time with Advance (clock only) or RunFrames (clock and channel
 * updates), then compare the engine's answers and channel table with what the implementation
 * received. The engine's handle and the implementation's channel id are separate numbers, joined
 * by the record's mixer_channel. Work that proceeds over time, such as a delay, slide or fade, is
 * therefore driven with RunFrames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/audio_test_env.h"
#include "audio/sound_channels.h"
#include "audio/sound_records.h"

namespace {

class SoundChannelsTest : public AudioTest {
protected:
    // The file has to be declared before the load, which looks for the name with ".wav" added;
    // without it there would be no sample and plays would return 0.
    SoundRecord* Sound(const char* name, float duration) {
        imp.AddFile(std::string(name) + ".wav", duration);
        return BX_Audio_LoadSound(name);
    }
    int Used() {
        // Starts at -1 so that a count that was never written cannot pass for an empty table.
        int used = -1;
        BXI_GetSoundChannels(&used);
        return used;
    }
    // Returns null once the handle's channel is gone. The pointer leads into the engine's own
    // table, so look it up again after running frames.
    const SoundChannelRecord* Channel(int32_t handle) {
        int used = 0;
        const SoundChannelRecord* channels = BXI_GetSoundChannels(&used);
        for (int i = 0; i < used; ++i)
            if (channels[i].handle == handle) return &channels[i];
        return nullptr;
    }
};

TEST_F(SoundChannelsTest, ASoundRestartsOnlyAfter24Milliseconds) {
    SoundRecord* a = Sound("a", 1.0f);
    EXPECT_NE(BX_Audio_PlaySound(a, 1, 0, 1), 0);
    // Exactly 24 ms is still too soon; one more millisecond is enough. The refused play returns 0
    // and never reaches the implementation, which is why only two starts are logged.
    Advance(24);
    EXPECT_EQ(BX_Audio_PlaySound(a, 1, 0, 1), 0);
    Advance(1);
    EXPECT_NE(BX_Audio_PlaySound(a, 1, 0, 1), 0);
    EXPECT_EQ(imp.CountCalls("Play("), 2);
}

TEST_F(SoundChannelsTest, AtMost20ChannelsOfOneSoundUntilOneFinishes) {
    SoundRecord* a = Sound("a", 1.0f);
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(BX_Audio_PlaySound(a, 1, 0, 1), 0) << i;
        // 25 ms keeps the restart rule out of the way. After the loop the clock is at 500 ms and
        // the last start was at 475 ms, so the next refusal can come only from the limit of 20.
        Advance(25);
    }
    EXPECT_EQ(BX_Audio_PlaySound(a, 1, 0, 1), 0);
    // The first started 500 ms ago; it ends at 1000 ms and is asked after duration - 100 ms.
    Advance(500);
    // At 1000 ms the first channel has just ended, while the second, started at 25 ms, runs until
    // 1025 ms. One place is free.
    EXPECT_NE(BX_Audio_PlaySound(a, 1, 0, 1), 0);
    SoundRecord* b = Sound("b", 1.0f);
    EXPECT_NE(BX_Audio_PlaySound(b, 1, 0, 1), 0);  // the limit is per sound
}

TEST_F(SoundChannelsTest, ManyDelayedChannelsOfOneSoundAllStartInTurn) {
    SoundRecord* a = Sound("a", 0.5f);
    int32_t handles[30];
    for (int32_t& h : handles) {
        // Thirty requests exceed the limit of 20 and are made at one instant, yet each gets a
        // handle, because a waiting channel has not started.
        h = BX_Audio_PlaySoundDelayed(a, 1, 0, 1, false, 0.1f);
        ASSERT_NE(h, 0);
    }
    // All thirty come due together, when the spacing and the limit can turn starts away. A channel
    // dropped instead of kept waiting would leave the count below 30.
    RunFrames(3000);
    EXPECT_EQ(imp.CountCalls("Play(a"), 30);
    // Longer than the 0.5 s sound, so the last channels have ended before they are collected.
    RunFrames(1000);
    BXI_CollectFinishedSoundChannels();
    EXPECT_EQ(Used(), 0);
}

TEST_F(SoundChannelsTest, DelayedChannelsStartLaterAndPausingPostpones) {
    SoundRecord* a = Sound("a", 1.0f);
    int32_t h = BX_Audio_PlaySoundDelayed(a, 0.5f, 0.25f, 2.0f, true, 16.0f);
    ASSERT_NE(h, 0);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup,
                             "Trying to play sound 'a' with too long delay 16.0s (warning triggers at 15s)"), 1);
    EXPECT_TRUE(BX_Audio_IsSoundPlaying(h));  // waiting counts as playing
    RunFrames(10000);
    BX_Audio_SetChannelPaused(h, true);
    // The pause alone outlasts the whole delay, so a countdown that kept running would show up as
    // a start.
    RunFrames(20000);
    EXPECT_EQ(imp.CountCalls("Play("), 0);
    BX_Audio_SetChannelPaused(h, false);
    // The 16 s delay is cut to 15 s. Unpaused time is 10000 + 4990 = 14990 ms here, just short of
    // it, and the next 20 ms carry it past 15000.
    RunFrames(4990);
    EXPECT_EQ(imp.CountCalls("Play("), 0);
    RunFrames(20);
    ASSERT_EQ(imp.CountCalls("Play("), 1);
    // The values given with the request are the ones the start uses, and the handle from the
    // request still names the channel afterwards.
    EXPECT_EQ(imp.CountCalls("Play(a,0.5,0.25,2,loop)"), 1);
    EXPECT_EQ(BX_Audio_GetChannelSound(h), a);

    // A delay of 0 or less plays at once.
    SoundRecord* b = Sound("b", 1.0f);
    EXPECT_NE(BX_Audio_PlaySoundDelayed(b, 1, 0, 1, false, 0.0f), 0);
    EXPECT_EQ(imp.CountCalls("Play(b"), 1);
}

TEST_F(SoundChannelsTest, SlidesAndFadesEndExactlyAndStopFrees) {
    SoundRecord* a = Sound("a", 10.0f);
    int32_t to_half = BX_Audio_PlaySound(a, 1.0f, 0, 1);
    Advance(25);
    int32_t to_zero = BX_Audio_PlaySound(a, 1.0f, 0, 1);
    BX_Audio_SlideChannelVolume(to_half, 0.5f, 1.0f);
    BX_Audio_SlideChannelVolume(to_zero, 0.0f, 2.0f);
    // 1000 is not a multiple of 16 and the volume is compared exactly, so a slide has to end on
    // its target itself, not merely near it.
    RunFrames(1000, 16);
    ASSERT_NE(Channel(to_half), nullptr);
    EXPECT_EQ(Channel(to_half)->volume, 0.5f);
    EXPECT_EQ(imp.channels[Channel(to_half)->mixer_channel].volume, 0.5f);
    EXPECT_FALSE(Channel(to_half)->fading);
    EXPECT_TRUE(BX_Audio_IsSoundPlaying(to_zero));
    // Now 2010 ms have passed, beyond the 2 s slide. Reaching 0 frees a channel, whereas the one
    // that slid to 0.5 plays on and is the one still counted.
    RunFrames(1010, 16);
    EXPECT_EQ(Channel(to_zero), nullptr);
    EXPECT_FALSE(BX_Audio_IsSoundPlaying(to_zero));
    EXPECT_EQ(Used(), 1);
    EXPECT_EQ(imp.channels.size(), 1u);

    // A stopped handle is gone for good; handles are not reused.
    BX_Audio_StopChannel(to_half);
    EXPECT_FALSE(BX_Audio_IsSoundPlaying(to_half));
    Advance(25);
    int32_t next = BX_Audio_PlaySound(a, 1, 0, 1);
    EXPECT_GT(next, to_zero);
}

TEST_F(SoundChannelsTest, ChannelControlsReachTheImplementationOnceStarted) {
    SoundRecord* a = Sound("a", 10.0f);
    int32_t h = BX_Audio_PlaySound(a, 1, 0, 1);
    // The implementation knows the channel by this id, not by the handle.
    int32_t mixer = Channel(h)->mixer_channel;
    BX_Audio_SetChannelPan(h, -0.5f);
    BX_Audio_SetChannelPitch(h, 1.5f);
    BX_Audio_SetChannelLooping(h, true);
    BX_Audio_SetChannelVolume(h, 0.0005f);  // snapped to 0
    EXPECT_EQ(imp.channels[mixer].pan, -0.5f);
    EXPECT_EQ(imp.channels[mixer].pitch, 1.5f);
    EXPECT_TRUE(imp.channels[mixer].loop);
    EXPECT_EQ(imp.channels[mixer].volume, 0.0f);
    BX_Audio_SetChannelVolume(h, 0.00005f);  // no change worth sending
    EXPECT_EQ(imp.CountCalls("SetVolume"), 1);
    // 0 is what a refused play returns and 12345 names no channel; both are ignored, so callers
    // need not check a handle first.
    BX_Audio_SetChannelVolume(0, 1.0f);
    BX_Audio_SetChannelVolume(12345, 1.0f);
    EXPECT_EQ(imp.CountCalls("SetVolume"), 1);

    BX_Audio_SetMasterVolume(0.9995f);  // snapped to 1, the stored value: nothing sent
    EXPECT_EQ(imp.CountCalls("SetMasterVolume"), 0);
    BX_Audio_SetMasterVolume(0.25f);
    EXPECT_EQ(imp.master_volume, 0.25f);
    EXPECT_FLOAT_EQ(BXI_GetMasterVolume(), 0.25f);
}

TEST_F(SoundChannelsTest, FadingOutAWaitingChannelFreesItAtOnce) {
    SoundRecord* a = Sound("a", 1.0f);
    int32_t h = BX_Audio_PlaySoundDelayed(a, 1, 0, 1, false, 1.0f);
    // No frame runs after this call, so the channel must be freed inside it. There is no sound yet
    // to fade, and the fade would outlast the delay.
    BX_Audio_StopChannelWithFade(h, 2.0f);
    EXPECT_FALSE(BX_Audio_IsSoundPlaying(h));
    EXPECT_EQ(Used(), 0);
}

TEST_F(SoundChannelsTest, SoundOffMakesChannelCallsAnswerNothing) {
    SoundRecord* a = Sound("a", 1.0f);
    SetSoundOff(true);
    EXPECT_EQ(BX_Audio_PlaySound(a, 1, 0, 1), 0);
    EXPECT_EQ(BX_Audio_PlaySoundDelayed(a, 1, 0, 1, false, 1), 0);
    BX_Audio_PlayMusic(a, 1, 0);
    EXPECT_EQ(BX_Audio_GetCurrentMusic(), nullptr);
    // The short prefix covers sound and music starts alike. The sound was loaded before sound went
    // off, so a missing sample is not what refuses them.
    EXPECT_EQ(imp.CountCalls("Play"), 0);
}

class MusicTest : public SoundChannelsTest {};

TEST_F(MusicTest, ANewTrackWaitsForTheOldToFadeOutThenFadesIn) {
    SoundRecord* one = Sound("one", 60.0f);
    SoundRecord* two = Sound("two", 60.0f);
    BX_Audio_PlayMusic(one, 1.0f, 0.0f);
    // The implementation is told about a track in an update, so frames must run before its log is
    // checked.
    RunFrames(20);
    EXPECT_EQ(imp.CountCalls("PlayMusic(one,1)"), 1);
    EXPECT_EQ(BX_Audio_GetCurrentMusic(), one);

    BX_Audio_PlayMusic(two, 0.8f, 2.0f);
    EXPECT_EQ(BX_Audio_GetCurrentMusic(), two);  // queued
    // The old track fades over one second, whatever fade-in the new one asks for: about 0.5 is
    // left after 500 ms. The tolerance allows for the frame on which the fade began.
    RunFrames(500);
    EXPECT_EQ(imp.CountCalls("StopMusic"), 0);
    EXPECT_NEAR(imp.music_volume, 0.5f, 0.03f);
    RunFrames(520);
    EXPECT_EQ(imp.CountCalls("StopMusic"), 1);
    EXPECT_EQ(imp.CountCalls("PlayMusic(two,0)"), 1);
    // The new track starts at 0 and rises to 0.8 over its own 2 s, so 1 s gives about 0.4.
    RunFrames(1000);
    EXPECT_NEAR(imp.music_volume, 0.4f, 0.02f);
    RunFrames(1100);
    EXPECT_FLOAT_EQ(imp.music_volume, 0.8f);
}

TEST_F(MusicTest, PlayingTheCurrentTrackAgainOnlySlidesItsVolume) {
    SoundRecord* one = Sound("one", 60.0f);
    BX_Audio_PlayMusic(one, 1.0f, 0.0f);
    RunFrames(20);
    BX_Audio_PlayMusic(one, 0.5f, 3.0f);
    // The 3 s passed as fade-in does not set the slide's length: the volume has arrived within
    // 1100 ms.
    RunFrames(1100);
    EXPECT_EQ(imp.CountCalls("PlayMusic"), 1);
    EXPECT_EQ(imp.CountCalls("StopMusic"), 0);
    EXPECT_FLOAT_EQ(imp.music_volume, 0.5f);
}

TEST_F(MusicTest, PauseFreezesASlideAndStopEndsTheTrack) {
    SoundRecord* one = Sound("one", 60.0f);
    BX_Audio_PlayMusic(one, 1.0f, 0.0f);
    RunFrames(20);
    BX_Audio_SlideMusicVolume(0.0f, 1.0f);
    RunFrames(500);
    BX_Audio_SetMusicPaused(true);
    EXPECT_TRUE(imp.music_paused);
    float held = imp.music_volume;
    // Longer than what was left of the slide, so an unfrozen one would have reached 0. After the
    // pause the remaining half second fits within 600 ms.
    RunFrames(2000);
    EXPECT_EQ(imp.music_volume, held);
    BX_Audio_SetMusicPaused(false);
    RunFrames(600);
    EXPECT_EQ(imp.music_volume, 0.0f);
    EXPECT_EQ(imp.CountCalls("StopMusic"), 0);  // a plain slide to 0 keeps the track

    // The engine forgets the track at once, but the implementation hears StopMusic only when the
    // fade is over.
    BX_Audio_StopMusic(0.5f);
    EXPECT_EQ(BX_Audio_GetCurrentMusic(), nullptr);
    RunFrames(600);
    EXPECT_EQ(imp.CountCalls("StopMusic"), 1);
    BX_Audio_StopMusic(0.5f);  // no longer requested
    RunFrames(600);
    EXPECT_EQ(imp.CountCalls("StopMusic"), 1);
}

// A fade time that is not a finite number, or is negative, stops at once as no fade does.
TEST_F(MusicTest, StopFadesOfAnyTimeEndTheTrackAndTheChannel) {
    // Only 0.5 is a usable time. NaN fails every ordered comparison and an infinite fade would
    // never finish, so each needs its own case.
    const float fades[] = {0.5f, std::nanf(""), std::numeric_limits<float>::infinity(), -1.0f};
    for (float fade : fades) {
        SCOPED_TRACE(fade);
        BXI_ResetAudioState();
        BXI_UpdateSoundChannels();
        // Cleared after the reset and the update, so calls they cause are not counted in this
        // round.
        imp.calls.clear();
        SoundRecord* one = Sound("one", 60.0f);
        SoundRecord* two = Sound("two", 60.0f);
        SoundRecord* loop = Sound("loop", 1.0f);
        BX_Audio_PlayMusic(one, 1.0f, 0.0f);
        Advance(25);
        // Looping, because a 1 s sound played once would end by itself during the frames below and
        // hide a stop that failed.
        const int32_t looping = BX_Audio_PlaySoundDelayed(loop, 1, 0, 1, true, 0.0f);
        ASSERT_NE(looping, 0);
        // Read while the channel exists; after the stop the handle leads to no record.
        const int32_t mixer = Channel(looping)->mixer_channel;
        RunFrames(100);
        ASSERT_EQ(imp.CountCalls("PlayMusic(one"), 1);

        BX_Audio_StopMusic(fade);
        BX_Audio_StopChannelWithFade(looping, fade);
        RunFrames(1000);
        EXPECT_EQ(imp.CountCalls("StopMusic"), 1) << "the first track plays on";
        EXPECT_FALSE(BX_Audio_IsSoundPlaying(looping));
        EXPECT_EQ(imp.channels.count(mixer), 0u) << "the looping channel plays on";

        // A first track stuck in its fade would hold this one back for good, so its start shows
        // that the fade ended.
        BX_Audio_PlayMusic(two, 1.0f, 0.0f);
        RunFrames(100);
        EXPECT_EQ(imp.CountCalls("PlayMusic(two"), 1) << "the next track never starts";
        EXPECT_EQ(BX_Audio_GetCurrentMusic(), two);
        BXI_ResetSoundRecords();
    }
}

TEST_F(MusicTest, DeveloperWarningsAndPlaceholders) {
    SetDeveloperMode(true);
    SoundRecord* one = Sound("one", 60.0f);
    // One call can raise several warnings: both the volume and the fade time are out of range
    // here. Developer mode is switched on first because that recreates the recorder.
    BX_Audio_PlayMusic(one, 1.5f, 11.0f);
    BX_Audio_SlideMusicVolume(-1.0f, 12.0f);
    BX_Audio_StopMusic(8.0f);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BX_Audio_PlayMusic: fade_in_time is suspiciously high (11)"), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BX_Audio_PlayMusic: volume is out of range 0..1 (1.5)"), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "slide_time is suspiciously high (12)"), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "target_volume is out of range 0..1 (-1)"), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BX_Audio_StopMusic: fade_out_time is suspiciously high (8)"), 1);

    SoundRecord* none = BX_Audio_LoadSound("!NONE");
    BX_Audio_PlayMusic(none, 1, 0);
    // The first frames since track one was requested and stopped, so the zero count covers that
    // track as well as the placeholder.
    RunFrames(100);
    EXPECT_EQ(BX_Audio_GetCurrentMusic(), nullptr);
    EXPECT_EQ(imp.CountCalls("PlayMusic"), 0);
}

}  // namespace
