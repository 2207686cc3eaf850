/*
 * Drives SoundImpVELM over the fake output, both directly and through the audio layer's records.
 * Loading fills a SoundRecord with a mixer sample, duration and length; Play turns it into a
 * channel id, where 0 means nothing plays; FreeSound empties the record again. Music is followed
 * through one remembered channel id. Log lines and popups are counted through recorder_, so the
 * exact texts and the number of reports are part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/sound_implementation.h"
#include "audio/sound_record.h"
#include "audio/sound_records.h"
#include "windows_backends/sound/mixer_test_env.h"
#include "windows_backends/sound/sound_fixtures.h"
#include "windows_backends/sound/sound_imp_velm.h"

namespace {

class SoundImpVELMTest : public MixerTest {
protected:
    void SetUp() override {
        // Initialize has to start the mixer itself here, so the base only sets up the fake clock
        // and output. Both must be in place before Initialize runs.
        start_mixer = false;
        MixerTest::SetUp();
        ASSERT_TRUE(imp.Initialize(nullptr, nullptr));
        VELM_Update();
    }
    void TearDown() override {
        // Shut down before the base removes the fake output and the clock.
        imp.Shutdown();
        MixerTest::TearDown();
    }
    SoundRecord Record() { return SoundRecord{}; }
    SoundImpVELM imp;
};

TEST_F(SoundImpVELMTest, LoadedRecordsGetDurationAndLength) {
    EXPECT_STREQ(imp.GetName(), "Vexlor Velvet Mixer");
    WavFields f;
    // One second at the default format: 44100 * 2 channels * 2 bytes.
    f.data_size = 176400;
    PutSound("one.wav", MakeWav(f));
    // Bytes per second 0xFFFFFFFE: a rate near 2^31, whose bytes per second pass 32 bits.
    for (int channels : {1, 2}) {
        WavFields odd = f;
        odd.channels = channels;
        // The expected durations below follow from a whole-number rate. Mono: 4294967294 / 2 =
        // 2147483647, times 2 gives 4294967294 again. Stereo: 4294967294 / 4 is cut to 1073741823,
        // times 4 gives 4294967292, hence the different divisor.
        odd.bytes_per_second = 0xFFFFFFFEu;
        PutSound("odd" + std::to_string(channels) + ".wav", MakeWav(odd));
    }
    // 22050 mono frames decode to 44100 bytes, which last one second at this rate.
    PutSound("a.ogg", EncodeOgg(Tone(22050, 1, 22050, 440), 1, 22050));
    PutSound("list.mpl", "res://a.ogg\n");
    PutSound("music.mp3", "not really");
    struct Case {
        const char* path;
        bool ok;
        // Kept apart from ok because an mp3 that exists loads with success yet leaves no sample,
        // so playing it gives 0. A play list has a sample but reports no duration or length.
        bool sample;
        float duration;
        int32_t length;
    } cases[] = {
        {"res://one.wav", true, true, 1.0f, 176400}, {"res://a.ogg", true, true, 1.0f, 44100},
        {"res://list.mpl", true, true, 0.0f, 0},     {"res://music.mp3", true, false, 0.0f, 0},
        {"res://gone.mp3", false, false, 0.0f, 0},   {"res://gone.wav", false, false, 0.0f, 0},
        {"res://gone.mpl", false, false, 0.0f, 0},
        {"res://odd1.wav", true, true, static_cast<float>(176400.0 / 4294967294.0), 176400},
        {"res://odd2.wav", true, true, static_cast<float>(176400.0 / 4294967292.0), 176400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SoundRecord r = Record();
        EXPECT_EQ(imp.LoadSound(&r, c.path), c.ok);
        EXPECT_EQ(r.mixer_sample != nullptr, c.sample);
        EXPECT_FLOAT_EQ(r.duration, c.duration);
        EXPECT_EQ(r.data_length, c.length);
        if (r.mixer_sample) {
            EXPECT_NE(imp.Play(&r, 1, 0, 1), 0);
        } else {
            EXPECT_EQ(imp.Play(&r, 1, 0, 1), 0);
        }
        // Also called for records whose load failed, so freeing must accept one without a sample.
        imp.FreeSound(&r);
        EXPECT_EQ(r.mixer_sample, nullptr);
    }
    // One, not two: the mp3 that does not exist fails without this line.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "SoundImplementation VELM pretending it can load mp3."), 1);
    EXPECT_EQ(imp.Play(nullptr, 1, 0, 1), 0);
}

TEST_F(SoundImpVELMTest, BrokenFilesLoadNothingAndKeepNothing) {
    // Starts with the right tag but is 33 bytes long, shorter than the 44-byte header.
    PutSound("bad.wav", "RIFF and nothing else of a header");
    SoundRecord r = Record();
    EXPECT_FALSE(imp.LoadSound(&r, "res://bad.wav"));
    EXPECT_EQ(r.mixer_sample, nullptr);
    EXPECT_EQ(imp.Play(&r, 1, 0, 1), 0);
}

// A damaged file says why through its reader, and the record's report does not call it
// missing; a file that is not there still is.
TEST_F(SoundImpVELMTest, DamagedSoundFileIsNotReportedAsMissing) {
    PutSound("beep.ogg", "OggS but not really");
    BXI_SetSoundImplementation(&imp);
    for (const char* name : {"res://beep", "res://gone"}) {
        SoundRecord* sound = BX_Audio_LoadSound(name);
        ASSERT_NE(sound, nullptr);
        EXPECT_FALSE(sound->loaded);
    }
    // The records are dropped while the implementation they were loaded with is still set.
    BXI_ResetSoundRecords();
    BXI_SetSoundImplementation(nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "Bad format VELM LoadSampleOgg 'res://beep.ogg': Not an Ogg Vorbis file."),
              1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Sound resource 'res://beep' could not be loaded from its file."), 1);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Sound resource 'res://beep' not found."), 0);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Sound resource 'res://gone' not found."), 1);
}

TEST_F(SoundImpVELMTest, MusicLoopsOnItsOwnChannel) {
    WavFields f;
    // 8820 bytes at 176400 bytes a second is 50 ms.
    f.data_size = 8820;
    PutSound("m.wav", MakeWav(f));
    SoundRecord r = Record();
    ASSERT_TRUE(imp.LoadSound(&r, "res://m.wav"));

    // With no music channel these three calls must do nothing and leave the id at 0.
    imp.SetMusicPaused(true);  // nothing to pause yet
    imp.SetMusicVolume(0.5f);
    imp.StopMusic();
    EXPECT_EQ(imp.music_channel(), 0);

    imp.PlayMusic(&r, 0.5f);
    int32_t first = imp.music_channel();
    ASSERT_NE(first, 0);
    EXPECT_EQ(VELM_GetLooping(first), 1);
    // 20 steps of 25 ms are 500 ms, ten times the sample's length, so only a looping channel is
    // still playing.
    for (int i = 0; i < 20; ++i) Step(25);  // well past the sample's 50 ms
    EXPECT_TRUE(imp.IsPlaying(first));
    imp.SetMusicPaused(true);
    EXPECT_EQ(VELM_GetPaused(first), 1);
    imp.SetMusicPaused(false);

    imp.PlayMusic(&r, 1.0f);  // a second track forgets the first, which plays on
    int32_t second = imp.music_channel();
    EXPECT_NE(second, first);
    EXPECT_TRUE(imp.IsPlaying(first));
    // Reaches the remembered channel alone; the first track now ends only through its own id.
    imp.StopMusic();
    EXPECT_FALSE(imp.IsPlaying(second));
    EXPECT_TRUE(imp.IsPlaying(first));
    imp.Stop(first);
    EXPECT_FALSE(imp.IsPlaying(first));
    imp.FreeSound(&r);
}

TEST_F(SoundImpVELMTest, WindowChangeAndShutdownAreLogged) {
    EXPECT_TRUE(imp.OnWindowChanged(nullptr, nullptr));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "SoundImplementation VELM acknowledging window change."), 1);
    imp.Shutdown();
    // Counted before TearDown, which calls Shutdown once more.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "SoundImplementation VELM Shutdown."), 1);
    SoundRecord r = Record();
    EXPECT_EQ(imp.Play(&r, 1, 0, 1), 0);
    // Initialised again on the same object, it plays again.
    InstallFakeOutput(false);
    // A fake output is handed over only once, so the restart needs the new one just installed. The
    // output member still points to the first, so Step and BufferOf must not be used from here on.
    EXPECT_TRUE(imp.Initialize(nullptr, nullptr));
}

}  // namespace
