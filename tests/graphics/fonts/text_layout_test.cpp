// Text measuring: line breaking of 8-bit and UTF-8 text with the thread's settings, the
// mark-up's escapes, scale and image tags, and text sizes.
#include <string>
#include <thread>

#include "filesystem/schemes.h"
#include "font_test_env.h"
#include "graphics/fonts/text_layout.h"
#include "support/report_recorder.h"

using font_test::Bytes;
using font_test::FontTest;

namespace {

class TextLayoutTest : public FontTest {
protected:
    // An 8-bit font whose glyphs "a", "b", "|" and " " advance 3, 5, 7 and 2; height 20, line 24.
    FontRecord* LatinFont() {
        Bytes b;
        b.Raw("QEL_Font_v7").U8(0).Text("LATIN-1").I32(16).I32(20).I32(24).F32(0).F32(0).F32(1).I32(256);
        for (int i = 0; i < 256; ++i) {
            const int advance = i == 'a' ? 3 : i == 'b' ? 5 : i == '|' ? 7 : i == ' ' ? 2 : 0;
            b.I32(i).F32(0).I16(0).I16(advance).U8(0).I16(0).I16(0);
        }
        Put(SCHEME_RES, "latin.mft", b.data);
        return BX_Graphics_LoadFont("latin.mft");
    }
    // A UTF-8 font with Latin letters, "|", blank, ",", "." and four CJK characters, each
    // advancing 3 (height 24, line height 26).
    FontRecord* Utf8Font() {
        return BX_Graphics_LoadFont(
            PutUtf8Font("utf8.mft", {'a', 'b', '|', ' ', ',', '.', 0x4E00, 0x4E8C, 0x4E09, 0x56DB}, 24).c_str());
    }
};

}  // namespace

TEST_F(TextLayoutTest, WrapWidthZeroBreaksAtEveryBlankAndTheSettingIsPerThread) {
    FontRecord* latin = LatinFont();
    FontRecord* utf8 = Utf8Font();
    // Height = (max(height, line height) + (lines - 1) * line height) * sy.
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "ab ab ab"), 24 + 2 * 24);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(utf8, "ab ab ab"), 26 + 2 * 26);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(latin, "ab ab ab"), 8);
    std::thread([&] {
        BX_Graphics_SetTextWrapWidth(0);  // stored as "never wrap" on this thread only
        EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "ab ab ab"), 24);
        EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(latin, "ab ab ab"), 8 * 3 + 2 * 2);
    }).join();
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "ab ab ab"), 24 + 2 * 24);

    BX_Graphics_SetTextWrapWidth(13);  // "ab ab" is 8 + 2 + 8 = 18 wide
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "ab ab"), 48);
    BX_Graphics_SetTextWrapWidth(19);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "ab ab"), 24);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "a\n\nb"), 72) << "every line feed breaks";

    // Scale and spacing: width in screen pixels, height with the line spacing.
    BX_Graphics_SetTextTransform(2.0f, 0.5f, 0.0f);
    BX_Graphics_SetTextLineSpacing(4);
    float w = 0, h = 0;
    BX_Graphics_GetTextSize(latin, &w, &h, "ab\nab");
    EXPECT_FLOAT_EQ(w, 16);
    EXPECT_FLOAT_EQ(h, (24 + 24) * 0.5f + 0.5f * 4);
    BX_Graphics_GetTextSize(nullptr, &w, &h, "ab");
    EXPECT_EQ(w + h, 0);
}

TEST_F(TextLayoutTest, EscapedBarsAndTagsMeasureTheSameInBothKinds) {
    BX_Graphics_SetTextWrapWidth(0);
    FontRecord* fonts[] = {LatinFont(), Utf8Font()};
    struct Case {
        const char* text;
        float latin_width, utf8_width;
    } cases[] = {
        {"a||b", 3 + 7 + 5, 9},
        {"a|ff0000|b", 8, 6},          // a colour tag adds nothing
        {"a|scale=0|b", 8, 6},         // ignored, as is garbage
        {"a|scale=abc|b", 8, 6},
        {"|img src='http://example.invalid/x.png' scale=2|a", 3, 3},  // nothing is fetched
    };
    const int bitmaps = BX_Graphics_GetNumBitmaps();
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(fonts[0], "%s", c.text), c.latin_width) << c.text;
        EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(fonts[1], "%s", c.text), c.utf8_width) << c.text;
    }
    EXPECT_EQ(BX_Graphics_GetNumBitmaps(), bitmaps);

    PutImage("pic.png", 8, 4);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(fonts[0], "|img src='pic.png' scale=2 |a"), 16 + 3);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextWidth(fonts[1], "|img src='pic.png' scale=2 |a"), 16 + 3);
}

