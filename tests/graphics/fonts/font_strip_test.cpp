// Fonts cut from strips of hand-drawn glyphs: cutting at empty columns, spacing and spans,
// the input chosen per output scale, kerning measured on the strips, the written font file,
// colour effects, and the errors a broken source gives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "filesystem/file_api.h"
#include "filesystem/schemes.h"
#include "font_test_env.h"
#include "graphics/fonts/font_generation.h"
#include "graphics/fonts/text_layout.h"
#include "image/image_loader.h"
#include "support/report_recorder.h"

using font_test::FontTest;

namespace {

// A strip drawn as text: '#' is white and opaque, '+' white at alpha 128, anything else clear.
using Art = std::vector<std::string>;

// Glyph drawings of one height side by side, `gap` clear columns apart.
Art Beside(std::initializer_list<Art> glyphs, int gap) {
    // Every glyph must have as many rows as the first, because the first one sets how many rows
    // the strip has. The gap goes only in front of a row that already holds something, so the
    // strip starts without clear columns: a 4 wide and a 2 wide block with gap 6 give 4 + 6 + 2 =
    // 12 columns.
    Art strip;
    for (const Art& glyph : glyphs) {
        if (strip.empty()) strip.assign(glyph.size(), std::string());
        for (size_t row = 0; row < glyph.size(); ++row)
            strip[row] += (strip[row].empty() ? std::string() : std::string(static_cast<size_t>(gap), '.')) + glyph[row];
    }
    return strip;
}

// A triangle of `rows` rows, 2 x rows - 1 wide: point up ("A") or down ("V").
Art Triangle(int rows, bool up) {
    Art art;
    for (int r = 0; r < rows; ++r) {
        // half is the number of columns filled on each side of the middle column, rows - 1. With 9
        // rows pointing up, row 0 fills column 8 alone and row 8 fills columns 0 to 16; pointing
        // down, the two rows change places.
        const int half = up ? r : rows - 1 - r;
        std::string row(static_cast<size_t>(2 * rows - 1), '.');
        for (int c = rows - 1 - half; c <= rows - 1 + half; ++c) row[static_cast<size_t>(c)] = '#';
        art.push_back(row);
    }
    return art;
}

Art Block(int rows, int columns) { return Art(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '#')); }

