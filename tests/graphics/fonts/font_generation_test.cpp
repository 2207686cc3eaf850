// Fonts generated from a source database and a TrueType file: sizes and output scale, glyph
// sets from strings, kerning, distance fields, the written font file, and the atlas limits.
#include <cstdlib>
#include <string>
#include <vector>

#include "filesystem/file_api.h"
#include "filesystem/schemes.h"
#include "font_test_env.h"
#include "graphics/fonts/font_generation.h"
#include "support/report_recorder.h"

using font_test::FontTest;

namespace {

// Fixture for fonts that exist only as a source database. PutSource writes "<name>.xml"; loading
// <name>, which has no file yet, then generates the font from that source, writes it out under
// <name> and reads it back.
class FontGeneration : public FontTest {
protected:
    // GoogleTest calls only the most derived SetUp, so the base version has to be called from
    // here, and before Put is used.
    void SetUp() override {
        FontTest::SetUp();
        UseFallbackFont();  // the face the expected renderings are made with
        // The sources name this copy in their INPUT node. It is the same face that Render draws
        // with, which is what makes a comparison pixel by pixel possible.
        Put(SCHEME_RES, "DejaVuSans.ttf", fs_test::ReadNativeFile(BRAXO_FALLBACK_TTF));
    }
    // Writes "<name>.xml" with the settings nodes and the other arrays given as XML.
    void PutSource(const std::string& name, const std::string& settings, const std::string& arrays = "") {
        // The names passed in already end in ".mft", so "plain.mft" becomes "plain.mft.xml". The
        // extra arrays are placed beside the settings array, not inside it.
        Put(SCHEME_RES, name + ".xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"settings\">\n" + settings + "\n</array>\n" + arrays + "\n</root>\n");
    }
};

// The glyph's alpha equals FreeType's coverage x 1.5, where generation clears alpha up to 4.
void ExpectRendering(const FontGlyph& glyph, const font_test::Rendering& expected) {
    // The sizes are asserted first because the loop uses offsets of the expected image to index
    // the glyph's pixels. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(glyph.bitmap.width, expected.width);
    ASSERT_EQ(glyph.bitmap.height, expected.height);
    int differing = 0;
    for (size_t i = 0; i < expected.rgba.size(); i += 4) {
        // Only alpha is compared, the fourth byte of each pixel. An expected 4 counts as 0, while
        // an expected 5 must be matched exactly.
        const int want = expected.rgba[i + 3] <= 4 ? 0 : expected.rgba[i + 3];
        differing += glyph.bitmap.pixels[i + 3] != want ? 1 : 0;
    }
    // Counting the differences gives one failure for a wrong glyph instead of one for each pixel.
    EXPECT_EQ(differing, 0);
}

TEST_F(FontGeneration, TrueTypeSourcesRenderAtTheirSizeTimesTheOutputScaleAndAreWrittenOut) {
    // The size without a size_px setting is 22, and the output scale multiplies it: "1/2" gives 11
    // and "2" gives 44. A scale of 20 is out of range, so it is reported and the font is still
    // generated at 22.
    struct Case {
        const char* name;
        const char* extra;  // settings beyond VERSION and INPUT
        int pixel_size;
        const char* popup;
    } cases[] = {
        {"plain.mft", "", 22, nullptr},
        {"half.mft", "<node id=\"OUTPUT\" scale=\"1/2\" />", 11, nullptr},
        {"sized.mft", "<node id=\"OUTPUT\" scale=\"2\" />", 44, nullptr},
        {"wild.mft", "<node id=\"OUTPUT\" scale=\"20\" />", 22,
         "BXI_GenerateFontFromSource: scale factor 20 for font wild.mft is invalid. Use values > 0 and < 10."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutSource(c.name, std::string("<node id=\"VERSION\" value=\"2\" />\n<node id=\"INPUT\" ttf=\"DejaVuSans.ttf\" />\n") + c.extra,
                  "<array id=\"glyphs\"><node id=\"65\" /><node id=\"86\" /></array>");
        // Popups are counted per case, so those of the case before have to go first.
        recorder_.Clear();
        FontRecord* font = BX_Graphics_LoadFont(c.name);
        ASSERT_NE(font, nullptr);
        if (c.popup) EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.popup), 1);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "failed to load font"), 0);
        EXPECT_TRUE(BX_FileSystem_FileExists(c.name)) << "the generated font is written and read back";
        // A source with a glyphs array gives an 8-bit font, which has a record for each byte value
        // although only 65 and 86 are listed.
        ASSERT_EQ(font->glyph_count, 256);
        EXPECT_EQ(font->utf8, 0);
        // The output scale goes into the rendered size alone. If it also ended up in the font's
        // own scale, it would be applied twice when drawing.
        EXPECT_FLOAT_EQ(font->scale, 1.0f);
        EXPECT_GT(font->height, c.pixel_size / 2);
        ExpectRendering(font->glyphs[(int)'A'], Render('A', c.pixel_size));
        EXPECT_TRUE(font->atlas.hardware.loaded);
        // Without a lower-case glyph of its own, "a" borrows the record of "A".
        EXPECT_EQ(font->glyphs[(int)'a'].bitmap.pixels, font->glyphs[(int)'A'].bitmap.pixels);
        EXPECT_EQ(font->glyphs[(int)'a'].advance, font->glyphs[(int)'A'].advance);
        EXPECT_EQ(font->glyphs[(int)'B'].bitmap.pixels, nullptr) << "only the listed glyphs are rendered";
    }
}

