// Font files: the version 7 round trip (checked again by an independent python3 reader), the
// older versions, the header check and files that promise more than they hold.
#include <cstdlib>
#include <cstring>
#include <string>

#include "filesystem/schemes.h"
#include "font_test_env.h"
#include "image/image_loader.h"
#include "support/report_recorder.h"

using font_test::Bytes;
using font_test::FontTest;

namespace {

// One glyph record of versions 1 to 5.
void OldGlyph(Bytes& b, int version, int y, int x, int w, int h, int advance, const std::string& pixels) {
    // Fields appear with the version that introduced them: x from version 2, advance from 3 and a
    // kerning row of 256 bytes from 4. The order of these writes is the file layout, so moving one
    // shifts whatever is read after it.
    b.I16(y);
    if (version >= 2) b.I16(x);
    b.I16(0x7777);
    if (version >= 4) b.Raw(std::string(256, '\x02'));
    b.I16(w).I16(h);
    if (version >= 3) b.I16(advance);
    b.Raw(pixels);
}

// Builds a complete 8-bit font of version 1 to 5 in memory. Only 'A' has a size, 1x1, so its
// pixels must be four bytes; an empty string suits only a file that is meant to be cut short. The
// other 255 records are 0x0.
std::string OldFont(int version, const std::string& pixels) {
    Bytes b;
    // The version has to be a single digit because it fills exactly the eleventh byte. No glyph
    // count is written here, unlike in versions 6 and 7, so the loop below must produce exactly
    // 256 records.
    b.Raw("QEL_Font_v").U8('0' + version).U8(0).Text("LATIN-1").I32(10).I32(12).I32(14).Raw(std::string(256, '\0'));
    for (int i = 0; i < 256; ++i) {
        if (i == 'A')
            OldGlyph(b, version, 3, 1, 1, 1, 9, pixels);
        else
            OldGlyph(b, version, 0, 0, 0, 0, 4, "");
    }
    return b.data;
}

}  // namespace

TEST_F(FontTest, VersionSevenRoundTripKeepsEverything) {
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("in.mft", {'x', 0x416, 0x3002}, 24).c_str());
    ASSERT_EQ(font->glyph_count, 3);
    // These values differ from one another so that swapped fields would show. The test sets no
    // flag itself, yet expects FONT_FLAG_DISTANCE_FIELD on the font that is read back.
    font->distance_field_spread = 4.0f;
    font->distance_field_smoothing = 0.25f;
    font->scale = 0.5f;
    // The file held no rows; two glyphs get one, the middle one is stored and read back without.
    for (int i : {0, 2}) font->glyphs[i].kerning = static_cast<int8_t*>(std::calloc(3, 1));
    EXPECT_EQ(font->glyphs[1].kerning, nullptr);
    // A negative entry shows that kerning survives as a signed byte. A row has one entry per glyph
    // of the font, three here, indexed by the other glyph's position.
    font->glyphs[2].kerning[0] = -3;
    font->glyphs[0].bitmap.pixels[0] = 0x12;
    // Version 7 stores y as a float where version 6 has a 16-bit integer, so a fractional offset
    // would be lost if the older layout were written.
    font->glyphs[0].y_offset = -2.75f;
    ASSERT_TRUE(BX_Graphics_SaveFont(font, "res://out.mft"));

    FontRecord* back = BX_Graphics_LoadFont("out.mft");
    // The different file name must give a second record; comparing a font with itself would prove
    // nothing.
    ASSERT_NE(back, font);
    EXPECT_EQ(back->utf8, 1);
    EXPECT_EQ(back->baseline, 20);
    EXPECT_EQ(back->height, 24);
    EXPECT_EQ(back->line_height, 26);
    EXPECT_FLOAT_EQ(back->distance_field_spread, 4.0f);
    EXPECT_FLOAT_EQ(back->distance_field_smoothing, 0.25f);
    EXPECT_FLOAT_EQ(back->scale, 0.5f);
    EXPECT_TRUE(back->flags & FONT_FLAG_DISTANCE_FIELD);
    ASSERT_EQ(back->glyph_count, 3);
    for (int i = 0; i < 3; ++i) {
        const FontGlyph& a = font->glyphs[i];
        const FontGlyph& b = back->glyphs[i];
        EXPECT_EQ(b.code_point, a.code_point);
        EXPECT_EQ(b.y_offset, a.y_offset);
        EXPECT_EQ(b.x_offset, a.x_offset);
        EXPECT_EQ(b.advance, a.advance);
        ASSERT_EQ(b.bitmap.width, 2);
        ASSERT_EQ(b.bitmap.height, 3);
        // 2 x 3 pixels of four bytes make 24. The sizes are asserted first so that the comparison
        // stays inside both buffers.
        EXPECT_EQ(std::memcmp(a.bitmap.pixels, b.bitmap.pixels, 24), 0);
        // A missing row must come back as a null pointer and not as a row of zeros, which is why
        // presence is compared before the values.
        ASSERT_EQ(b.kerning != nullptr, a.kerning != nullptr) << i;
        for (int j = 0; b.kerning && j < 3; ++j) EXPECT_EQ(b.kerning[j], a.kerning[j]) << i << "," << j;
    }
    EXPECT_EQ(BX_Graphics_GetFontGlyph(back, 0x3002), &back->glyphs[2]);

