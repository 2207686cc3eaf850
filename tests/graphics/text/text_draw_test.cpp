// Text drawing: glyph quads, positions, colours, tags, wrapping, alignment, transforms, the
// text shader and distance-field smoothing, against the recording renderer.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "graphics/batch/batch_renderer.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/graphics_state.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/core/shader_record.h"
#include "graphics/text/text_draw.h"
#include "graphics/fonts/text_layout.h"
#include "text_test_env.h"

namespace text_test {
namespace {

using TextDraw = TextTest;

// A 4 x 4 opaque bitmap on the GPU, made the way the engine makes its own.
BitmapRecord* MakeDot(const char* name, int size = 4) {
    BitmapCreateParameters parameters = {};
    parameters.format = BX_TEXTURE_FORMAT_RGBA8;
    parameters.texture_type = BX_TEXTURE_TYPE_2D;
    parameters.mip_levels = 1;
    parameters.width = size;
    parameters.height = size;
    parameters.depth = 1;
    BitmapRecord* bitmap = BX_Graphics_CreateBitmap(name, &parameters);
    if (bitmap && bitmap->pixels) {
        std::memset(bitmap->pixels, 0xFF, static_cast<size_t>(bitmap->pixel_width) * bitmap->pixel_height * 4);
        BX_Graphics_RefreshBitmap(bitmap);
    }
    return bitmap;
}

TEST_F(TextDraw, GlyphQuadsStandWhereTheLayoutPutsThemInBothKindsOfFont) {
    BX_Graphics_SetTextWrapWidth(0);  // never wraps
    struct Case {
        const char* text;
        std::vector<float> xs, ys;  // relative to the origin and the first line's top
        float width;
    } cases[] = {
        {"ab", {0, 3}, {5, 3}, 8},
        {"a||b", {0, 3, 10}, {5, 1, 3}, 15},            // "||" is a bar glyph
        {"a|00ff00|b", {0, 3}, {5, 3}, 8},              // a colour tag takes no room
        {"a |i am not an image| b", {0, 7}, {5, 3}, 12}, // nor another tag beginning with i
    };
    FontRecord* fonts[] = {Latin(), Utf8()};
    for (FontRecord* font : fonts) {
        // 8-bit fonts without distance field draw two pixels higher.
        const float top = font->utf8 ? 50.0f : 48.0f;
        for (const Case& c : cases) {
            renderer_->ClearLog();
            const float width = BX_Graphics_DrawText(font, 100.0f, 50.0f, "%s", c.text);
            const std::vector<Quad> quads = Quads();
            SCOPED_TRACE(std::string(font->name) + ": " + c.text);
            EXPECT_FLOAT_EQ(width, c.width);
            EXPECT_FLOAT_EQ(width, BX_Graphics_GetTextWidth(font, "%s", c.text));
            ASSERT_EQ(quads.size(), c.xs.size());
            for (size_t i = 0; i < quads.size(); ++i) {
                EXPECT_FLOAT_EQ(quads[i].x, 100.0f + c.xs[i]);
                EXPECT_FLOAT_EQ(quads[i].y, top + c.ys[i]);
            }
        }
    }
    // Every glyph of a text comes from the font's one atlas texture, in one draw.
    FontRecord* latin = BXI_GetFontRecord(0);
    renderer_->ClearLog();
    BX_Graphics_DrawText(latin, 0.0f, 0.0f, "abab||ab");
    Flush();
    ASSERT_EQ(Draws().size(), 1u);
    ASSERT_TRUE(latin->atlas.hardware.loaded);
    EXPECT_EQ(Draws()[0].textures[0], latin->atlas.hardware.texture);
    const FontGlyph& b = latin->glyphs[static_cast<int>('b')];
    const Quad q = Quads()[1];
    EXPECT_FLOAT_EQ(q.w, 4);
    EXPECT_FLOAT_EQ(q.h, 5);
    EXPECT_FLOAT_EQ(q.u0, b.bitmap.hardware.left);
    EXPECT_FLOAT_EQ(q.v1, b.bitmap.hardware.bottom);
    EXPECT_GT(b.bitmap.hardware.right, b.bitmap.hardware.left);
}

TEST_F(TextDraw, ColourTagsColourWhatFollowsAndStayInForce) {
    FontRecord* fonts[] = {Latin(), Utf8()};
    struct Case {
        const char* text;
        std::vector<uint32_t> colours;  // 0xAARRGGBB per glyph
        float after[4];
    } cases[] = {
        {"|ff0000|ab", {0xFFFF0000u, 0xFFFF0000u}, {1, 0, 0, 1}},
        {"a|#ff000080|b", {0xFFFFFFFFu, 0x80FF0000u}, {1, 0, 0, 128 / 255.0f}},
        {"|00ff00|a|0000FF|b", {0xFF00FF00u, 0xFF0000FFu}, {0, 0, 1, 1}},
        {"|zz8000|a", {0xFF008000u}, {0, 128 / 255.0f, 0, 1}},  // not a digit counts as 0
    };
    const float white[4] = {1, 1, 1, 1};
    for (FontRecord* font : fonts) {
        for (const Case& c : cases) {
            BX_Graphics_SetColorWithAlpha(white);
            renderer_->ClearLog();
            BX_Graphics_DrawText(font, 10.0f, 10.0f, "%s", c.text);
            const std::vector<Quad> quads = Quads();
            SCOPED_TRACE(std::string(font->name) + ": " + c.text);
            ASSERT_EQ(quads.size(), c.colours.size());
            for (size_t i = 0; i < quads.size(); ++i) EXPECT_EQ(quads[i].colour, c.colours[i]) << i;
            float rgba[4];
            BX_Graphics_GetColor(rgba);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(rgba[k], c.after[k], 1e-6) << k;
        }
    }
    // Nothing is drawn at alpha 0, yet the text is laid out and measured.
    const float clear = 0.0f;
    BX_Graphics_SetAlpha(&clear);
    renderer_->ClearLog();
    EXPECT_FLOAT_EQ(BX_Graphics_DrawText(fonts[0], 0.0f, 0.0f, "ab"), 8);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(TextDraw, LinesWrapAndAlign) {
    FontRecord* latin = Latin();
    FontRecord* utf8 = Utf8();
    // A thread that never set a wrap width breaks at every blank.
    BX_Graphics_DrawText(latin, 100.0f, 50.0f, "ab ab");
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_FLOAT_EQ(quads[2].x, 100);
    EXPECT_FLOAT_EQ(quads[2].y, 48 + 24 + 5);

    struct Case {
        int alignment;
        float first_x, first_top;  // of the first line's "ab" (8 wide; two lines of 24)
    } cases[] = {
        {0, 100, 50},
        {BX_TEXT_ALIGN_RIGHT, 92, 50},
        {BX_TEXT_ALIGN_HORIZONTAL_CENTER, 96, 50},
        {BX_TEXT_ALIGN_BOTTOM, 100, 50 - 48},
        {BX_TEXT_ALIGN_VERTICAL_CENTER | BX_TEXT_ALIGN_RIGHT, 92, 50 - 24},
    };
    for (const Case& c : cases) {
        BX_Graphics_SetTextAlignment(c.alignment);
        renderer_->ClearLog();
        BX_Graphics_DrawText(utf8, 100.0f, 50.0f, "ab\nab");
        quads = Quads();
        SCOPED_TRACE(c.alignment);
        ASSERT_EQ(quads.size(), 4u);
        EXPECT_FLOAT_EQ(quads[0].x, c.first_x);
        EXPECT_FLOAT_EQ(quads[0].y, c.first_top + 5);
        EXPECT_FLOAT_EQ(quads[2].y, c.first_top + 24 + 5);
    }
    BX_Graphics_SetTextAlignment(0);

    // Line limits: 1023 lines of 8-bit text, 1024 of UTF-8 text.
    std::string many;
    for (int i = 0; i < 1500; ++i) many += "a\n";
    renderer_->ClearLog();
    BX_Graphics_DrawText(latin, 0.0f, 0.0f, "%s", many.c_str());
    EXPECT_EQ(Quads().size(), 1023u);
    renderer_->ClearLog();
    BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "%s", many.c_str());
    EXPECT_EQ(Quads().size(), 1024u);
}

TEST_F(TextDraw, ScaleAndAngleMapAroundTheOrigin) {
    FontRecord* latin = Latin();
    BX_Graphics_SetTextTransform(2.0f, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(BX_Graphics_DrawText(latin, 100.0f, 50.0f, "ab"), 16);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // The origin moves up 2 x sy; 'a' sits 5 font pixels lower, 'b' 3 pixels right of it.
    EXPECT_FLOAT_EQ(quads[0].x, 100);
    EXPECT_FLOAT_EQ(quads[0].y, 44 + 3 * 5);
    EXPECT_FLOAT_EQ(quads[0].w, 4);
    EXPECT_FLOAT_EQ(quads[0].h, 9);
    EXPECT_FLOAT_EQ(quads[1].x, 106);
    EXPECT_FLOAT_EQ(quads[1].y, 44 + 3 * 3);

    // A quarter turn: font x runs down the screen, font y to the left.
    BX_Graphics_SetTextTransform(1.0f, 1.0f, 3.14159265f / 2);
    renderer_->ClearLog();
    BX_Graphics_DrawText(latin, 100.0f, 50.0f, "ab");
    quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[1].x, 100 - 3, 1e-4);  // 'b': 3 down from the shifted origin (100, 48)
    EXPECT_NEAR(quads[1].y, 48 + 3, 1e-4);
    BX_Graphics_SetTextTransform(1.0f, 1.0f, 0.0f);
}

TEST_F(TextDraw, ImageTagsPlaceBitmapsInTheLine) {
    FontRecord* latin = Latin();
    BitmapRecord* dot = MakeDot("dot");
    ASSERT_TRUE(dot && dot->hardware.loaded);
    BX_Graphics_SetTextWrapWidth(0);
    struct Case {
        const char* text;
        float image_x, image_size, b_x;  // the image quad's left, its side, the pen at 'b'
        uint32_t image_colour;
    } cases[] = {
        // Centred at pen + w/2 and at the line top + int(font middle): (5 + 3) / 2 + 3 = 7.
        {"a|img src='dot'|b", 3, 4, 7, 0xFFFFFFFFu},
        {"a|img src='dot' scale=2|b", 3, 8, 11, 0xFFFFFFFFu},
        // A colour counts only when a blank follows its value somewhere in the text.
        {"a|img src='dot' color=ff0000|b", 3, 4, 7, 0xFFFFFFFFu},
        {"a|img src='dot' color=ff0000|b ", 3, 4, 7, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        renderer_->ClearLog();
        BX_Graphics_DrawText(latin, 100.0f, 50.0f, "%s", c.text);
        const std::vector<Quad> quads = Quads();
        SCOPED_TRACE(c.text);
        ASSERT_EQ(quads.size(), 3u);
        EXPECT_FLOAT_EQ(quads[1].x, 100 + c.image_x);
        EXPECT_FLOAT_EQ(quads[1].y, 48 + 7 - c.image_size / 2);
        EXPECT_FLOAT_EQ(quads[1].w, c.image_size);
        EXPECT_EQ(quads[1].colour, c.image_colour);
        EXPECT_EQ(quads[2].colour, 0xFFFFFFFFu) << "the colour comes back after the image";
        EXPECT_FLOAT_EQ(quads[2].x, 100 + c.b_x);
        EXPECT_EQ(Draws()[1].textures[0], dot->hardware.texture);
    }
    // An http:// source that is not loaded yet draws nothing and fetches nothing.
    const int bitmaps = BX_Graphics_GetNumBitmaps();
    renderer_->ClearLog();
    BX_Graphics_DrawText(latin, 0.0f, 0.0f, "a|img src='http://127.0.0.1:9/x.png'|b");
    EXPECT_EQ(Quads().size(), 2u);
    EXPECT_EQ(BX_Graphics_GetNumBitmaps(), bitmaps);
    // A deprecated scale tag of zero or garbage neither divides by zero nor hangs.
    BX_Graphics_SetTextWrapWidth(20);
    renderer_->ClearLog();
    BX_Graphics_DrawText(latin, 0.0f, 0.0f, "|scale=0|ab ab |scale=nan|ab");
    EXPECT_EQ(Quads().size(), 6u);
    BX_Graphics_ReleaseBitmap(dot);
}

TEST_F(TextDraw, ShadersOfTagsAndTheTextShaderAreBoundAroundTheText) {
    FontRecord* utf8 = Utf8();
    BatchRendererState& batch = BXI_GetBatchRendererState();
    ShaderRecord* df = batch.distance_field_shader;
    ASSERT_TRUE(df && batch.default_shader);
    BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "a|shader='internal_distance_field'|b|shader='NULL'|a");
    Flush();
    std::vector<RecordingRenderer::Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].shader, batch.default_shader);
    EXPECT_EQ(draws[1].shader, df);
    EXPECT_EQ(draws[2].shader, batch.default_shader);

