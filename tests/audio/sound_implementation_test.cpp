/*
 * Tests how the engine behaves without a working back end and how set-up chooses an
 * implementation. The first tests use the null implementation and the base class defaults
 * directly; the SoundSetupTest ones hand a factory to the set-up calls and check which
 * implementation becomes current, what is printed and what happens to loaded sounds. The current
 * implementation and the back end are distinct: after a failed initialisation the null one is
 * current while the back end is kept. Samples belong to the implementation that loaded them, so
 * records are reset before it goes away.
 */
#include <gtest/gtest.h>

#include "audio/audio_test_env.h"
#include "audio/sound_channels.h"
#include "audio/sound_records.h"
#include "audio/sound_setup.h"

namespace {

using SoundImplementationTest = AudioTest;

TEST_F(SoundImplementationTest, NullImplementationLoadsWithoutSampleAndPlaysNothing) {
    SoundImplementationNull* null_imp = SoundImplementationNull::GetInstance();
    EXPECT_EQ(null_imp, SoundImplementationNull::GetInstance());
    EXPECT_STREQ(null_imp->GetName(), "SoundImp Null");
    // Installed before the load, so no back end ever gives this record a sample.
    BXI_SetSoundImplementation(null_imp);

    SoundRecord* sound = BX_Audio_LoadSound("beep");
    ASSERT_NE(sound, nullptr);
    // Loaded means that the implementation accepted the sound, not that a sample exists; code that
    // needs one must look at mixer_sample.
    EXPECT_TRUE(BX_Audio_IsSoundLoaded(sound));
    EXPECT_EQ(sound->mixer_sample, nullptr);
    EXPECT_EQ(BX_Audio_PlaySound(sound, 1, 0, 1), 0);
    EXPECT_EQ(null_imp->PlayWithLooping(sound, 1, 0, 1, true), 0);
    EXPECT_FALSE(null_imp->IsPlaying(0));

    BX_Audio_PlayMusic(sound, 1, 0);
    RunFrames(100);
    EXPECT_EQ(BX_Audio_GetCurrentMusic(), sound);  // queued and current, yet nothing plays
    EXPECT_TRUE(null_imp->ReservedQuery());
}

TEST_F(SoundImplementationTest, RetiredSlotsAnswer555AndAllButOneReport) {
    SoundImplementation* base = SoundImplementationNull::GetInstance();
    struct Case {
        int answer;
        bool reported;
    };
    // Building the table makes the calls, so the reports are complete before the loop starts.
    // Literal types pick the overload: 1 calls the int slot, the one silent case, and 1.0f the
    // float slot. That leaves seven reports from eight calls.
    const Case cases[] = {
        {base->DeprecatedMethod(1, 2, 3), true}, {base->DeprecatedMethod(1), false},
        {base->DeprecatedMethod(1, 2), true},    {base->DeprecatedMethod(), true},
        {base->DeprecatedMethod(1.0f, 2), true}, {base->DeprecatedMethod(1.0f), true},
        {base->DeprecatedMethod(1.0f, 2.0f, 3.0f), true}, {base->DeprecatedMethod(1.0f, 2.0f), true},
    };
    int expected_reports = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer, 555);
        expected_reports += c.reported ? 1 : 0;
    }
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "Calling deprecated Sound Imp method!"), expected_reports);
}

TEST_F(SoundImplementationTest, PlayWithLoopingDefaultsToPlayThenSetLooping) {
    struct PlayOnly : RecordingSoundImplementation {
        // The recording class starts a looping channel in one step; going back to the base version
        // brings its two-step default under test.
        int32_t PlayWithLooping(SoundRecord* s, float v, float p, float x, bool loop) override {
            return SoundImplementation::PlayWithLooping(s, v, p, x, loop);
        }
    } play_only;
    play_only.AddFile("a.wav", 1.0f);
    BXI_SetSoundImplementation(&play_only);
    SoundRecord* sound = BX_Audio_LoadSound("a");
    int32_t id = play_only.PlayWithLooping(sound, 1, 0, 1, true);
    ASSERT_NE(id, 0);
    EXPECT_TRUE(play_only.channels[id].loop);
    EXPECT_EQ(play_only.CountCalls("SetLooping"), 1);
    // Without looping the default makes no second call, so the count stays at the one from the
    // looping play.
    EXPECT_EQ(play_only.PlayWithLooping(sound, 1, 0, 1, false) != 0, true);
    EXPECT_EQ(play_only.CountCalls("SetLooping"), 1);
    // play_only is a local object: it must stop being current and its sample must be freed before
    // the test returns, or the engine would keep pointers to a destroyed object.
    BXI_SetSoundImplementation(&imp);
    BXI_ResetSoundRecords();  // frees the sample through the implementation that made it
}