#ifndef _WIN32
    // An independent reader of the format agrees with what was written.
    const std::string script = std::string("python3 ") + BRAXO_FONT_TESTS + "/read_mft.py " + Root(SCHEME_RES) +
                               "/out.mft > " + Root(SCHEME_RES) + "/out.txt";
    ASSERT_EQ(std::system(script.c_str()), 0);
    // The code points are printed in decimal: 120 is 'x', 1046 is 0x416 and 12290 is 0x3002. The
    // first pixel of 'x' begins with 0x12, the byte changed above, while the other two glyphs keep
    // 0xff there.
    EXPECT_EQ(fs_test::ReadNativeFile(Root(SCHEME_RES) + "/out.txt"),
              "version 7 UTF-8 baseline 20 height 24 line 26 spread 4 smoothing 0.25 scale 0.5 glyphs 3\n"
              "120 y -2.75 x 0 advance 3 kerning 0,0,0 2x3 first 0x12ffff80\n"
              "1046 y 1.5 x 0 advance 3 kerning none 2x3 first 0xffffff80\n"
              "12290 y 1.5 x 0 advance 3 kerning -3,0,0 2x3 first 0xffffff80\n");
#endif
}

TEST_F(FontTest, HeaderGivesTheVersionByItsEleventhByte) {
    Bytes six;
    // "whatever!!" is ten characters long, so the '6' lands on the eleventh byte. The load must
    // succeed although the text before it is not the usual "QEL_Font_v".
    six.Raw("whatever!!6").U8(0).Text("UTF-8").I32(5).I32(7).I32(9).I32(1);
    // A version 6 record: code point, y, x, advance, a zero byte for "no kerning row", width,
    // height, then four bytes for the single pixel.
    six.I32('q').I16(-2).I16(1).I16(6).U8(0).I16(1).I16(1).Raw(std::string("\x01\x02\x03\x04", 4));
    Put(SCHEME_RES, "six.mft", six.data);
    // Read into a distance-field font: version 6 leaves its distance-field settings alone.
    FontRecord* font = BX_Graphics_LoadFont("six.mft");
    font->flags |= FONT_FLAG_DISTANCE_FIELD;
    font->distance_field_spread = 3.0f;
    font->distance_field_smoothing = 0.5f;
    // The refresh reads the same file into the same record, so whatever the file does not mention
    // must keep the values set just above.
    EXPECT_TRUE(BX_Graphics_RefreshFont(font));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "failed to load font 'six.mft'"), 0);
    EXPECT_TRUE(font->flags & FONT_FLAG_DISTANCE_FIELD);
    EXPECT_FLOAT_EQ(font->distance_field_spread, 3.0f);
    EXPECT_FLOAT_EQ(font->distance_field_smoothing, 0.5f);
    ASSERT_EQ(font->glyph_count, 1);
    EXPECT_EQ(font->glyphs[0].code_point, 'q');
    EXPECT_FLOAT_EQ(font->glyphs[0].y_offset, -2.0f);
    EXPECT_EQ(font->glyphs[0].advance, 6);
    EXPECT_EQ(font->line_height, 9);

    // The explicit length of 18 (11 + 1 + 5 + 1) is needed because the text contains null bytes;
    // without it the string would end after the 'A'.
    Put(SCHEME_RES, "bad.mft", std::string("QEL_Font_vA\0UTF-8\0", 18));
    FontRecord* bad = BX_Graphics_LoadFont("bad.mft");
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Font 'bad.mft' has invalid header ('QEL_Font_vA')"), 1);
    // A load that fails on the header still returns a record, and looking up a glyph in it gives
    // null.
    EXPECT_EQ(BX_Graphics_GetFontGlyph(bad, 'A'), nullptr);
}

