// The font tests' set-up: the bitmap test set-up (temporary res://, recording renderer, this
// thread as the main thread), a FreeType face over a DejaVu font for the fallback glyphs, and
// helpers that build .mft files byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/bitmap_test_env.h"
#include "graphics/fonts/font_manager.h"

namespace font_test {

// Little-endian bytes of a font file.
struct Bytes {
    std::string data;
    Bytes& Text(const std::string& text);  // with its zero byte
    Bytes& Raw(const std::string& raw);
    Bytes& U8(int v);
    Bytes& I16(int v);
    Bytes& I32(int32_t v);
    Bytes& F32(float v);
};

// The coverage FreeType renders for the code point at the pixel size, as the glyph's RGBA
// pixels should hold it (white, alpha = min(255, coverage * 1.5)), plus its width and height.
struct Rendering {
    int width = 0, height = 0, top = 0;
    std::vector<uint8_t> rgba;
};

class FontTest : public bitmap_test::BitmapTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the fallback face (BRAXO_FALLBACK_TTF) and hands it to the font manager.
    void UseFallbackFont();
    Rendering Render(uint32_t code_point, int pixel_size);
    // A version 7 UTF-8 font with one glyph per code point (2x3 pixels each), written below res://.
    std::string PutUtf8Font(const std::string& name, const std::vector<uint32_t>& code_points, int height);

    void* library_ = nullptr;
    void* face_ = nullptr;
    std::vector<uint8_t> face_bytes_;
};

}  // namespace font_test