// The set-up core initialisation, re-initialisation and shutdown run.
class SoundSetupTest : public AudioTest {
protected:
    // Static because Factory has no object to work on. Statics outlive a test, so SetUp resets
    // them each time.
    static RecordingSoundImplementation* made;
    static int factory_calls;
    static SoundImplementation* Factory() {
        ++factory_calls;
        // The engine takes charge of this object and BXI_ReleaseSoundImplementation gives it up;
        // the fixture only watches it through made and does not delete it.
        made = new RecordingSoundImplementation();
        made->SetInitializeResult(next_result);
        return made;
    }
    static bool next_result;
    void SetUp() override {
        AudioTest::SetUp();
        made = nullptr;
        factory_calls = 0;
        next_result = true;
        // Takes away the implementation that AudioTest installed, so each test starts as before
        // core initialisation.
        BXI_SetSoundImplementation(nullptr);
    }
    void TearDown() override {
        BXI_ResetSoundRecords();  // the back end's samples go before the back end
        BXI_ReleaseSoundImplementation();
        AudioTest::TearDown();
    }
};
RecordingSoundImplementation* SoundSetupTest::made = nullptr;
int SoundSetupTest::factory_calls = 0;
bool SoundSetupTest::next_result = true;

TEST_F(SoundSetupTest, NoSoundUsesTheNullImplementationWithoutMakingTheBackEnd) {
    SetSoundOff(true);
    // The result says whether a back end runs, so it is false even though the null implementation
    // is now in use.
    EXPECT_FALSE(BXI_InitializeSoundImplementation(&State(), nullptr, Factory));
    EXPECT_EQ(BXI_GetSoundImplementation(), SoundImplementationNull::GetInstance());
    EXPECT_EQ(factory_calls, 0);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Sounds disabled. Null Sound Implementation in use."), 1);
}

TEST_F(SoundSetupTest, BackEndInitialisedWithTheMasterVolume) {
    BX_Audio_SetMasterVolume(0.5f);  // before set-up: stored only
    EXPECT_TRUE(BXI_InitializeSoundImplementation(&State(), nullptr, Factory));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(BXI_GetSoundImplementation(), made);
    // The recorder's volume starts at -1, so 0.5 shows that initialisation passed the stored value
    // on.
    EXPECT_FLOAT_EQ(made->master_volume, 0.5f);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Loading Sound Implementation..."), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Sound Implementation initialized."), 1);

    // made must not be used after this; the checks below ask the engine instead.
    BXI_ReleaseSoundImplementation();
    EXPECT_EQ(BXI_GetSoundImplementation(), SoundImplementationNull::GetInstance());
    EXPECT_EQ(BXI_GetSoundBackEnd(), nullptr);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Releasing Sound Implementation."), 1);
}

TEST_F(SoundSetupTest, FailingBackEndFallsBackToNullAndIsKeptForALaterRestart) {
    // Factory reads this when it makes the back end, so it has to be set before the call.
    next_result = false;
    EXPECT_FALSE(BXI_InitializeSoundImplementation(&State(), nullptr, Factory));
    EXPECT_EQ(BXI_GetSoundImplementation(), SoundImplementationNull::GetInstance());
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "No Sound Implementation available."), 1);

    // A sound made while silent is loaded again once the back end runs.
    SoundRecord* beep = BX_Audio_LoadSound("beep");
    ASSERT_TRUE(beep && beep->loaded && !beep->mixer_sample);
    // The failed back end still exists, so it can be given the file and told to succeed before the
    // restart.
    made->AddFile("beep.wav", 0.5f);
    made->SetInitializeResult(true);
    EXPECT_TRUE(BXI_RestartSoundImplementation(&State(), nullptr, Factory));
    // Still 1: the restart initialises the kept back end again and makes no new one.
    EXPECT_EQ(factory_calls, 1);
    EXPECT_EQ(BXI_GetSoundImplementation(), made);
    // The restart's message writes "SoundImplementation" as one word, unlike the first set-up's,
    // so the two expected texts are not interchangeable.
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "SoundImplementation initialized."), 1);
    EXPECT_NE(beep->mixer_sample, nullptr);
    EXPECT_EQ(made->live_samples, 1);
}

TEST_F(SoundSetupTest, RestartShutsTheOldOneDownAndReportsSoundsThatCannotBeReloaded) {
    EXPECT_TRUE(BXI_InitializeSoundImplementation(&State(), nullptr, Factory));
    made->AddFile("drum.wav", 0.5f);
    made->AddFile("bell.wav", 0.5f);
    SoundRecord* drum = BX_Audio_LoadSound("drum");
    SoundRecord* bell = BX_Audio_LoadSound("bell");
    ASSERT_TRUE(drum && drum->loaded && bell && bell->loaded);
    // Removed after a successful load, so only the reload can fail.
    made->RemoveFile("bell.wav");

    EXPECT_TRUE(BXI_RestartSoundImplementation(&State(), nullptr, Factory));
    // Factory is not expected to run again here: the same object counts its shutdown and then
    // takes the reloads.
    EXPECT_EQ(made->shutdowns, 1);
    EXPECT_TRUE(drum->loaded);
    EXPECT_FALSE(bell->loaded);
    // Two samples were live. Freeing both and reloading drum gives 2 - 2 + 1 = 1; samples left
    // behind would make it 3.
    EXPECT_EQ(made->live_samples, 1);  // the old samples were released, not lost
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Unable to reload sound 'bell'"), 1);
}

}  // namespace