class FontStrip : public FontTest {
protected:
    void TearDown() override {
        // The pixel order is global state that the gradient test changes, so it goes back to 0
        // before the next test writes or loads an image.
        BXI_SetImagePixelOrder(0);
        FontTest::TearDown();
    }
    // Writes the drawing as a PNG below res://.
    void PutStrip(const std::string& name, const Art& art) {
        BitmapRecord image;
        std::memset(static_cast<void*>(&image), 0, sizeof image);
        // The first row sets the image width, so no other row may be longer: its extra pixels
        // would land in the row below.
        image.width = image.pixel_width = static_cast<int>(art[0].size());
        image.height = image.pixel_height = static_cast<int>(art.size());
        // The buffer starts out as transparent black, so clear characters need no colour of their
        // own.
        std::vector<uint8_t> pixels(static_cast<size_t>(image.width) * image.height * 4, 0);
        for (size_t y = 0; y < art.size(); ++y)
            for (size_t x = 0; x < art[y].size(); ++x) {
                uint8_t* p = &pixels[(y * static_cast<size_t>(image.width) + x) * 4];
                if (art[y][x] == '#' || art[y][x] == '+') p[0] = p[1] = p[2] = 255;
                p[3] = art[y][x] == '#' ? 255 : art[y][x] == '+' ? 128 : 0;
            }
        // The record only borrows the vector's memory, which has to stay alive until WritePNG has
        // returned.
        image.pixels = pixels.data();
        const std::string native = Root(SCHEME_RES) + "/" + name;
        FILE* out = std::fopen(native.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(WritePNG(&image, out));
        std::fclose(out);
    }
    // Writes "<name>.xml" with the settings nodes and the other arrays given as XML.
    void PutSource(const std::string& name, const std::string& settings, const std::string& arrays = "") {
        // The suffix is added to the whole font name, so "cut.mft" has its source in
        // "cut.mft.xml". That is where BX_Graphics_LoadFont finds it while no "cut.mft" exists
        // yet.
        Put(SCHEME_RES, name + ".xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"settings\">\n" + settings + "\n</array>\n" +
                arrays + "\n</root>\n");
    }
    int Alpha(const FontGlyph& glyph, int x, int y) {
        // Pixels are stored row by row, four bytes each with alpha last. The glyph must have
        // pixels, so this is not for a blank.
        return glyph.bitmap.pixels[(static_cast<size_t>(y) * glyph.bitmap.width + x) * 4 + 3];
    }
};

TEST_F(FontStrip, GlyphsAreCutAtEmptyColumnsWithTheirSpacingAndSpans) {
    // The pixel blocks are columns 0 to 2, 5, 7, 9 and 12 to 13. An empty column ends a block
    // however narrow it is, which is why the two strokes of the quotation mark count as two.
    PutStrip("strip.png", {
                              "###..#.#............",
                              "#.#..#.#............",
                              "###.................",
                              "#.#.........##......",
                              "#.#......#..##......",
                          });
    // Nodes take blocks from left to right in the order they are listed. The quotation mark's span
    // of 2 takes columns 5 to 7, the blank takes none, and "o" therefore still gets columns 12 and
    // 13.
    PutSource("cut.mft",
              "<node id=\"VERSION\" value=\"2\" /><node id=\"INPUT\" bitmap=\"strip.png\" />"
              "<node id=\"SPACING\" value=\"1\" />",
              "<array id=\"glyphs\"><node id=\"65\" /><node id=\"34\" span=\"2\" /><node id=\"46\" />"
              "<node id=\"32\" span=\"0\" spacing=\"2\" /><node id=\"111\" spacing=\"1.5\" /></array>");
    // Only the XML source exists at this point, so the load has to generate cut.mft, and the file
    // check below shows that it was written.
    FontRecord* font = BX_Graphics_LoadFont("cut.mft");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, ""), 0) << "no popup at all";
    EXPECT_TRUE(BX_FileSystem_FileExists("cut.mft"));
    // An 8-bit font has a slot for each of the 256 codes, whatever the source lists, so glyphs can
    // be indexed by character code directly.
    ASSERT_EQ(font->glyph_count, 256);
    EXPECT_EQ(font->utf8, 0);

    struct Case {
        int code, width, height;
        float y_offset;
        int advance;  // SPACING 1 + the node's spacing rounded + the width
    } cases[] = {
        {'A', 3, 5, 0, 4},
        {'"', 3, 2, 0, 4},  // two strokes with the empty column between them
        {'.', 1, 1, 4, 2},
        {' ', 0, 0, 0, 3},  // span 0: no pixels, the spacing alone
        {'o', 2, 2, 3, 5},  // spacing 1.5 counts as 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.code));
        // The y offset is the glyph's first row with pixels, counted from the top of the strip:
        // "o" starts in row 3 and "." in row 4. The advance of "o" is 1 + 2 + 2 = 5, and that of
        // the blank 1 + 2 + 0 = 3.
        const FontGlyph& g = font->glyphs[c.code];
        EXPECT_EQ(g.code_point, static_cast<uint32_t>(c.code));
        // Width and height count only where there are pixels, so the blank is compared as 0 x 0
        // whatever its size fields hold.
        EXPECT_EQ(g.bitmap.pixels ? g.bitmap.width : 0, c.width);
        EXPECT_EQ(g.bitmap.pixels ? g.bitmap.height : 0, c.height);
        EXPECT_FLOAT_EQ(g.y_offset, c.y_offset);
        EXPECT_EQ(g.x_offset, 0);
        EXPECT_EQ(g.advance, c.advance);
    }
    const FontGlyph& a = font->glyphs[(int)'A'];
    EXPECT_EQ(Alpha(a, 0, 0), 255);
    EXPECT_EQ(Alpha(a, 1, 1), 0) << "the hole of the A stays clear";
    EXPECT_EQ(Alpha(font->glyphs[(int)'"'], 1, 0), 0);
    // "B" is not in the source and has no other case to borrow from, so its slot stays without
    // pixels.
    EXPECT_EQ(font->glyphs[(int)'B'].bitmap.pixels, nullptr);

    // Without a lower case of its own, "a" draws with the "A" glyph and its atlas area.
    const FontGlyph& small = font->glyphs[(int)'a'];
    // Both slots hold the same pointer, so the pixels are shared and not copied. Code that frees
    // or changes the bitmap of one of them affects the other.
    EXPECT_EQ(small.bitmap.pixels, a.bitmap.pixels);
    EXPECT_EQ(std::memcmp(&small.bitmap.hardware, &a.bitmap.hardware, sizeof a.bitmap.hardware), 0);
    EXPECT_TRUE(a.bitmap.hardware.loaded);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(font, "a"), BX_Graphics_GetTextWidth(font, "A"));
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(font, "aA"), BX_Graphics_GetTextWidth(font, "AA"));
}