    BX_Graphics_SetTextShader(df);
    renderer_->ClearLog();
    BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "ab");
    Flush();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].shader, df);
    EXPECT_EQ(batch.pending_shader, batch.default_shader) << "the shader bound before comes back";
    BX_Graphics_SetTextShader(nullptr);
    renderer_->ClearLog();
    BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "ab");
    Flush();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].shader, batch.default_shader);
}

TEST_F(TextDraw, DistanceFieldFontsDrawWithTheirShaderAndSmoothing) {
    FontSpec spec;
    spec.spread = 4;
    spec.smoothing = 0.25f;
    spec.glyphs = {{'a', 2, 3, 3, 5}};
    FontRecord* font = MakeFont("field.mft", spec);
    ASSERT_TRUE(font && (font->flags & FONT_FLAG_DISTANCE_FIELD));
    ShaderRecord* df = BXI_GetBatchRendererState().distance_field_shader;
    BX_Graphics_DrawText(font, 10.0f, 10.0f, "a");
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].y, 15) << "no two-pixel lift for distance-field fonts";
    EXPECT_EQ(Draws()[0].shader, df);
    // One screen pixel per font pixel: smoothing / (1 x 1 x 1 x spread).
    const float* smoothing = static_cast<const float*>(BX_Graphics_GetShaderPixelConstant(df, 0));
    ASSERT_NE(smoothing, nullptr);
    EXPECT_NEAR(*smoothing, 0.25f / 4, 1e-5);
    BX_Graphics_SetTextTransform(2.0f, 1.0f, 0.0f);
    BX_Graphics_DrawText(font, 10.0f, 10.0f, "a");
    EXPECT_NEAR(*smoothing, 0.25f / (2 * 4), 1e-5);
}

