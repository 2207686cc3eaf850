/*
 * Loads generated WAV, Ogg Vorbis and play-list files through the VELM loaders and checks the
 * resulting sample records, including what is left of them when the input is damaged. Each case
 * writes its file with PutSound, loads it by the returned path, inspects the record and frees it
 * before the next case. Problems show up in two ways: a file that cannot be opened gives a null
 * pointer, while one that opens but cannot be used gives a record without data and a popup report.
 * The recorder is shared, so it is cleared before a case whose reports are counted. One test calls
 * the in-memory file callbacks for the Ogg decoder directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "windows_backends/sound/mixer_test_env.h"
#include "windows_backends/sound/sound_fixtures.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

using SamplesTest = MixerTest;

TEST_F(SamplesTest, WavHeaderGivesRateChannelsAndData) {
    WavFields stereo;
    stereo.data_size = 1000;
    WavFields upper = stereo;
    // The chunk id is accepted in capitals as well as in small letters.
    upper.data_id = "DATA";
    upper.channels = 1;
    upper.rate = 22050;
    for (const WavFields& f : {stereo, upper}) {
        std::string bytes = MakeWav(f);
        VELM_Sample* s = VELM_LoadSample(PutSound("a.wav", bytes).c_str(), 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, VELM_KIND_PCM);
        EXPECT_EQ(s->rate, f.rate);
        EXPECT_EQ(s->channels, f.channels);
        EXPECT_EQ(s->bits, 16);
        ASSERT_EQ(s->data_size, 1000);
        // The sound starts after 44 header bytes: 12 for RIFF, 24 for the format chunk and 8 for
        // the data chunk's id and size.
        EXPECT_EQ(0, std::memcmp(s->data, bytes.data() + 44, 1000));
        VELM_FreeSample(s);
    }
}

TEST_F(SamplesTest, BadWavHeadersFailWithTheirWarning) {
    struct Case {
        std::string bytes;
        const char* warning;
    };
    // Each of these headers departs from a good one in the field under test, so the expected
    // warning can be traced to that field.
    WavFields list;
    list.data_id = "LIST";
    WavFields eight;
    eight.bits = 8;
    WavFields riff;
    riff.riff = "RIFX";
    WavFields fmt;
    fmt.fmt = "fmtX";
    WavFields no_channels;
    no_channels.channels = 0;
    no_channels.data_size = 8;
    const Case cases[] = {
        {MakeWav(list), "DATA value 'LIST' is not 'DATA' or 'data' as expected."},
        {MakeWav(eight), "Bits per sample 8 is not 16 as expected."},
        {MakeWav(riff), "Header 'RIFX' is not RIFF as expected."},
        {MakeWav(fmt), "Format 'fmtX' is not 'fmt ' as expected."},
        {MakeWav(no_channels), "Header is damaged."},
        {MakeWav(WavFields{}).substr(0, 40), "Header is damaged."},  // cut inside the header
        {"", "Header '"},
    };
    // The empty file's case holds only the opening of its warning, so the rest of that text is not
    // checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        recorder_.Clear();
        VELM_Sample* s = VELM_LoadSample(PutSound("bad.wav", c.bytes).c_str(), 0);
        ASSERT_NE(s, nullptr);  // the file opened: the record stays, without data
        EXPECT_EQ(s->channels, 0);
        EXPECT_EQ(s->data, nullptr);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, std::string("Bad format VELM LoadSampleWAV 'res://bad.wav': ") +
                                                              c.warning),
                  1);
        VELM_FreeSample(s);
    }
    // Nothing was opened here, so there is no record to free.
    EXPECT_EQ(VELM_LoadSample("res://missing.wav", 0), nullptr);
}

TEST_F(SamplesTest, WavDataSizeIsCutToTheFileAndSaysSo) {
    // A file cut in half, one whose data chunk claims 2 GiB and one that claims 4 GiB.
    for (uint32_t claim : {1000u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        WavFields f;
        f.data_size = claim;
        recorder_.Clear();
        VELM_Sample* s = VELM_LoadSample(PutSound("big.wav", MakeWav(f, std::string(500, 'x'))).c_str(), 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->data_size, 500) << claim;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                                  "Bad format VELM LoadSampleWAV 'res://big.wav': Data chunk of " + std::to_string(claim) +
                                      " bytes, but the file ends after 500; only those are played."),
                  1)
            << claim;
        VELM_FreeSample(s);
    }
    // A whole file says nothing.
    WavFields whole;
    whole.data_size = 500;
    recorder_.Clear();
    VELM_Sample* s = VELM_LoadSample(PutSound("whole.wav", MakeWav(whole)).c_str(), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->data_size, 500);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Bad format"), 0);
    VELM_FreeSample(s);
}

TEST_F(SamplesTest, OggIsChosenByTheLastFourCharactersInAnyCase) {
    std::string ogg = EncodeOgg(Tone(4410, 1, 44100, 440), 1, 44100);
    WavFields f;
    f.data_size = 100;
    struct Case {
        const char* name;
        std::string bytes;
        int rate;
    } cases[] = {{"X.OGG", ogg, 44100}, {"x.ogg.wav", MakeWav(f), 44100}, {"y.Ogg", ogg, 44100}};
    // Only the end of the name decides: "x.ogg.wav" is read as WAV although it contains ".ogg".
    // The Ogg cases decode to 4410 mono frames of 2 bytes, which is 8820.
    for (const Case& c : cases) {
        VELM_Sample* s = VELM_LoadSample(PutSound(c.name, c.bytes).c_str(), 0);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->kind, VELM_KIND_PCM) << c.name;
        EXPECT_EQ(s->rate, c.rate) << c.name;
        EXPECT_EQ(s->data_size, std::string(c.name) == "x.ogg.wav" ? 100 : 4410 * 2) << c.name;
        VELM_FreeSample(s);
    }
}

TEST_F(SamplesTest, OggDecodedUpTo256000BytesStreamedAbove) {
    // 64000 stereo frames decode to exactly 256000 bytes.
    std::string exact = EncodeOgg(Tone(64000, 2, 44100, 440), 2, 44100);
    // One more stereo frame adds 4 bytes, giving 256004, the smallest step past the limit. The
    // limit itself still counts as small enough to decode.
    std::string longer = EncodeOgg(Tone(64001, 2, 44100, 440), 2, 44100);
    struct Case {
        const std::string* file;
        int flags;
        int kind;
        int32_t decoded;
    } cases[] = {
        {&exact, 0, VELM_KIND_PCM, 256000},       {&longer, 0, VELM_KIND_OGG_STREAM, 256004},
        {&exact, 1, VELM_KIND_OGG_STREAM, 256000}, {&longer, 2, VELM_KIND_PCM, 256004},
    };
    // Flag 1 forces streaming and flag 2 forces decoding, whatever the size; with 0 the decoded
    // length decides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        VELM_Sample* s = VELM_LoadSample(PutSound("t.ogg", *c.file).c_str(), c.flags);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, c.kind);
        EXPECT_EQ(VELM_SampleLength(s), c.decoded);
        if (c.kind == VELM_KIND_OGG_STREAM) {
            // A streamed sample keeps the encoded file in memory, so data_size is the size of the
            // Ogg file. VELM_SampleLength is the one to ask for the decoded length.
            EXPECT_EQ(s->data_size, static_cast<int32_t>(c.file->size()));
            EXPECT_EQ(0, std::memcmp(s->data, c.file->data(), c.file->size()));
        }
        VELM_FreeSample(s);
    }
}

TEST_F(SamplesTest, BrokenOggLeavesNoDataAndSaysWhy) {
    std::string ogg = EncodeOgg(Tone(4410, 1, 44100, 440), 1, 44100);
    struct Case {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"OggS but not really", "Not an Ogg Vorbis file."},
        {ogg.substr(0, 100), "Not an Ogg Vorbis file."},
        {"", "The file is empty."},
    };
    // The 100-byte piece begins as a real Ogg file but is too short to hold the Vorbis headers, so
    // it gets the same message as plain text. An empty file is reported separately.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        recorder_.Clear();
        VELM_Sample* s = VELM_LoadSample(PutSound("broken.ogg", c.bytes).c_str(), 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->channels, 0);
        EXPECT_EQ(s->data, nullptr);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                                  std::string("Bad format VELM LoadSampleOgg 'res://broken.ogg': ") + c.why),
                  1);
        VELM_FreeSample(s);
    }
}

// The decoder's output is the reference decoder's, byte for byte.
TEST_F(SamplesTest, DecodedOggEqualsOggdecRaw) {
    std::string ogg = EncodeOgg(Tone(30000, 2, 44100, 440), 2, 44100);
    std::string path = PutSound("ref.ogg", ogg);
    std::string native = Root(SCHEME_RES) + "/ref.ogg";
    std::string raw = Root(SCHEME_RES) + "/ref.raw";
    std::string command = "oggdec -Q -R -o '" + raw + "' '" + native + "'";
    // Any failure of the command skips the test instead of failing it, so a skip means that
    // nothing was compared.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "oggdec is not installed";
    std::string reference = fs_test::ReadNativeFile(raw);
    ASSERT_FALSE(reference.empty());
    // 30000 stereo frames are 120000 bytes, below the streaming limit, so flags 0 gives decoded
    // data to compare.
    VELM_Sample* s = VELM_LoadSample(path.c_str(), 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->data_size, static_cast<int32_t>(reference.size()));
    EXPECT_EQ(0, std::memcmp(s->data, reference.data(), reference.size()));
    VELM_FreeSample(s);
}

TEST(MemoryCallbacks, SeeksOutsideTheFileAreRefused) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    VelmMemoryFile file{bytes, 10, 0};
    struct Case {
        ogg_int64_t offset;
        int origin;
        int result;
        int64_t position;
    } cases[] = {
        {4, SEEK_SET, 0, 4},   {3, SEEK_CUR, 0, 7},   {-2, SEEK_END, 0, 8},  {11, SEEK_SET, -1, 8},
        {-1, SEEK_SET, -1, 8}, {1, SEEK_END, -1, 8},  {-9, SEEK_CUR, -1, 8}, {INT64_MAX, SEEK_CUR, -1, 8},
        {0, SEEK_END, 0, 10},  {0, 7, -1, 10},
    };
    // The cases share one file and run in order, each starting where the last one left off: 4,
    // then 4 + 3 = 7, then 10 - 2 = 8. A refused seek leaves the position at 8. Position 10, just
    // past the last byte, is allowed but 11 is not, and INT64_MAX from 8 must be refused without
    // the sum overflowing.
    for (const Case& c : cases) {
        EXPECT_EQ(kVelmMemoryCallbacks.seek_func(&file, c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
        EXPECT_EQ(file.position, c.position);
    }
    uint8_t out[4] = {};
    EXPECT_EQ(kVelmMemoryCallbacks.read_func(out, 1, 4, &file), 0u);  // at the end
    kVelmMemoryCallbacks.seek_func(&file, 8, SEEK_SET);
    // Four bytes are asked for as two items of two, and only two are left. The result counts
    // bytes, so it is 2 and not one item.
    EXPECT_EQ(kVelmMemoryCallbacks.read_func(out, 2, 2, &file), 2u);  // what is left
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(kVelmMemoryCallbacks.tell_func(&file), 10);
}

TEST_F(SamplesTest, PlayListsKeepPathLinesOfTheFirstFormat) {
    std::string stereo = EncodeOgg(Tone(4410, 2, 44100, 440), 2, 44100);
    std::string mono = EncodeOgg(Tone(4410, 1, 44100, 440), 1, 44100);
    PutSound("a.ogg", stereo);
    PutSound("b.ogg", stereo);
    PutSound("c.ogg", stereo);
    PutSound("m.ogg", mono);
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"res://a.ogg\n  res://b.ogg\nres://c.ogg\n", {"res://a.ogg", "res://c.ogg"}},
        {"res://a.ogg\r\nres://m.ogg\r\n\tres://b.ogg\r\nres://missing.ogg\nres://c.ogg", {"res://a.ogg", "res://c.ogg"}},
        {"res://m.ogg\nres://a.ogg\n", {"res://m.ogg"}},
        {"abcd", {}},
        {"", {}},
    };
    // A line counts only if the path starts in its first column, so lines indented by spaces or a
    // tab are dropped. Missing files are dropped too, as are entries whose format differs from the
    // first kept one: after a stereo entry the mono one goes, and after a mono entry the stereo
    // one. Both line endings work, and the last line needs none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VELM_Sample* list = VELM_LoadPlayList(PutSound("l.mpl", c.text).c_str());
        // A list without usable lines is still a valid record with no entries.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->kind, VELM_KIND_PLAY_LIST);
        ASSERT_EQ(list->entry_count, static_cast<int>(c.entries.size()));
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_STREQ(list->entries[i]->name, c.entries[i].c_str());
            // Each entry decodes to 17640 bytes at most, far below the limit at which a sample
            // loaded by itself would be streamed.
            EXPECT_EQ(list->entries[i]->kind, VELM_KIND_OGG_STREAM);  // always streamed
        }
        VELM_FreeSample(list);
    }
    EXPECT_EQ(VELM_LoadPlayList("res://none.mpl"), nullptr);
}

}  // namespace