TEST_F(FontGeneration, AutomaticKerningPullsAVTogetherUnlessSwitchedOff) {
    const std::string input = "<node id=\"VERSION\" value=\"2\" />\n<node id=\"INPUT\" ttf=\"DejaVuSans.ttf\" size_px=\"40\" />\n";
    // 65, 86, 72 and 73 are 'A', 'V', 'H' and 'I'; only 'I' carries the tag that exempts a single
    // glyph.
    const std::string glyphs =
        "<array id=\"glyphs\"><node id=\"65\" /><node id=\"86\" /><node id=\"72\" /><node id=\"73\" tags=\"DISABLE_AUTOKERN\" /></array>";
    PutSource("kerned.mft", input, glyphs);
    // The two sources differ only in this tag, so any difference in kerning comes from it.
    PutSource("straight.mft", input + "<node id=\"TAGS\" value=\"DISABLE_KERN_PAIRING\" />", glyphs);
    FontRecord* kerned = BX_Graphics_LoadFont("kerned.mft");
    FontRecord* straight = BX_Graphics_LoadFont("straight.mft");
    // Even with pairing switched off the rows must exist; the checks below index them directly.
    ASSERT_TRUE(kerned && straight && kerned->glyphs[(int)'V'].kerning && straight->glyphs[(int)'V'].kerning);
    // A row belongs to the right-hand glyph and is indexed by the left-hand one, so V's row at 'A'
    // is the pair "AV".
    EXPECT_LT(kerned->glyphs[(int)'V'].kerning[(int)'A'], 0) << "V after A moves left";
    EXPECT_LE(kerned->glyphs[(int)'V'].kerning[(int)'A'], kerned->glyphs[(int)'H'].kerning[(int)'H']);
    // The tag has to work on both sides of a pair: here 'I' is the right-hand glyph, and in the
    // next check it is the left-hand one before 'V'.
    EXPECT_EQ(kerned->glyphs[(int)'I'].kerning[(int)'A'], 0) << "DISABLE_AUTOKERN";
    EXPECT_EQ(kerned->glyphs[(int)'V'].kerning[(int)'I'], 0);
    EXPECT_EQ(straight->glyphs[(int)'V'].kerning[(int)'A'], 0);
}

TEST_F(FontGeneration, StringsMakeAUtf8FontOfTheirCharacters) {
    // The bytes C3 A9 are U+00E9 in UTF-8. The hex escape ends at the 't' that follows, because
    // 't' is no hex digit. The character occurs twice in the text but must give one glyph.
    Put(SCHEME_RES, "strings.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"STRINGS\"><node id=\"HI\" to=\"hello\" /><node from=\"x\" to=\"\xC3\xA9t\xC3\xA9\" /></array></root>");
    struct Case {
        const char* name;
        const char* input;
        int glyphs;  // 32-90, 97-122 and 160 always; U+00E9 from the texts; Cyrillic adds 256
    } cases[] = {
        {"ascii.mft", "<node id=\"INPUT\" ttf=\"DejaVuSans.ttf\" strings=\"strings.xml\" />", 59 + 26 + 1 + 1},
        {"cyr.mft", "<node id=\"INPUT\" ttf=\"DejaVuSans.ttf\" strings=\"strings.xml\" character_sets=\"cyrillic\" />",
         59 + 26 + 1 + 1 + 256},
    };
    // The first count is 59 + 26 + 1 + 1 = 87. "hello" adds nothing because its letters are
    // already within 97-122. The Cyrillic set raises the count to 343.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No glyphs array is given here; the strings attribute alone decides the character set and
        // makes the result a UTF-8 font.
        PutSource(c.name, c.input);
        FontRecord* font = BX_Graphics_LoadFont(c.name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->utf8, 1);
        EXPECT_EQ(font->glyph_count, c.glyphs);
        const FontGlyph* e = BX_Graphics_GetFontGlyph(font, 0xE9);
        ASSERT_NE(e, nullptr);
        EXPECT_GT(e->bitmap.width, 0);
        // '~' is 126, outside both fixed ranges and absent from the texts. The lookup does not
        // turn to the fallback font, so null is expected even though one is installed.
        EXPECT_EQ(BX_Graphics_GetFontGlyph(font, '~'), nullptr);
    }
}