TEST_F(TextDraw, MissingGlyphsDrawNothingAndAreReportedOnce) {
    FontRecord* utf8 = Utf8();
    BX_Graphics_SetTextWrapWidth(0);  // a CJK character would otherwise start a line
    for (int i = 0; i < 3; ++i) {
        renderer_->ClearLog();
        BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "a\xE4\xBA\x8C" "b");  // U+4E8C is not in the font
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_FLOAT_EQ(quads[1].x, 3) << "the pen does not move for a missing glyph";
    }
    EXPECT_EQ(recorder_->Count(ReportRecorder::kPopup, "Missing unicode 20108"), 1);

    // With the fallback font the glyph is rendered once and drawn from its own texture.
    UseFallbackFont();
    renderer_->ClearLog();
    BX_Graphics_DrawText(utf8, 0.0f, 0.0f, "a\xE4\xBA\x8C" "b");
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    const FontGlyph* fallback = BXI_FindListedGlobalGlyph(utf8, 0x4E8C);
    ASSERT_NE(fallback, nullptr);
    ASSERT_TRUE(fallback->bitmap.hardware.loaded);
    EXPECT_FLOAT_EQ(quads[1].w, static_cast<float>(fallback->bitmap.width));
    EXPECT_FLOAT_EQ(quads[2].x, 3 + fallback->advance);
    EXPECT_EQ(Draws()[1].textures[0], fallback->bitmap.hardware.texture);

    // A blank from the fallback font has no pixels and advances as far as the face says.
    const FontGlyph* blank = BXI_FindFontGlyph(utf8, 0x2003);
    ASSERT_NE(blank, nullptr);
    FT_Face face = static_cast<FT_Face>(face_);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), 0);
    ASSERT_EQ(FT_Load_Char(face, 0x2003, FT_LOAD_RENDER), 0);
    EXPECT_EQ(blank->bitmap.pixels, nullptr);
    EXPECT_EQ(blank->advance, (face->glyph->advance.x + 32) >> 6);
    EXPECT_GT(blank->advance, 1);
}

