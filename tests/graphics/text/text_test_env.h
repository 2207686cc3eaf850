// Text drawing tests: the batch renderer's test set-up plus fonts built in memory (version 7
// font bytes read by the font reader, atlas packed and uploaded) and the fallback face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/batch_test_env.h"
#include "graphics/fonts/font_manager.h"

namespace text_test {

struct GlyphSpec {
    uint32_t code;
    int width, height, advance;
    float y_offset = 0;
    int x_offset = 0;
};

struct FontSpec {
    bool utf8 = false;
    int height = 20, line_height = 24, baseline = 16;
    float spread = 0, smoothing = 0, scale = 1;
    std::vector<GlyphSpec> glyphs;  // 8-bit fonts: the others of the 256 have nothing
};

// One glyph quad as drawn: the top-left corner, the size and the colour.
struct Quad {
    float x, y, w, h;
    uint32_t colour;
    float u0, v0, u1, v1;
};

class TextTest : public batch_test::BatchTest {
protected:
    // Also gives this thread the start values of the text settings.
    void SetUp() override;
    void TearDown() override;
    // Reads the font from version 7 bytes into a new table slot and builds its atlas.
    FontRecord* MakeFont(const char* name, const FontSpec& spec);
    // The 8-bit font of most tests: 'a' 2x3 advancing 3, 'b' 4x5 advancing 5, '|' 1x7
    // advancing 7, ' ' without pixels advancing 2; y offsets 5, 3, 1.
    FontRecord* Latin();
    // The same glyphs with code points, plus U+4E00 (6x6 advancing 7); a UTF-8 font.
    FontRecord* Utf8();
    // The quads of every draw so far (flushed first).
    std::vector<Quad> Quads();
    // Opens the TrueType file (DejaVu Sans unless told) and hands it over as the fallback face.
    void UseFallbackFont(const char* path = BRAXO_FALLBACK_TTF);

    std::vector<uint8_t> face_bytes_;
    void* library_ = nullptr;
    void* face_ = nullptr;
};

}  // namespace text_test
