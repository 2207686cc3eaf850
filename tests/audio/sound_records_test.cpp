/*
 * Tests the table of sound records: finding or making one by name, counting references, and
 * loading and freeing its sample. A record and its sample have separate lives. With reference
 * counting on, the last release frees the sample but keeps the record, which a later LoadSound
 * fills again; with it off, the slot itself becomes free. Tests therefore check the record's
 * fields together with the implementation's log and live_samples. Cache modes decide whether a
 * lookup may make a record and whether it loads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio/audio_test_env.h"
#include "audio/sound_channels.h"
#include "audio/sound_records.h"

namespace {

using SoundRecordsTest = AudioTest;

TEST_F(SoundRecordsTest, GetSoundCountsOnceLoadSoundEveryTime) {
    imp.AddFile("a.wav", 1.0f);
    imp.AddFile("b.wav", 1.0f);
    SoundRecord* a = BX_Audio_GetSound("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(BX_Audio_GetSound("a"), a);
    // Two GetSound calls leave one reference, two LoadSound calls leave two. Either way the file
    // is read once per sound, hence two loads in all.
    EXPECT_EQ(a->reference_count, 1);
    SoundRecord* b = BX_Audio_LoadSound("b");
    EXPECT_EQ(BX_Audio_LoadSound("b"), b);
    EXPECT_EQ(b->reference_count, 2);
    EXPECT_EQ(imp.CountCalls("LoadSound"), 2);
    EXPECT_TRUE(BX_Audio_IsSoundLoaded(a));
    EXPECT_STREQ(a->resolved_path, "a.wav");
    EXPECT_EQ(a->state, 2);
    EXPECT_EQ(a->reserved, -1);
}

TEST_F(SoundRecordsTest, ReleaseAfterGetSoundWarnsHibernatesAndLoadSoundReloads) {
    imp.AddFile("a.wav", 1.0f);
    SoundRecord* a = BX_Audio_GetSound("a");
    // The one reference came from GetSound, not LoadSound. Giving it back still takes the count to
    // 0 and frees the sample, but with a warning.
    BX_Audio_ReleaseSound(a);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "Releasing sound 'a' too many times"), 1);
    EXPECT_EQ(a->reference_count, 0);
    EXPECT_EQ(a->mixer_sample, nullptr);
    EXPECT_FALSE(a->loaded);
    EXPECT_EQ(a->cache_mode, CACHE_NOTHING);
    EXPECT_EQ(imp.live_samples, 0);

    // Got again: GetSound counts a record only once and leaves its cache mode, so the sound
    // stays hibernating until LoadSound takes a reference.
    EXPECT_EQ(BX_Audio_GetSound("a"), a);
    EXPECT_EQ(a->reference_count, 0);
    EXPECT_FALSE(a->loaded);
    EXPECT_EQ(a->mixer_sample, nullptr);
    EXPECT_EQ(a->cache_mode, CACHE_NOTHING);
    // Still the load from the very first GetSound; finding the hibernating record did not touch
    // the file.
    EXPECT_EQ(imp.CountCalls("LoadSound"), 1);
    EXPECT_EQ(BX_Audio_LoadSound("a"), a);
    EXPECT_TRUE(a->loaded);
    EXPECT_EQ(a->reference_count, 1);
    EXPECT_EQ(imp.live_samples, 1);

    BX_Audio_ReleaseSound(a);
    EXPECT_FALSE(a->loaded);
    // The count is already 0: it stays there instead of going negative, and a different message is
    // reported.
    BX_Audio_ReleaseSound(a);
    EXPECT_EQ(a->reference_count, 0);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "Sound 'a' reference count less than zero."), 1);
}

TEST_F(SoundRecordsTest, ReferenceCountCapsAt4096) {
    imp.AddFile("a.wav", 1.0f);
    SoundRecord* a = nullptr;
    // One call more than the cap, so the last is held at 4096 and reported once. Only the first
    // call has to load the file.
    for (int i = 0; i < 4097; ++i) a = BX_Audio_LoadSound("a");
    EXPECT_EQ(a->reference_count, 4096);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup,
                             "Sound 'a' reference count suspiciously high: capping at 4096."), 1);
    EXPECT_EQ(imp.CountCalls("LoadSound"), 1);
}

TEST_F(SoundRecordsTest, NamesTryWavOggMp3InOrderAndExtensionsAreKept) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* resolved;  // null: nothing loads
    };
    // The first three rows remove the preferred file one at a time. A name with an extension is
    // used as it stands, even when a file with ".wav" added exists. A dot in a directory does not
    // count as an extension, so "my.dir/theme" still gets ".wav".
    const Case cases[] = {
        {"explosion", {"explosion.wav", "explosion.ogg", "explosion.mp3"}, "explosion.wav"},
        {"explosion", {"explosion.ogg", "explosion.mp3"}, "explosion.ogg"},
        {"explosion", {"explosion.mp3"}, "explosion.mp3"},
        {"explosion", {}, nullptr},
        {"music/theme.ogg", {"music/theme.ogg", "music/theme.ogg.wav"}, "music/theme.ogg"},
        {"my.dir/theme", {"my.dir/theme.wav"}, "my.dir/theme.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BXI_ResetSoundRecords();
        // A new implementation for each row, because files declared for an earlier one would
        // satisfy later lookups.
        RecordingSoundImplementation local;
        for (const std::string& f : c.files) local.AddFile(f, 1.0f);
        BXI_SetSoundImplementation(&local);
        SoundRecord* s = BX_Audio_LoadSound(c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->loaded != 0, c.resolved != nullptr);
        if (c.resolved) {
            EXPECT_STREQ(s->resolved_path, c.resolved);
        }
        // Frees the row's samples while local still exists; it is destroyed at the end of this
        // pass.
        BXI_ResetSoundRecords();
        BXI_SetSoundImplementation(&imp);
    }
    // Only the row without files reports. Finding a sound at the second or third extension is not
    // an error.
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "Sound resource 'explosion' not found."), 1);
}

TEST_F(SoundRecordsTest, DeveloperModeReportsNamesWithExtensions) {
    SetDeveloperMode(true);
    BX_Audio_GetSound("music/theme.ogg");
    BX_Audio_GetSound("theme");
    BX_Audio_GetSound("a.b");  // too short to be checked
    // None of these names has a file, so other popups may be recorded too; matching on the phrase
    // picks out the extension warning, given for the first name alone.
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "has file extension"), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup,
                             "Sound name 'music/theme.ogg' has file extension. Remove it from the file name."), 1);
}

TEST_F(SoundRecordsTest, CacheNothingAndFindOnly) {
    imp.AddFile("a.wav", 1.0f);
    EXPECT_EQ(BX_Audio_GetSoundWithCacheMode("unknown", CACHE_FIND_ONLY), nullptr);
    int used = -1;
    // The failed search must not have used up a slot.
    BXI_GetSoundRecords(&used);
    EXPECT_EQ(used, 0);

    // Makes the record without counting or loading it, and so leaves a known sound that is not in
    // memory.
    SoundRecord* a = BX_Audio_GetSoundWithCacheMode("a", CACHE_NOTHING);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->reference_count, 0);
    EXPECT_FALSE(a->loaded);
    EXPECT_EQ(BX_Audio_GetSoundWithCacheMode("a", CACHE_FIND_ONLY), a);
    EXPECT_EQ(a->reference_count, 0);

    const int one = 1;
    // Raising the count from 0 loads the sound and moves its cache mode along, so the reference
    // and the sample arrive together.
    BX_Audio_IncreaseSoundReferenceCount(a, &one);
    EXPECT_EQ(a->reference_count, 1);
    EXPECT_TRUE(a->loaded);
    EXPECT_EQ(a->cache_mode, CACHE_GPU_MEMORY);
    const int zero = 0;
    // Adding zero and passing a null sound are both accepted and change nothing.
    BX_Audio_IncreaseSoundReferenceCount(a, &zero);
    BX_Audio_IncreaseSoundReferenceCount(nullptr, &one);
    EXPECT_EQ(a->reference_count, 1);
}

TEST_F(SoundRecordsTest, TableHolds512Sounds) {
    char name[32];
    for (int i = 0; i < 512; ++i) {
        std::snprintf(name, sizeof name, "s%d", i);
        // CACHE_NOTHING fills the table without needing a file for each name.
        ASSERT_NE(BX_Audio_GetSoundWithCacheMode(name, CACHE_NOTHING), nullptr) << i;
    }
    EXPECT_EQ(BX_Audio_GetSoundWithCacheMode("one-more", CACHE_NOTHING), nullptr);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, " ! Braxo out of free sounds."), 1);
    // A full table refuses new names only; those already in it are still found.
    EXPECT_NE(BX_Audio_GetSoundWithCacheMode("s7", CACHE_FIND_ONLY), nullptr);
}

TEST_F(SoundRecordsTest, PlaceholdersAreNeitherCountedNorLoaded) {
    SoundRecord* none = BX_Audio_LoadSound("!NONE");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->cache_mode, CACHE_GPU_MEMORY);
    EXPECT_EQ(BX_Audio_LoadSound("!NONE"), none);
    // The second load adds nothing and the release below takes nothing away, so the count stays at
    // 1 and a placeholder cannot be released too often.
    EXPECT_EQ(none->reference_count, 1);
    BX_Audio_ReleaseSound(none);
    EXPECT_EQ(none->reference_count, 1);
    EXPECT_EQ(imp.CountCalls("LoadSound"), 0);
    EXPECT_EQ(BX_Audio_PlaySound(none, 1, 0, 1), 0);
}

TEST_F(SoundRecordsTest, NullNamesAreReportedAndLookedUpAsEmpty) {
    SoundRecord* s = BX_Audio_LoadSound(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "");
    EXPECT_EQ(s->name_hash, 0u);
    // Null leads to the same record through either call. GetSound passes its name on, which is why
    // the second popup names BX_Audio_GetSoundWithCacheMode.
    EXPECT_EQ(BX_Audio_GetSound(nullptr), s);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BX_Audio_LoadSound called with null parameter."), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BX_Audio_GetSoundWithCacheMode called with null parameter."), 1);
}

TEST_F(SoundRecordsTest, WithoutReferenceCountingReleaseFreesTheSlot) {
    State().reference_counting = false;
    imp.AddFile("a.wav", 1.0f);
    SoundRecord* a = BX_Audio_LoadSound("a");
    // A single release empties the slot. The pointer still refers to it, but the next new sound
    // may take it over, as "b" does below, so callers must drop it.
    BX_Audio_ReleaseSound(a);
    EXPECT_EQ(a->name, nullptr);
    EXPECT_EQ(imp.live_samples, 0);
    EXPECT_EQ(BX_Audio_GetSoundWithCacheMode("a", CACHE_FIND_ONLY), nullptr);
    EXPECT_EQ(BX_Audio_LoadSound("b"), a);  // the free slot is taken again
}

TEST_F(SoundRecordsTest, SoundOffKeepsRecordsWorkingAndReportsThemLoaded) {
    SetSoundOff(true);
    SoundRecord* a = BX_Audio_LoadSound("missing");
    ASSERT_NE(a, nullptr);
    // With sound off a missing file still counts as loaded, so code waiting for its sounds is not
    // held up. A null record is never loaded, and the file check still answers no.
    EXPECT_TRUE(BX_Audio_IsSoundLoaded(a));
    EXPECT_FALSE(BX_Audio_IsSoundLoaded(nullptr));
    EXPECT_EQ(BX_Audio_PlaySound(a, 1, 0, 1), 0);
    EXPECT_FALSE(BX_Audio_SoundFileExists("missing"));
}

TEST_F(SoundRecordsTest, BeforeCoreInitialisationNothingIsLoaded) {
    // No implementation at all differs from the null one: the record is made but stays unloaded,
    // whereas the null implementation would mark it loaded. imp still exists, so its log can show
    // that it was not called.
    BXI_SetSoundImplementation(nullptr);
    SoundRecord* a = BX_Audio_LoadSound("a");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->loaded);
    EXPECT_EQ(a->cache_mode, CACHE_NOTHING);
    EXPECT_EQ(imp.CountCalls("LoadSound"), 0);
}

TEST_F(SoundRecordsTest, ReleasingAPlayingSoundStopsItsChannelsAndTheChannelIsCollected) {
    imp.AddFile("a.wav", 2.0f);
    SoundRecord* a = BX_Audio_LoadSound("a");
    int32_t handle = BX_Audio_PlaySound(a, 1, 0, 1);
    ASSERT_NE(handle, 0);
    // The clock has not moved, so the 2 s sound cannot have ended by itself. Freeing the sample
    // removes the implementation's channel, and the engine's own entry is gone without a frame
    // being run.
    BX_Audio_ReleaseSound(a);
    EXPECT_TRUE(imp.channels.empty());
    EXPECT_FALSE(BX_Audio_IsSoundPlaying(handle));
    int used = -1;
    BXI_GetSoundChannels(&used);
    EXPECT_EQ(used, 0);
}

}  // namespace