TEST_F(TextDraw, CjkFallbackGlyphsAdvanceAndBreakBeforeTheGlyphThatReachesTheWidth) {
    UseFallbackFont(BRAXO_CJK_TTF);
    FontSpec spec;
    spec.utf8 = true;
    spec.height = 40;
    spec.line_height = 44;
    spec.glyphs = {{'a', 2, 3, 3, 5}};
    FontRecord* font = MakeFont("cjk.mft", spec);
    // A full stop of the CJK kind advances 0.4 x 40 past its width, other glyphs 0.025 x 40.
    const FontGlyph* stop = BXI_FindFontGlyph(font, 0x3002);
    const FontGlyph* capital = BXI_FindFontGlyph(font, 'A');
    ASSERT_TRUE(stop && capital && stop->bitmap.width > 0 && capital->bitmap.width > 0);
    EXPECT_EQ(stop->advance, stop->bitmap.width + 1 + 16);
    EXPECT_EQ(capital->advance, capital->bitmap.width + 1 + 1);

    const FontGlyph* one = BXI_FindFontGlyph(font, 0x4E00);
    ASSERT_TRUE(one && one->advance > 0);
    float a = 0;  // the three first characters' advances
    for (uint32_t c : {0x4E00u, 0x4E8Cu, 0x4E09u}) a += BXI_FindFontGlyph(font, c)->advance;
    BX_Graphics_SetTextWrapWidth(a + 1);  // three of them fit
    struct Case {
        const char* text;
        float fourth_x;  // relative to the origin
    } cases[] = {
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B", 0},  // the fourth starts the next line
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE3\x80\x82", a},  // a full stop stays
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89,", a},
    };
    for (const Case& c : cases) {
        renderer_->ClearLog();
        BX_Graphics_DrawText(font, 100.0f, 50.0f, "%s", c.text);
        const std::vector<Quad> quads = Quads();
        SCOPED_TRACE(c.text);
        ASSERT_EQ(quads.size(), 4u);
        const FontGlyph* fourth = BXI_FindFontGlyph(font, c.fourth_x == 0 ? 0x56DBu : 0x3002u);
        if (c.text[9] == ',') fourth = BXI_FindFontGlyph(font, ',');
        EXPECT_FLOAT_EQ(quads[3].x, 100 + c.fourth_x + fourth->x_offset);
    }
    // A glyph wider than the wrap width stands alone on its line.
    BX_Graphics_SetTextWrapWidth(one->advance / 2.0f);
    renderer_->ClearLog();
    BX_Graphics_DrawText(font, 100.0f, 50.0f, "\xE4\xB8\x80\xE4\xBA\x8C");
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].x, quads[1].x);
    EXPECT_FLOAT_EQ(quads[1].y - quads[0].y, 44 + BXI_FindFontGlyph(font, 0x4E8C)->y_offset - one->y_offset);
}