TEST_F(FontGeneration, DistanceFieldsNeedVersionTwoAndSaneParameters) {
    const std::string input = "<node id=\"INPUT\" ttf=\"DejaVuSans.ttf\" />\n";
    // Each refused case breaks one condition. The first has no VERSION node, which must not count
    // as version 2; the others declare version 2 and then give a size of 0, a spread of 0 or a
    // negative smoothing.
    struct Case {
        const char* name;
        const char* settings;
        const char* reason;  // null: generated
    } cases[] = {
        {"v1.mft", "<node id=\"DISTANCE_FIELD\" spread=\"4\" />", "Distance field support requires font database version 2 or later."},
        {"size.mft", "<node id=\"VERSION\" value=\"2\" /><node id=\"DISTANCE_FIELD\" size_px=\"0\" spread=\"4\" />",
         "Distance field size_px must be greater than 0."},
        {"spread.mft", "<node id=\"VERSION\" value=\"2\" /><node id=\"DISTANCE_FIELD\" spread=\"0\" />",
         "Distance field spread is invalid."},
        {"smooth.mft", "<node id=\"VERSION\" value=\"2\" /><node id=\"DISTANCE_FIELD\" spread=\"4\" smoothing=\"-1\" />",
         "Distance field smoothing is invalid."},
        {"field.mft", "<node id=\"VERSION\" value=\"2\" /><node id=\"DISTANCE_FIELD\" size_px=\"32\" spread=\"4\" scale=\"2\" />",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutSource(c.name, input + c.settings, "<array id=\"glyphs\"><node id=\"65\" /></array>");
        recorder_.Clear();
        FontRecord* font = BX_Graphics_LoadFont(c.name);
        ASSERT_NE(font, nullptr);
        // The record is returned even when generation fails, so the popup with its exact reason is
        // what tells the refused cases apart. The checks after this branch apply to "field.mft"
        // alone.
        if (c.reason) {
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, std::string("Failed to generate font from source '") +
                                                                  c.name + ".xml': " + c.reason),
                      1);
            continue;
        }
        EXPECT_TRUE(font->flags & FONT_FLAG_DISTANCE_FIELD);
        EXPECT_FLOAT_EQ(font->distance_field_spread, 4);
        // The source gives no smoothing, so this is the value generation fills in by itself.
        EXPECT_FLOAT_EQ(font->distance_field_smoothing, 0.25f);
        // Rendered at 2 x 32 with a border of 2 x 4, then sampled down by 2.
        const font_test::Rendering big = Render('A', 64);
        const FontGlyph& a = font->glyphs[(int)'A'];
        // The border of 8 lies on both sides, hence 16. The integer division rounds an odd total
        // down: a rendering 45 wide would give 61 / 2 = 30.
        EXPECT_EQ(a.bitmap.width, (big.width + 16) / 2);
        EXPECT_EQ(a.bitmap.height, (big.height + 16) / 2);
        // The border of 8 shrinks to 4 with the image, so the glyph has to start 4 pixels further
        // left for the letter to stay in place.
        EXPECT_EQ(a.x_offset, -4);
        // The field is above half inside the letter's stroke and clear far outside it.
        int inside = 0, outside = 0;
        for (int i = 0; i < a.bitmap.width * a.bitmap.height; ++i) {
            inside += a.bitmap.pixels[i * 4 + 3] > 128 ? 1 : 0;
            outside += a.bitmap.pixels[i * 4 + 3] == 0 ? 1 : 0;
        }
        EXPECT_GT(inside, 0);
        EXPECT_GT(outside, 0);
    }
}

TEST_F(FontGeneration, MissingSourcesFailAndTheFontStaysInTheTable) {
    // The database exists here but holds no arrays, which must be reported just like the missing
    // file of the first case.
    Put(SCHEME_RES, "empty.mft.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root></root>");
    struct Case {
        const char* name;
        const char* popup;
    } cases[] = {
        {"none.mft", "Failed to generate font from source 'none.mft.xml': Font database not found or doesn't contain any arrays."},
        {"empty.mft", "Failed to generate font from source 'empty.mft.xml': Font database not found or doesn't contain any arrays."},
    };
    for (const Case& c : cases) {
        recorder_.Clear();
        FontRecord* font = BX_Graphics_LoadFont(c.name);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.popup), 1) << c.name;
        // Two popups are expected, the reason from generation and this general one from loading.
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, std::string("BX_Graphics_RefreshFont: failed to load font '") + c.name), 1);
        // A failed generation must leave no file behind, or a later load would find that instead
        // of the source.
        EXPECT_FALSE(BX_FileSystem_FileExists(c.name));
    }
}

TEST_F(FontGeneration, AnAtlasTakesAtMost4096Glyphs) {
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x4E00; c < 0x4E00 + 5000; ++c) codes.push_back(c);
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("many.mft", codes, 20).c_str());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup,
                              "BXI_RecreateFontAtlas too many glyphs (5000) in font 'many.mft' for bitmap buffer."),
              1);
    // Glyphs are taken in the order of their index, so 4095 is the last one that fits and 4096 the
    // first one left out.
    EXPECT_TRUE(font->glyphs[4095].bitmap.hardware.loaded);
    EXPECT_FALSE(font->glyphs[4096].bitmap.hardware.loaded) << "left out of the atlas: drawn as nothing";
}

}  // namespace