TEST_F(FontStrip, TheInputDrawnNearestTheOutputScaleIsResizedToIt) {
    // "A" is a 4 x 4 block in the plain strip and an 8 x 8 block in the one drawn twice as large.
    PutStrip("one.png", Beside({Block(4, 4), Block(4, 2)}, 6));
    // The gap doubles along with the blocks, so both strips show the same layout at their own
    // scale. The wide gaps also keep the blocks apart after shrinking: 6 columns at half size
    // still leave 3, more than the blurred edges can fill.
    PutStrip("two.png", Beside({Block(8, 8), Block(8, 4)}, 12));
    const std::string inputs =
        "<node id=\"VERSION\" value=\"2\" /><node id=\"INPUT\" bitmap=\"one.png\" />"
        "<node id=\"INPUT@2x\" bitmap=\"two.png\" /><node id=\"INPUT@nothing\" bitmap=\"none.png\" />";
    // The adjusted scale is the output scale divided by the scale of the chosen input. For "3/2"
    // that is 1.5 / 2 = 0.75, so the 8 wide block becomes 6. 1.5 lies midway between the two
    // inputs and the larger drawing wins. 1.995 is near enough to 2 to count as a match: no
    // closest match is logged and nothing is resized.
    struct Case {
        const char* name;
        const char* scale;
        int width;          // of "A"
        const char* chose;  // the log line of a closest match
        const char* adjusted;
    } cases[] = {
        {"one.mft", "1", 4, nullptr, "Adjusted scale with INPUT is 1."},
        {"two.mft", "2", 8, nullptr, "Adjusted scale with INPUT@2x is 1."},
        {"near.mft", "1.995", 8, nullptr, "Adjusted scale with INPUT@2x is 1."},
        {"between.mft", "3/2", 6, "Selecting bitmap input 'INPUT@2x' for scale 1.50x (closest match).",
         "Adjusted scale with INPUT@2x is 0.75."},
        {"half.mft", "0.5", 2, "Selecting bitmap input 'INPUT' for scale 0.50x (closest match).",
         "Adjusted scale with INPUT is 0.5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each source also lists INPUT@nothing, whose suffix is no scale and whose file does not
        // exist. It must neither be chosen nor make the load fail.
        PutSource(c.name, inputs + "<node id=\"OUTPUT\" scale=\"" + c.scale + "\" />",
                  "<array id=\"glyphs\"><node id=\"65\" /><node id=\"66\" /></array>");
        // The counts below are for this load alone, so the reports of the font before it have to
        // go first.
        recorder_.Clear();
        FontRecord* font = BX_Graphics_LoadFont(c.name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "failed to load font"), 0);
        // The general text is counted as well as the exact line, so that an input with a matching
        // scale is shown to log no closest match at all.
        EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, "closest match"), c.chose ? 1 : 0);
        if (c.chose) EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, c.chose), 1);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, c.adjusted), 1);
        // A resized strip blurs the glyphs' edges by up to a column.
        EXPECT_NEAR(font->glyphs[(int)'A'].bitmap.width, c.width, c.chose ? 1 : 0);
        EXPECT_NE(font->glyphs[(int)'B'].bitmap.pixels, nullptr);
        EXPECT_FLOAT_EQ(font->scale, 1.0f) << "the glyphs are cut at the size they are shown";
    }
}