// A marked-up paragraph that wraps, right-aligned: every glyph quad's place and colour.
// Latin glyphs: 'a' advances 3 (y offset 5), 'b' 5 (3), '|' 7 (1), ' ' 2; lines are 24 apart.
struct Placed {
    float x, y;  // relative to the origin and the first line's top
    uint32_t colour;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;
const char* const kParagraph = "ab |ff0000|ba a||b";
// Lines "ab" (8 wide), "ba" (8), "a||b" (15) at a wrap width of 12, right-aligned at x.
const std::vector<Placed> kParagraphQuads = {
    {-8, 5, kWhite},  {-5, 3, kWhite},                                   // ab
    {-8, 24 + 3, kRed}, {-3, 24 + 5, kRed},                              // ba
    {-15, 48 + 5, kRed}, {-12, 48 + 1, kRed}, {-5, 48 + 3, kRed},        // a|b
};

void ExpectQuads(const std::vector<Quad>& quads, const std::vector<Placed>& expected, float x, float top) {
    ASSERT_EQ(quads.size(), expected.size());
    for (size_t i = 0; i < quads.size(); ++i) {
        EXPECT_FLOAT_EQ(quads[i].x, x + expected[i].x) << i;
        EXPECT_FLOAT_EQ(quads[i].y, top + expected[i].y) << i;
        EXPECT_EQ(quads[i].colour, expected[i].colour) << i;
    }
}

TEST_F(TextDraw, AMarkedUpParagraphWrapsAndAlignsLineByLineMeasuredOrNot) {
    FontRecord* fonts[] = {Latin(), Utf8()};
    const float white[4] = {1, 1, 1, 1};
    BX_Graphics_SetTextWrapWidth(12);
    BX_Graphics_SetTextAlignment(BX_TEXT_ALIGN_RIGHT);
    for (FontRecord* font : fonts) {
        const float top = font->utf8 ? 50.0f : 48.0f;
        // Drawn alone, and drawn right after measuring it (the measured lines serve the drawing).
        for (bool measured : {false, true}) {
            SCOPED_TRACE(std::string(font->name) + (measured ? " measured first" : ""));
            BX_Graphics_SetColorWithAlpha(white);
            renderer_->ClearLog();
            if (measured) {
                float w = 0, h = 0;
                BX_Graphics_GetTextSize(font, &w, &h, "%s", kParagraph);
                EXPECT_FLOAT_EQ(w, 15);
                EXPECT_FLOAT_EQ(h, 24 * 3.0f);
            }
            EXPECT_FLOAT_EQ(BX_Graphics_DrawText(font, 100.0f, 50.0f, "%s", kParagraph), 15);
            ExpectQuads(Quads(), kParagraphQuads, 100, top);
        }
    }
    // Wide characters break before the one that reaches the width (the red stays in force).
    BX_Graphics_SetTextAlignment(0);
    renderer_->ClearLog();
    BX_Graphics_DrawText(fonts[1], 100.0f, 50.0f, "a\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80");
    ExpectQuads(Quads(), {{0, 5, kRed}, {3, 2, kRed}, {0, 24 + 2, kRed}, {0, 48 + 2, kRed}}, 100, 50);
}

TEST_F(TextDraw, ADrawingAfterMeasuringSeesWhatChangedInBetween) {
    FontRecord* latin = Latin();
    BX_Graphics_SetTextWrapWidth(12);
    BX_Graphics_SetTextAlignment(BX_TEXT_ALIGN_RIGHT);
    struct Case {
        const char* change;
        float last_word_x;  // of the last word's first glyph, relative to the origin
        size_t lines;
    } cases[] = {
        {"nothing", -15, 3},
        {"a glyph written through the API", -19, 3},  // 'b' advances 9: "a||b" is 19 wide
        {"the wrap width", -47 + 28, 1},               // one line 47 wide, the word 28 in
        {"the character spacing", -55 + 34, 1},        // one more pixel after each of 9 glyphs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        float w = 0, h = 0;
        BX_Graphics_GetTextSize(latin, &w, &h, "%s", kParagraph);
        const std::string change = c.change;
        if (change == "a glyph written through the API") BX_Graphics_GetFontGlyph(latin, 'b')->advance = 9;
        if (change == "the wrap width") BX_Graphics_SetTextWrapWidth(0);
        if (change == "the character spacing") BX_Graphics_SetTextCharacterSpacing(1);
        renderer_->ClearLog();
        BX_Graphics_DrawText(latin, 100.0f, 50.0f, "%s", kParagraph);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 7u);
        const Quad& last_word = quads[quads.size() - 3];
        EXPECT_FLOAT_EQ(last_word.x, 100 + c.last_word_x);
        EXPECT_FLOAT_EQ(last_word.y, 48 + 24.0f * static_cast<float>(c.lines - 1) + 5);
    }
}

TEST_F(TextDraw, NullAndEmptyArgumentsDrawNothing) {
    FontRecord* latin = Latin();
    FontRecord empty{};
    EXPECT_EQ(BX_Graphics_DrawText(nullptr, 0.0f, 0.0f, "ab"), 0);
    EXPECT_EQ(BX_Graphics_DrawText(latin, 0.0f, 0.0f, nullptr), 0);
    EXPECT_EQ(BX_Graphics_DrawText(latin, 0.0f, 0.0f, ""), 0);
    EXPECT_EQ(BX_Graphics_DrawText(&empty, 0.0f, 0.0f, "ab"), 0) << "a font of height 0";
    EXPECT_TRUE(Quads().empty());
    // A released font keeps its metrics but no glyphs: it draws nothing.
    BXI_FONTS_ReleaseFont(latin);
    EXPECT_EQ(BX_Graphics_DrawText(latin, 0.0f, 0.0f, "ab"), 0);
    EXPECT_TRUE(Quads().empty());
}

}  // namespace
}  // namespace text_test