TEST_F(FontTest, OldVersionsGiveAdvanceKerningAndPixelOrder) {
    const std::string bgra("\x10\x20\x30\x40", 4);  // as stored
    // Versions 1 and 2 store no advance, so it becomes width + 1 = 2; from 3 on the stored 9
    // counts. Version 1 has no x and gives 0. Up to version 4 red is the third stored byte, 0x30,
    // and in version 5 it is the first, 0x10.
    struct Case {
        int version;
        int advance, x_offset, kerning;
        uint8_t first_red;  // red of the first pixel on an R, G, B, A renderer
    } cases[] = {
        {1, 2, 0, 0, 0x30}, {2, 2, 1, 0, 0x30}, {3, 9, 1, 0, 0x30}, {4, 9, 1, 2, 0x30}, {5, 9, 1, 2, 0x10},
    };
    for (const Case& c : cases) {
        const std::string name = "v" + std::to_string(c.version) + ".mft";
        Put(SCHEME_RES, name, OldFont(c.version, bgra));
        FontRecord* font = BX_Graphics_LoadFont(name.c_str());
        ASSERT_EQ(font->glyph_count, 256) << c.version;
        EXPECT_EQ(font->utf8, 0);
        EXPECT_EQ(font->line_height, 14);
        const FontGlyph& a = font->glyphs[int{'A'}];
        EXPECT_EQ(a.advance, c.advance) << c.version;
        EXPECT_EQ(a.x_offset, c.x_offset) << c.version;
        EXPECT_FLOAT_EQ(a.y_offset, 3.0f);
        ASSERT_NE(a.kerning, nullptr);
        // The last entry shows that the row spans all 256 glyphs. Before version 4 the file has no
        // rows, and the loaded row reads as zeros.
        EXPECT_EQ(a.kerning[255], c.kerning) << c.version;
        ASSERT_NE(a.bitmap.pixels, nullptr);
        EXPECT_EQ(a.bitmap.pixels[0], c.first_red) << c.version;
        EXPECT_EQ(a.bitmap.pixels[3], 0x40);
        EXPECT_EQ(font->glyphs[int{'B'}].bitmap.pixels, nullptr);
        // 'B' is 0 wide, so the width + 1 rule gives 1 for versions 1 and 2; later versions use
        // the stored 4.
        EXPECT_EQ(font->glyphs[int{'B'}].advance, c.version <= 2 ? 1 : 4);
    }
}