TEST_F(FontStrip, KerningIsMeasuredOnTheStripAndWrittenToTheFontFile) {
    // A and V of 9 rows: with rows compared 2 above and below, V after A moves 4 to the left.
    // Then H, a block, and a hyphen in the middle row.
    Art hyphen(9, "...");
    hyphen[4] = "###";
    // In row r the A leaves 8 - r clear columns on its right and the V leaves r on its left, 8
    // together in each row. Comparing a row with its neighbours finds less room than that, so the
    // smaller Y_SAFEZONE of the second case lets the pair move closer, by 6 instead of 4.
    PutStrip("av.png", Beside({Triangle(9, true), Triangle(9, false), Block(9, 3), hyphen}, 2));
    const std::string input = "<node id=\"VERSION\" value=\"2\" /><node id=\"INPUT\" bitmap=\"av.png\" />";
    // The tag in the settings turns kerning off for the whole font. The tag on V's node clears the
    // pair in both directions although A does not carry it, so one glyph that opts out is enough.
    struct Case {
        const char* name;
        const char* settings;
        const char* v_tags;
        int av, va;  // V's row at A's index, A's row at V's
    } cases[] = {
        {"kern.mft", "", "", -4, -4},
        {"zone.mft", "<node id=\"Y_SAFEZONE\" value=\"1\" />", "", -6, -6},
        {"off.mft", "<node id=\"TAGS\" value=\"DISABLE_KERN_PAIRING\" />", "", 0, 0},
        {"vfree.mft", "", " tags=\"DISABLE_AUTOKERN\"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutSource(c.name, input + c.settings,
                  std::string("<array id=\"glyphs\"><node id=\"65\" /><node id=\"86\"") + c.v_tags +
                      " /><node id=\"72\" /><node id=\"45\" /></array>");
        recorder_.Clear();
        FontRecord* font = BX_Graphics_LoadFont(c.name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, ""), 0);
        // Read back from the written file: every glyph of an 8-bit font has a kerning row.
        const FontGlyph* g = font->glyphs;
        ASSERT_TRUE(g[(int)'V'].kerning && g[(int)'A'].kerning && g[(int)'H'].kerning && g[(int)'-'].kerning);
        // A kerning row belongs to the right-hand glyph and is indexed by the character before it,
        // so this is V following A. The triangles mirror each other, which makes A following V
        // come out the same.
        EXPECT_EQ(g[(int)'V'].kerning[(int)'A'], c.av);
        EXPECT_EQ(g[(int)'A'].kerning[(int)'V'], c.va);
        EXPECT_EQ(g[(int)'H'].kerning[(int)'H'], 0) << "straight edges touch already";
        EXPECT_EQ(g[(int)'-'].kerning[(int)'A'], 0) << "the hyphen is never kerned";
        EXPECT_EQ(g[(int)'A'].kerning[(int)'-'], 0);
    }

#ifndef _WIN32
    // An independent reader of the format agrees with what was written.
    const std::string text = Root(SCHEME_RES) + "/kern.txt";
    // The script prints one header line and then one line per glyph. Its output goes through a
    // text file because std::system hands back only the exit status.
    const std::string script =
        std::string("python3 ") + BRAXO_FONT_TESTS + "/read_mft.py " + Root(SCHEME_RES) + "/kern.mft > " + text;
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::istringstream lines(fs_test::ReadNativeFile(text));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("version 7 LATIN-1 ", 0), 0u) << line;
    EXPECT_NE(line.find(" glyphs 256"), std::string::npos) << line;
    int listed = 0;
    while (std::getline(lines, line)) {
        ++listed;
        // Only the line of V, code 86, is taken apart. Its advance of 17 is the bare width of the
        // triangle, 2 x 9 - 1, since this source sets no SPACING.
        if (line.rfind("86 y 0 x 0 advance 17 kerning ", 0) != 0) continue;
        std::istringstream fields(line.substr(std::strlen("86 y 0 x 0 advance 17 kerning ")));
        std::string row;
        fields >> row;
        std::vector<std::string> entries;
        // The kerning row has commas but no blanks, so one read takes all of it and it is then
        // split into one entry for each possible character before V.
        std::stringstream split(row);
        for (std::string entry; std::getline(split, entry, ',');) entries.push_back(entry);
        ASSERT_EQ(entries.size(), 256u);
        EXPECT_EQ(entries[(int)'A'], "-4");
        std::string size;
        fields >> size;
        EXPECT_EQ(size, "17x9");
    }
    // Slots without pixels are listed too, so the count is the full table and not the four glyphs
    // drawn.
    EXPECT_EQ(listed, 256);
#endif
}

