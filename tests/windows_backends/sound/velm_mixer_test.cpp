/*
 * Drives the VELM mixer against a fake DirectSound output and checks both what its calls answer
 * and what reaches the fake buffers. Typically a test loads a generated tone, keeps the id that
 * VELM_Play returns, finds its buffer with BufferOf, then moves time on with Step and compares
 * state, volume or bytes. The stream and play-list tests also call the readers directly on a
 * channel held on the stack, where exact byte counts can be asked for. Voices and the silent
 * buffer belong to the one running mixer, so samples are freed at the end of a test, which also
 * stops the channels playing them. The start-up tests keep the fixture from starting the mixer and
 * make chosen stages of VELM_Init fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "windows_backends/sound/mixer_test_env.h"
#include "windows_backends/sound/sound_fixtures.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

class VelmMixerTest : public MixerTest {
protected:
    // A loaded WAV sample of a tone.
    VELM_Sample* Wav(const std::string& name, int channels, int frames, int rate = 44100) {
        WavFields f;
        f.channels = channels;
        f.rate = rate;
        std::string pcm = ToBytes(Tone(frames, channels, rate, 440));
        // The header must claim exactly the bytes that follow it. Samples are 16-bit, so 44100
        // mono frames give 88200 bytes, which is one second.
        f.data_size = static_cast<uint32_t>(pcm.size());
        return VELM_LoadSample(PutSound(name, MakeWav(f, pcm)).c_str(), 0);
    }
};

TEST(VelmControlMaths, VolumeCurvesPanAndFrequency) {
    struct Volume {
        float volume, master;
        int32_t log_curve;
    } volumes[] = {{0.5f, 1, -1000}, {0.25f, 1, -2000}, {0.001f, 1, -9965}, {0.0001f, 1, -10000},
                   {1, 1, 0},        {1.5f, 1, 0},      {0, 1, -10000},      {-1, 1, -10000},
                   {1, 0.5f, -1000}, {0.5f, 0.5f, -2000}};
    // The expected values follow 1000 * log2(volume * master), cut towards zero and held within
    // -10000 to 0. So 0.5 x 0.5 gives log2(0.25) = -2 and thus -2000, while 0.0001 would give
    // about -13287 and stops at -10000. Zero and negative volumes have no logarithm and count as
    // silence.
    for (const Volume& v : volumes) {
        EXPECT_EQ(VELM_BufferVolume(v.volume, v.master), v.log_curve) << v.volume << " x " << v.master;
    }
    struct Fade {
        float level;
        int32_t buffer;
    } fades[] = {{0.15f, -2833}, {0.5f, -1666}, {0.9f, -333}, {0.1f, -10000}, {1.0f, 0}, {2.0f, 0}};
    // A running fade uses a straight line instead: (level - 1) * 10000 / 3, cut towards zero, so
    // 0.5 gives -1666 where the logarithmic curve gives -1000. At 0.1 the line would give -3000,
    // but the result already drops to full silence.
    for (const Fade& f : fades) EXPECT_EQ(VELM_FadeBufferVolume(f.level, 1.0f), f.buffer) << f.level;

    EXPECT_EQ(VELM_BufferPan(2.0f), 10000);
    EXPECT_EQ(VELM_BufferPan(-0.5f), -5000);
    EXPECT_EQ(VELM_BufferFrequency(44100, 0.0f), 100u);
    // 44100 * 3 = 132300 is above the upper limit of 100000. The lower limit of 100 also catches a
    // pitch or a rate of zero.
    EXPECT_EQ(VELM_BufferFrequency(44100, 3.0f), 100000u);
    EXPECT_EQ(VELM_BufferFrequency(44100, 0.5f), 22050u);
    EXPECT_EQ(VELM_BufferFrequency(0, 1.0f), 100u);

    char text[128];
    VELM_FormatError(text, sizeof text, "CreateSoundBuffer", static_cast<int32_t>(0x80070057));
    EXPECT_STREQ(text, "CreateSoundBuffer: Invalid parameter");
    VELM_FormatError(text, sizeof text, "Lock", 0x12345);
    EXPECT_STREQ(text, "Lock: Unknown DirectSound error: 0x12345");
}

TEST_F(VelmMixerTest, SixtyFourChannelsAreFortyMonoAndTwentyFourStereo) {
    ASSERT_EQ(output->buffers.size(), 65u);  // and the silent buffer
    // Slots 0 to 39 are mono and 40 to 63 stereo; tests that count free voices or pick a buffer by
    // index depend on this order.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(output->buffers[static_cast<size_t>(i)]->channels, i < 40 ? 1 : 2) << i;
    EXPECT_EQ(output->buffers[0]->memory.size(), 88200u);
    EXPECT_EQ(output->primary_rate, 44100);
    EXPECT_TRUE(Silent()->playing);

    VELM_Sample* mono = Wav("m.wav", 1, 44100);
    VELM_Sample* stereo = Wav("s.wav", 2, 44100);
    for (int i = 0; i < 40; ++i) ASSERT_NE(VELM_Play(mono, 1, 0, 1, 0), 0) << i;
    // All 40 mono slots are taken now. The 24 stereo slots are still free, but a mono sample does
    // not fall back to them, so the call returns 0.
    EXPECT_EQ(VELM_Play(mono, 1, 0, 1, 0), 0);
    EXPECT_NE(VELM_Play(stereo, 1, 0, 1, 0), 0);
    // The silent buffer runs only while no voice plays; it starts again once the samples are freed
    // below.
    EXPECT_FALSE(Silent()->playing);

    // More than two channels never plays.
    WavFields six;
    six.channels = 6;
    six.data_size = 1200;
    VELM_Sample* surround = VELM_LoadSample(PutSound("six.wav", MakeWav(six)).c_str(), 0);
    ASSERT_NE(surround, nullptr);
    EXPECT_EQ(VELM_Play(surround, 1, 0, 1, 0), 0);
    VELM_FreeSample(surround);
    VELM_FreeSample(mono);
    VELM_FreeSample(stereo);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 0);
    EXPECT_TRUE(Silent()->playing);
}

TEST_F(VelmMixerTest, PlaySetsTheBufferControlsAndWritesTheFirstHalf) {
    VELM_Sample* s = Wav("a.wav", 1, 44100);
    // The arguments after the sample are volume, pan, pitch and loop. The pan of 2.0 is limited to
    // 1.0 before it is stored, so VELM_GetPan returns the limited value and not the one passed in.
    int32_t id = VELM_Play(s, 0.5f, 2.0f, 2.0f, 0);
    FakeBuffer* b = BufferOf(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->volume, -1000);
    EXPECT_EQ(b->pan, 10000);
    EXPECT_EQ(VELM_GetPan(id), 1.0f);
    EXPECT_EQ(b->frequency, 88200u);
    // The hardware buffer loops even though the sound does not: it is a ring whose halves are
    // refilled in turn, and the mixer itself decides when the sound has ended.
    EXPECT_TRUE(b->playing && b->looping);
    EXPECT_EQ(0, std::memcmp(b->memory.data(), s->data, 44100));  // the first half
    EXPECT_EQ(b->memory[44100], 0xAB);                            // the second is not written yet

    VELM_SetPitch(id, 0.0f);
    EXPECT_EQ(b->frequency, 100u);
    VELM_SetPitch(id, 3.0f);
    EXPECT_EQ(b->frequency, 100000u);
    VELM_SetMasterVolume(0.5f);
    // The master volume reaches voices that already play: 0.5 x 0.5 = 0.25, which is -2000.
    EXPECT_EQ(b->volume, -2000);
    EXPECT_EQ(VELM_GetState(id), 1);
    VELM_SetPaused(id, true);
    EXPECT_EQ(VELM_GetState(id), 2);
    EXPECT_FALSE(b->playing);
    VELM_FreeSample(s);
    EXPECT_EQ(VELM_GetState(id), 0);

    // The slot plays the next sound unpaused.
    VELM_Sample* next = Wav("b.wav", 1, 4410);
    // The first sound was freed while paused. The same buffer is taken again, and state 1 shows
    // that the pause did not carry over to the new sound.
    int32_t again = VELM_Play(next, 1, 0, 1, 0);
    EXPECT_EQ(BufferOf(again), b);
    EXPECT_EQ(VELM_GetState(again), 1);
    VELM_FreeSample(next);
}

TEST_F(VelmMixerTest, ANonLoopingSoundPlaysOnceThenTheChannelFinishes) {
    VELM_Sample* s = Wav("one.wav", 1, 44100);  // one second: 88200 bytes, one buffer
    int32_t id = VELM_Play(s, 1, 0, 1, 0);
    FakeBuffer* b = BufferOf(id);
    std::string heard;
    // Listen to what the buffer holds where the play cursor passes, before each refill.
    for (int step = 0; step < 60 && VELM_GetState(id) != 0; ++step) {
        uint32_t from = b->play_cursor;
        b->Advance(2205);
        for (uint32_t p = from; p != b->play_cursor; p = (p + 1) % b->memory.size())
            heard.push_back(static_cast<char>(b->memory[p]));
        AdvanceClock(25);
        VELM_Update();
    }
    EXPECT_EQ(VELM_GetState(id), 0);
    ASSERT_GE(heard.size(), 88200u);
    EXPECT_EQ(0, std::memcmp(heard.data(), s->data, 88200));
    EXPECT_LE(heard.size(), 88200u + 2205u);  // finished within one step of the end
    EXPECT_EQ(VELM_GetVoicesPlaying(), 0);
    EXPECT_TRUE(Silent()->playing);
    EXPECT_FALSE(b->playing);
    VELM_FreeSample(s);
}

TEST_F(VelmMixerTest, EndingALoopLetsTheCurrentPassFinish) {
    VELM_Sample* s = Wav("short.wav", 1, 11025);  // a quarter second: 22050 bytes
    int32_t id = VELM_Play(s, 1, 0, 1, 1);
    for (int i = 0; i < 22; ++i) Step(25);  // 550 ms: the third pass
    const VELM_Channel* ch = nullptr;
    // The slot stays the same while the channel plays, so the pointer found here can be used to
    // watch its fields change later.
    for (int slot = 0; slot < 64; ++slot)
        if (VELM_GetChannelSlot(slot)->id == id) ch = VELM_GetChannelSlot(slot);
    ASSERT_NE(ch, nullptr);
    int64_t played = ch->bytes_played;
    VELM_SetLooping(id, false);
    // Looping ends at the next pass boundary, not at once. With 48510 bytes played (550 ms), 48510
    // % 22050 = 4410 bytes of the third pass are done and 17640 remain, which is 200 ms or 8
    // steps.
    EXPECT_EQ(ch->bytes_left, 22050 - played % 22050);
    int steps = 0;
    while (VELM_GetState(id) != 0 && steps < 40) {
        Step(25);
        ++steps;
    }
    EXPECT_EQ(VELM_GetState(id), 0);
    // Mono 16-bit sound at 44100 Hz is 88.2 bytes per millisecond. The tolerance of 30 ms is a
    // little over one step, as the end is only noticed in an update.
    EXPECT_NEAR(steps * 25, (22050 - played % 22050) / 88.2, 30);
    VELM_FreeSample(s);
}

TEST_F(VelmMixerTest, FadesStepWithTheClockAndFallingToZeroStops) {
    VELM_Sample* s = Wav("long.wav", 1, 44100 * 4);
    int32_t id = VELM_Play(s, 0.5f, 0, 1, 1);
    FakeBuffer* b = BufferOf(id);
    // A target only 0.005 away from the present volume starts no fade, so the volume stays exactly
    // 0.5.
    VELM_Fade(id, 0.505f, 1.0f);  // too close to matter
    Step(100);
    EXPECT_EQ(VELM_GetVolume(id), 0.5f);

    VELM_Fade(id, 0.0f, 2.0f);
    Step(1000);
    EXPECT_NEAR(VELM_GetVolume(id), 0.25f, 0.001f);
    EXPECT_EQ(b->volume, VELM_FadeBufferVolume(0.25f, 1.0f));  // the fade curve while it runs
    // Halfway from 0.5 to 0 the level is 0.25, and the line gives -0.75 * 10000 / 3 = -2500; the
    // logarithmic curve would give -2000. One unit of slack covers rounding of the level.
    EXPECT_NEAR(b->volume, -2500, 1);
    Step(1000);
    EXPECT_EQ(VELM_GetState(id), 0);
    VELM_FreeSample(s);
}

TEST_F(VelmMixerTest, RisingFadeEndsOnTheLogarithmicCurve) {
    VELM_Sample* s = Wav("long.wav", 1, 44100 * 4);
    int32_t id = VELM_Play(s, 0.2f, 0, 1, 1);
    FakeBuffer* b = BufferOf(id);
    VELM_Fade(id, 0.5f, 1.0f);
    Step(500);
    EXPECT_NEAR(VELM_GetVolume(id), 0.35f, 0.001f);
    EXPECT_EQ(b->volume, VELM_FadeBufferVolume(VELM_GetVolume(id), 1.0f));
    // 1100 ms have passed in all, beyond the one-second fade. The volume lands exactly on its
    // target and the buffer changes from the fade line (-1666 for 0.5) to the logarithmic curve
    // (-1000).
    Step(600);
    EXPECT_EQ(VELM_GetVolume(id), 0.5f);
    EXPECT_EQ(b->volume, -1000);
    VELM_FreeSample(s);
}

TEST_F(VelmMixerTest, PauseKeepsThePlace) {
    VELM_Sample* s = Wav("one.wav", 1, 44100);
    int32_t id = VELM_Play(s, 1, 0, 1, 0);
    Step(100);
    VELM_SetPaused(id, true);
    const VELM_Channel* ch = nullptr;
    for (int slot = 0; slot < 64; ++slot)
        if (VELM_GetChannelSlot(slot)->id == id) ch = VELM_GetChannelSlot(slot);
    int32_t left = ch->bytes_left;
    // Two seconds pass, longer than the whole sound, so it would have ended if paused time
    // counted.
    for (int i = 0; i < 80; ++i) Step(25);
    EXPECT_EQ(ch->bytes_left, left);
    EXPECT_EQ(VELM_GetState(id), 2);
    VELM_SetPaused(id, false);
    Step(100);
    EXPECT_LT(ch->bytes_left, left);
    VELM_FreeSample(s);
}

TEST_F(VelmMixerTest, StreamedOggPlaysItsPcmThenSilenceAndLoopsSeamlessly) {
    std::vector<int16_t> tone = Tone(44100, 2, 44100, 440);  // 176400 bytes decoded
    std::string ogg = EncodeOgg(tone, 2, 44100);
    VELM_Sample* decoded = VELM_LoadSample(PutSound("d.ogg", ogg).c_str(), 2);
    VELM_Sample* stream = VELM_LoadSample(PutSound("s.ogg", ogg).c_str(), 1);
    ASSERT_EQ(stream->kind, VELM_KIND_OGG_STREAM);

    // This channel is not one of the mixer's slots, so the test has to close its stream itself
    // before the struct is cleared or goes out of scope.
    VELM_Channel ch{};
    ch.sample = stream;
    std::vector<uint8_t> out(200000, 0xCC);
    // The result counts decoded bytes only. The remaining 23600 bytes are filled with zeros, so
    // old buffer contents are not heard after the end.
    EXPECT_EQ(VELM_ReadOggStream(200000, &ch, out.data()), 176400);
    EXPECT_EQ(0, std::memcmp(out.data(), decoded->data, 176400));
    EXPECT_EQ(std::string(out.begin() + 176400, out.end()), std::string(200000 - 176400, '\0'));
    VELM_CloseStream(&ch);

    ch = VELM_Channel{};
    ch.sample = stream;
    ch.loop = 1;
    EXPECT_EQ(VELM_ReadOggStream(200000, &ch, out.data()), 200000);
    // With looping set, the 23600 bytes after the end are the start of the same sound, with no gap
    // between the passes.
    EXPECT_EQ(0, std::memcmp(out.data() + 176400, decoded->data, 200000 - 176400));
    VELM_CloseStream(&ch);
    VELM_FreeSample(decoded);
    VELM_FreeSample(stream);
}

TEST_F(VelmMixerTest, PlayListsPlayTheirEntriesInTurnAndStartAgain) {
    std::vector<int16_t> a = Tone(4000, 2, 44100, 440), c = Tone(3000, 2, 44100, 880);
    PutSound("a.ogg", EncodeOgg(a, 2, 44100));
    PutSound("c.ogg", EncodeOgg(c, 2, 44100));
    VELM_Sample* list = VELM_LoadPlayList(PutSound("l.mpl", "res://a.ogg\n  res://b.ogg\nres://c.ogg\n").c_str());
    ASSERT_EQ(list->entry_count, 2);
    VELM_Sample* da = VELM_LoadSample("res://a.ogg", 2);
    VELM_Sample* dc = VELM_LoadSample("res://c.ogg", 2);

    VELM_Channel ch{};
    ch.sample = list;
    // The entries decode to 4000 * 4 = 16000 and 3000 * 4 = 12000 bytes. The request covers both
    // and then the first again, so one read has to cross two entry boundaries.
    const int n = 16000 + 12000 + 16000;
    std::vector<uint8_t> out(n);
    EXPECT_EQ(VELM_ReadPlayList(n, &ch, out.data()), n);
    EXPECT_EQ(0, std::memcmp(out.data(), da->data, 16000));
    EXPECT_EQ(0, std::memcmp(out.data() + 16000, dc->data, 12000));
    EXPECT_EQ(0, std::memcmp(out.data() + 28000, da->data, 16000));
    EXPECT_EQ(ch.sample, list);
    // The channel started with loop 0; reading a play list sets it, and leaves the channel's
    // sample pointing at the list, not at the entry being read.
    EXPECT_EQ(ch.loop, 1);
    VELM_CloseStream(&ch);

    // On a channel: plays at the buffer's own rate and never stops by itself.
    int32_t id = VELM_Play(list, 1, 0, 1, 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(BufferOf(id)->frequency, 0u);
    VELM_SetPitch(id, 1.0f);
    // This is the same result as VELM_BufferFrequency(0, 1.0f), which the lower limit raises to
    // 100.
    EXPECT_EQ(BufferOf(id)->frequency, 100u);
    for (int i = 0; i < 80; ++i) Step(25);
    EXPECT_EQ(VELM_GetState(id), 1);
    VELM_FreeSample(list);
    EXPECT_EQ(VELM_GetState(id), 0);
    VELM_FreeSample(da);
    VELM_FreeSample(dc);
}

TEST_F(VelmMixerTest, UnknownAndFinishedIdsAnswerAsUnknown) {
    for (int32_t id : {0, 12345, -7}) {
        EXPECT_EQ(VELM_GetState(id), 0);
        EXPECT_EQ(VELM_GetSample(id), nullptr);
        EXPECT_EQ(VELM_GetVolume(id), 0.0f);
        EXPECT_EQ(VELM_GetLooping(id), -1);
        EXPECT_EQ(VELM_GetPaused(id), -1);
        // Stopping or changing an unknown id must simply do nothing. The value -1 is not among
        // these ids, since VELM_Stop(-1) stops all voices.
        VELM_Stop(id);
        VELM_SetVolume(id, 1);
    }
    VELM_Shutdown();
    EXPECT_EQ(VELM_GetPitch(1), 1.0f);
    // After shutdown the answer is 0, not the -1 that a running mixer gives for an unknown id.
    EXPECT_EQ(VELM_GetLooping(1), 0);
    EXPECT_EQ(VELM_Play(nullptr, 1, 0, 1, 0), 0);
}

TEST_F(VelmMixerTest, TransitionCrossFadesAndTheCallersIdNamesTheNewChannel) {
    std::vector<int16_t> a = Tone(44100, 2, 44100, 440);
    PutSound("a.ogg", EncodeOgg(a, 2, 44100));
    PutSound("b.ogg", EncodeOgg(a, 2, 44100));
    VELM_Sample* first = VELM_LoadPlayList(PutSound("1.mpl", "res://a.ogg\n").c_str());
    VELM_Sample* second = VELM_LoadPlayList(PutSound("2.mpl", "res://b.ogg\n").c_str());
    int32_t id = VELM_Play(first, 1, 0, 1, 0);
    VELM_Transition(id, second, 0, 32);
    EXPECT_EQ(VELM_GetSample(id), second);
    // The new channel starts its fade nearly silent at 0.001, and the caller's id already refers
    // to it.
    EXPECT_NEAR(VELM_GetVolume(id), 0.001f, 1e-6);
    // 210 steps are 5250 ms, just past the five-second cross-fade.
    for (int i = 0; i < 210; ++i) Step(25);
    EXPECT_NEAR(VELM_GetVolume(id), 1.0f, 0.01f);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 1);  // the old channel faded out and stopped

    // Without flags the list changes after the entry now playing.
    VELM_Transition(id, first, 0, 0);
    EXPECT_EQ(VELM_GetSample(id), first);
    VELM_FreeSample(first);
    VELM_FreeSample(second);
}

class VelmInitTest : public MixerTest {
protected:
    void SetUp() override {
        // This must be set before the base SetUp, which would otherwise start the mixer before the
        // test can prepare a failure.
        start_mixer = false;
        MixerTest::SetUp();
    }
};

TEST_F(VelmInitTest, FailuresLeaveNothingRunning) {
    output->set_window_result = static_cast<int32_t>(0x88780046);
    EXPECT_FALSE(VELM_Init(44100, 64, nullptr, 0));
    EXPECT_EQ(VELM_Play(nullptr, 1, 0, 1, 0), 0);

    // A new fake output clears the earlier failure, so that VELM_Init now gets as far as the
    // primary buffer.
    output = InstallFakeOutput(false);
    output->primary_result = static_cast<int32_t>(0x88780064);
    EXPECT_FALSE(VELM_Init(44100, 64, nullptr, 0));

    // A failed channel buffer only takes that slot out of play.
    output = InstallFakeOutput(false);
    output->fail_buffer_index = 0;
    ASSERT_TRUE(VELM_Init(44100, 64, nullptr, 0));
    WavFields f;
    f.channels = 1;
    f.data_size = 1000;
    VELM_Sample* s = VELM_LoadSample(PutSound("a.wav", MakeWav(f)).c_str(), 0);
    int played = 0;
    while (VELM_Play(s, 1, 0, 1, 0) != 0) ++played;
    // Buffer 0 is a mono slot, which leaves 39 of 40.
    EXPECT_EQ(played, 39);
    VELM_FreeSample(s);

    VELM_Shutdown();
    output = InstallFakeOutput(false);
    // 24 slots are set aside for stereo, so 16 in all cannot be divided up.
    EXPECT_FALSE(VELM_Init(44100, 16, nullptr, 0));  // fewer channels than the stereo ones
#ifndef _WIN32
    // Without DirectSound there is no output, and the mixer does not start.
    RemoveFakeOutput();
    EXPECT_FALSE(VELM_Init(44100, 64, nullptr, 0));
#endif
}

}  // namespace