TEST_F(TextLayoutTest, ScaleTagDividesTheWrapWidthOfEightBitText) {
    FontRecord* latin = LatinFont();
    BX_Graphics_SetTextWrapWidth(19);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "ab ab"), 24);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "|scale=2|ab ab"), 48);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "|scale=0|ab ab"), 24);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "|scale=-1|ab ab"), 24);
}

TEST_F(TextLayoutTest, WideCharactersBreakBeforeTheOneThatReachesTheWidth) {
    FontRecord* utf8 = Utf8Font();
    BX_Graphics_SetTextWrapWidth(10);  // three characters of 3 fit, a fourth reaches 12
    struct Case {
        const char* text;
        int lines;
        float width;
    } cases[] = {
        {"\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b", 2, 9},         // 一二三四
        {"\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89,\xe5\x9b\x9b", 2, 12},       // the comma stays
        {"\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89", 3, 9},
        {"abababab", 1, 24},                                                // Latin never breaks inside a word
    };
    for (const Case& c : cases) {
        float w = 0, h = 0;
        BX_Graphics_GetTextSize(utf8, &w, &h, "%s", c.text);
        EXPECT_FLOAT_EQ(h, 26.0f * c.lines) << c.text;
        EXPECT_FLOAT_EQ(w, c.width) << c.text;
    }
    // A character wider than the wrap width stands alone on its line.
    BX_Graphics_SetTextWrapWidth(2);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(utf8, "\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89"), 26.0f * 3);
}

TEST_F(TextLayoutTest, LineLimitsHoldForLongTexts) {
    FontRecord* latin = LatinFont();
    FontRecord* utf8 = Utf8Font();
    const std::string feeds = "a" + std::string(1500, '\n') + "a";
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(latin, "%s", feeds.c_str()), 24.0f * 1024);
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(utf8, "%s", feeds.c_str()), 26.0f * 1023);
    // CJK breaks insert terminators: the copy's spare room is never overrun.
    BX_Graphics_SetTextWrapWidth(1);
    std::string cjk;
    for (int i = 0; i < 3000; ++i) cjk += "\xe4\xb8\x80";
    EXPECT_FLOAT_EQ(BX_Graphics_GetTextHeight(utf8, "%s", cjk.c_str()), 26.0f * 1023);
}

// A text measured again reuses its lines only while nothing they depend on changed: each
// change gives the width a fresh layout gives (measured after another text).
TEST_F(TextLayoutTest, MeasuringTheSameTextAgainSeesWhatChangedInBetween) {
    FontRecord* fonts[] = {LatinFont(), Utf8Font()};
    for (FontRecord* font : fonts) {
        struct Case {
            const char* change;
            bool widens;
        } cases[] = {{"nothing", false},
                     {"a glyph written through the API", true},
                     {"the wrap width", true},
                     {"the character spacing", true}};
        BX_Graphics_SetTextWrapWidth(1);
        BX_Graphics_SetTextCharacterSpacing(0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(font->name) + ": " + c.change);
            const float before = BX_Graphics_GetTextWidth(font, "ab ab ab");
            const std::string change = c.change;
            if (change == "a glyph written through the API") BX_Graphics_GetFontGlyph(font, 'b')->advance += 4;
            if (change == "the wrap width") BX_Graphics_SetTextWrapWidth(0);
            if (change == "the character spacing") BX_Graphics_SetTextCharacterSpacing(1);
            const float again = BX_Graphics_GetTextWidth(font, "ab ab ab");
            BX_Graphics_GetTextWidth(font, "a");
            const float fresh = BX_Graphics_GetTextWidth(font, "ab ab ab");
            EXPECT_FLOAT_EQ(again, fresh);
            if (c.widens) {
                EXPECT_GT(again, before);
            } else {
                EXPECT_FLOAT_EQ(again, before);
            }
        }
    }
}