TEST_F(FontTest, ShortAndInconsistentFilesAreRefusedAndTheFontKeepsItsGlyphs) {
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("f.mft", {'a', 'b'}, 20).c_str());
    ASSERT_EQ(font->glyph_count, 2);
    const std::string good = fs_test::ReadNativeFile(Root(SCHEME_RES) + "/f.mft");

    Bytes latin10;  // an 8-bit font must hold a glyph for every byte value
    // All ten promised records are present, so the count itself is the only thing wrong with this
    // file.
    latin10.Raw("QEL_Font_v7").U8(0).Text("LATIN-1").I32(1).I32(2).I32(3).F32(0).F32(0).F32(1).I32(10);
    for (int i = 0; i < 10; ++i) latin10.I32(i).F32(0).I16(0).I16(1).U8(0).I16(0).I16(0);
    Bytes huge;  // a glyph count far beyond the file
    huge.Raw("QEL_Font_v7").U8(0).Text("UTF-8").I32(1).I32(2).I32(3).F32(0).F32(0).F32(1).I32(0x7fffffff);
    Bytes negative;
    negative.Raw("QEL_Font_v7").U8(0).Text("UTF-8").I32(1).I32(2).I32(3).F32(0).F32(0).F32(1).I32(-5);
    Bytes wide;  // one glyph promising 32767 x 32767 pixels
    wide.Raw("QEL_Font_v6").U8(0).Text("UTF-8").I32(1).I32(2).I32(3).I32(1);
    // The promised size is 32767 x 32767 x 4 = 4294705156 bytes, more than a signed 32-bit integer
    // can hold, while only four bytes follow.
    wide.I32('a').I16(0).I16(0).I16(1).U8(0).I16(32767).I16(32767).Raw("abcd");
    struct Case {
        std::string bytes;
        const char* popup;
    } cases[] = {
        {good.substr(0, good.size() - 1), "Font 'f.mft' is damaged"},
        {good.substr(0, 40), "Font 'f.mft' is damaged"},
        {good.substr(0, 5), "Font 'f.mft' has invalid header"},
        {latin10.data, "Font 'f.mft' is an 8-bit font with 10 glyphs; it needs 256."},
        {huge.data, "Font 'f.mft' is damaged: the file ends before its 2147483647 glyphs."},
        {negative.data, "Font 'f.mft' is damaged: its glyph count -5 is negative."},
        {good.substr(0, 20), "Font 'f.mft' is damaged: the file ends inside its header."},
        {wide.data, "Font 'f.mft' is damaged"},
        {OldFont(4, "").substr(0, 900), "Font 'f.mft' is damaged"},
    };
    // The cuts hit different places. One byte less ends inside the last glyph, 40 and 20 bytes end
    // inside the 46-byte header, and 5 bytes do not even reach the version. The old font is cut at
    // 900, inside its third record.
    for (const Case& c : cases) {
        Put(SCHEME_RES, "f.mft", c.bytes);
        recorder_.Clear();
        EXPECT_FALSE(BX_Graphics_RefreshFont(font));
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.popup), 1) << c.popup;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "BX_Graphics_RefreshFont: failed to load font 'f.mft'."), 1);
        // The same font goes through all cases, so it must still hold both glyphs after each
        // refusal. utf8 staying 1 matters for the two LATIN-1 files: their header must not be
        // applied before the rest has been accepted.
        ASSERT_EQ(font->glyph_count, 2) << c.popup;
        EXPECT_EQ(font->glyphs[1].code_point, 'b');
        EXPECT_EQ(font->utf8, 1);
    }
}

// A UTF-8 font's memory grows with its file: glyphs stored without a kerning row get none
// (they read as zeros), those with a row keep it; an 8-bit font keeps a row per glyph.
TEST_F(FontTest, KerningRowsAreOnlyWhatTheFileHolds) {
    constexpr int kCount = 3000;
    Bytes b;
    b.Raw("QEL_Font_v7").U8(0).Text("UTF-8").I32(10).I32(12).I32(14).F32(0).F32(0).F32(1).I32(kCount);
    for (int i = 0; i < kCount; ++i) {
        b.I32(0x4E00 + i).F32(0).I16(0).I16(5);
        // Only glyphs 7, 1007 and 2007 carry a row, which adds 9000 bytes to the file.
        if (i % 1000 == 7) {
            std::string row(kCount, '\0');
            row[6] = -2;
            b.U8(1).Raw(row);
        } else {
            b.U8(0);
        }
        b.I16(0).I16(0);
    }
    Put(SCHEME_RES, "many.mft", b.data);
    FontRecord* font = BX_Graphics_LoadFont("many.mft");
    ASSERT_EQ(font->glyph_count, kCount);
    size_t row_bytes = 0;
    for (int i = 0; i < kCount; ++i) {
        const FontGlyph& g = font->glyphs[i];
        ASSERT_EQ(g.kerning != nullptr, i % 1000 == 7) << i;
        if (g.kerning) {
            row_bytes += kCount;
            EXPECT_EQ(g.kerning[6], -2);
        }
    }
    // A row for every glyph would take 3000 x 3000 = 9000000 bytes, far more than the file, which
    // is about 60000 bytes long.
    EXPECT_LE(row_bytes, b.data.size());

    // Version 3 stores no rows at all, yet an 8-bit font must come out with one for each of its
    // 256 glyphs.
    Put(SCHEME_RES, "old.mft", OldFont(3, std::string(4, '\x7f')));
    FontRecord* latin = BX_Graphics_LoadFont("old.mft");
    ASSERT_EQ(latin->glyph_count, 256);
    for (int i = 0; i < 256; ++i) ASSERT_NE(latin->glyphs[i].kerning, nullptr) << i;
}

TEST_F(FontTest, FailedSaveIsReported) {
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("f.mft", {'a'}, 20).c_str());
    EXPECT_FALSE(BX_Graphics_SaveFont(font, "nowhere://x.mft"));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Failed to save font 'nowhere://x.mft'"), 1);
    EXPECT_FALSE(BX_Graphics_SaveFont(nullptr, "res://x.mft"));
}