TEST_F(FontStrip, BrokenSourcesFailWithTheirCause) {
    // Three blocks of 2 x 3 pixels. The cases vary how many nodes there are to take them: five
    // nodes are 2 glyphs short, while a single node leaves 2 blocks unused.
    PutStrip("three.png", Beside({Block(3, 2), Block(3, 2), Block(3, 2)}, 1));
    PutStrip("blank.png", {"....", "...."});
    const std::string nodes3 = "<array id=\"glyphs\"><node id=\"65\" /><node id=\"66\" /><node id=\"67\" /></array>";
    const std::string bad_glyphs = "Array 'glyphs' is missing or has bad parms - see specifications.";
    const std::string bad_settings = "Array 'settings' is missing or has bad parms - see specifications.";
    // A popup text alone is a warning and the font is still generated. With a reason the
    // generation fails, and a popup given beside it is reported in addition to the two failure
    // messages.
    struct Case {
        const char* name;
        const char* bitmap;
        std::string glyphs;
        const char* popup;   // also expected
        std::string reason;  // empty: the font is generated
    } cases[] = {
        {"noglyphs.mft", "three.png", "", nullptr, bad_glyphs},
        {"few.mft", "three.png",
         "<array id=\"glyphs\"><node id=\"65\" /><node id=\"66\" /><node id=\"67\" /><node id=\"68\" /><node id=\"69\" "
         "/></array>",
         "Input bitmap for 'few.mft' contains 2 glyphs LESS than the XML definition file!", bad_glyphs},
        {"blank.mft", "blank.png", nodes3, "No pixels found in font 'blank.mft' input bitmap.", bad_glyphs},
        {"v0.mft", "three.png", nodes3, nullptr, "Font database is of invalid version."},
        {"lost.mft", "missing.png", nodes3, "Unable to open image file 'INPUT'. Make sure the file 'missing.png' exist.",
         bad_settings},
        // Nodes that cut nothing leave strip columns over.
        {"extra.mft", "three.png", "<array id=\"glyphs\"><node id=\"65\" /></array>",
         "Input bitmap for 'extra.mft' has 2 unused pixel blocks - all glyphs may not have been read properly!", ""},
        {"noid.mft", "three.png", "<array id=\"glyphs\"><node id=\"65\" /><node span=\"1\" /><node id=\"66\" /><node id=\"67\" /></array>",
         "No id defined for glyph #1 in font 'noid.mft'", ""},
        {"range.mft", "three.png",
         "<array id=\"glyphs\"><node id=\"300\" /><node id=\"65\" /><node id=\"31\" /><node id=\"66\" /><node id=\"67\" /></array>",
         "Font 'range.mft' Glyph #0 index 300 is out of bounds", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 0 is used for the one case that tests it, so that the others get past the
        // version check and reach their own error.
        const char* version = std::strcmp(c.name, "v0.mft") == 0 ? "0" : "2";
        PutSource(c.name,
                  std::string("<node id=\"VERSION\" value=\"") + version + "\" /><node id=\"INPUT\" bitmap=\"" + c.bitmap +
                      "\" />",
                  c.glyphs);
        recorder_.Clear();
        FontRecord* font = BX_Graphics_LoadFont(c.name);
        // A failed load still returns a record, so a caller cannot tell success from failure by
        // testing for null.
        ASSERT_NE(font, nullptr) << "the font stays in the table";
        if (c.popup) EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, c.popup), 1);
        if (!c.reason.empty()) {
            // A failure is reported twice: first with the cause by the generation, then by the
            // refresh of the font that asked for it. No font file may be left behind.
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, std::string("Failed to generate font from source '") + c.name +
                                                                  ".xml': " + c.reason),
                      1);
            EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, std::string("BX_Graphics_RefreshFont: failed to load font '") +
                                                                  c.name + "'."),
                      1);
            EXPECT_FALSE(BX_FileSystem_FileExists(c.name));
            continue;
        }
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "failed to load font"), 0);
        EXPECT_TRUE(BX_FileSystem_FileExists(c.name));
        // The glyphs that were cut are A, B and C, each 2 x 3, whichever nodes were skipped.
        for (int code : {'A', 'B', 'C'}) {
            // Only codes the source lists are checked, as extra.mft has no B or C. The quotes make
            // the search match a whole id. A node without an id, or with id 300 or 31, takes no
            // block, so the nodes after it still get the drawing meant for them.
            if (c.glyphs.find("\"" + std::to_string(code) + "\"") == std::string::npos) continue;
            EXPECT_EQ(font->glyphs[code].bitmap.width, 2) << static_cast<char>(code);
            EXPECT_EQ(font->glyphs[code].bitmap.height, 3) << static_cast<char>(code);
        }
    }
}

TEST_F(FontStrip, TheDatabaseVersionSetsTheHeightRule) {
    // "I" is 6 rows tall from the strip's top row; "." is 2 rows tall, its foot 3 rows lower.
    Art strip = Beside({Block(9, 2), Block(9, 2)}, 1);
    // "I" is in columns 0 and 1, "." in columns 3 and 4. Rows 0 to 5 lose the dot and rows 6 to 8
    // lose the "I"; the next loop also clears the dot in row 6, which leaves it rows 7 and 8.
    for (size_t row = 0; row < 9; ++row) strip[row].replace(row < 6 ? 3 : 0, 2, "..");
    for (size_t row = 6; row < 7; ++row) strip[row].replace(3, 2, "..");
    PutStrip("tall.png", strip);
    struct Case {
        const char* version;
        int height, baseline, line_height;  // baseline: 0.9 x height rounded; line: + int(2.7)
    } cases[] = {
        {"1", 6, 5, 8},  // the tallest glyph
        {"2", 7, 6, 9},  // the lowest foot, less 2
        {"3", 7, 6, 9},
    };
    // Version 1 takes the 6 rows of "I": baseline 5.4 rounded to 5, line height 6 + 2 = 8. From
    // version 2 on the dot's foot at 9 less 2 gives 7: baseline 6.3 rounded to 6, line height 7 +
    // 2 = 9. The dot's own offset and size are the same under each version.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string name = std::string("v") + c.version + ".mft";
        PutSource(name,
                  std::string("<node id=\"VERSION\" value=\"") + c.version +
                      "\" /><node id=\"INPUT\" bitmap=\"tall.png\" /><node id=\"LINE_PADDING_OFFSET\" value=\"2.7\" />",
                  "<array id=\"glyphs\"><node id=\"73\" /><node id=\"46\" /></array>");
        FontRecord* font = BX_Graphics_LoadFont(name.c_str());
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font->glyphs[(int)'.'].y_offset, 7);
        EXPECT_EQ(font->glyphs[(int)'.'].bitmap.height, 2);
        EXPECT_EQ(font->height, c.height);
        EXPECT_EQ(font->baseline, c.baseline);
        EXPECT_EQ(font->line_height, c.line_height);
    }
}

TEST_F(FontStrip, GradientEffectsColourTopToBottomInEitherPixelOrder) {
    PutStrip("bar.png", Block(10, 2));
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        // The order is set before the load, since the glyph's pixels are made there. Each order
        // also has a font name of its own, so the second pass generates a new font and does not
        // get the first one back.
        BXI_SetImagePixelOrder(order);
        const std::string name = "bar" + std::to_string(order) + ".mft";
        PutSource(name, "<node id=\"VERSION\" value=\"2\" /><node id=\"INPUT\" bitmap=\"bar.png\" />",
                  "<array id=\"glyphs\"><node id=\"73\" /></array>"
                  "<array id=\"effects\"><node color_top=\"#FF0000\" color_bottom=\"0000FF\" /></array>");
        FontRecord* font = BX_Graphics_LoadFont(name.c_str());
        ASSERT_NE(font, nullptr);
        const BitmapRecord& bar = font->glyphs[(int)'I'].bitmap;
        ASSERT_EQ(bar.height, 10);
        // Order 1 stores blue in byte 0 and red in byte 2; alpha stays in byte 3 in both orders.
        const int red = order == 1 ? 2 : 0, blue = order == 1 ? 0 : 2;
        const uint8_t* top = bar.pixels;
        // The last row starts after height - 1 full rows. The first and last rows must hold the
        // two colours exactly, with no blending left at either end. The source gives one colour
        // with "#" and one without, so both spellings have to be read.
        const uint8_t* foot = bar.pixels + static_cast<size_t>(bar.height - 1) * bar.width * 4;
        EXPECT_EQ(top[red], 255);
        EXPECT_EQ(top[blue], 0);
        EXPECT_EQ(foot[red], 0);
        EXPECT_EQ(foot[blue], 255);
        EXPECT_EQ(top[3], 255);
    }
}

}  // namespace
