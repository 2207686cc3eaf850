/*
 * Builds font files in memory and manages the FreeType face that the font manager uses for
 * fallback glyphs. The Bytes calls append to one string and return the object, so a file is
 * written as a chain in the order of its fields. UseFallbackFont loads the font bytes and lends
 * the face to the manager; Render opens a second face over the same bytes, so it needs that call
 * first. TearDown takes the face back before freeing it.
 */
#include "font_test_env.h"

#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "filesystem/schemes.h"
#include "graphics/bitmaps/bitmap_manager.h"

namespace font_test {

Bytes& Bytes::Text(const std::string& text) {
    data += text;
    data.push_back('\0');
    return *this;
}
Bytes& Bytes::Raw(const std::string& raw) {
    data += raw;
    return *this;
}
Bytes& Bytes::U8(int v) {
    data.push_back(static_cast<char>(v));
    return *this;
}
Bytes& Bytes::I16(int v) {
    data.push_back(static_cast<char>(v & 0xFF));
    data.push_back(static_cast<char>((v >> 8) & 0xFF));
    return *this;
}
Bytes& Bytes::I32(int32_t v) {
    // Going through unsigned keeps the shifts well defined for negative values; -1 becomes four
    // 0xFF bytes.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
}
Bytes& Bytes::F32(float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return I32(bits);
}

void FontTest::SetUp() { bitmap_test::BitmapTest::SetUp(); }

void FontTest::TearDown() {
    // The manager must let go of the face before it is freed, and the face must be freed before
    // the library that owns it.
    BXI_SetGlobalFontFace(nullptr);
    BXI_ResetFontTable();
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
    face_ = library_ = nullptr;
    bitmap_test::BitmapTest::TearDown();
}

void FontTest::UseFallbackFont() {
    const std::string bytes = fs_test::ReadNativeFile(BRAXO_FALLBACK_TTF);
    ASSERT_FALSE(bytes.empty()) << BRAXO_FALLBACK_TTF;
    // FreeType reads from this memory for as long as the face is open and makes no copy, so the
    // bytes are kept in a member.
    face_bytes_.assign(bytes.begin(), bytes.end());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // Stored at once, so that TearDown still frees the library if a later assertion ends this
    // function.
    library_ = library;
    ASSERT_EQ(FT_New_Memory_Face(library, face_bytes_.data(), static_cast<FT_Long>(face_bytes_.size()), 0, &face), 0);
    face_ = face;
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    BXI_SetGlobalFontFace(face);
}

Rendering FontTest::Render(uint32_t code_point, int pixel_size) {
    // A face of its own, so that the manager's face is not touched behind its lock.
    Rendering out;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library)) return out;
    if (FT_New_Memory_Face(library, face_bytes_.data(), static_cast<FT_Long>(face_bytes_.size()), 0, &face) == 0 &&
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 && FT_Set_Pixel_Sizes(face, 0, pixel_size) == 0 &&
        FT_Load_Char(face, code_point, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& b = face->glyph->bitmap;
        out.width = static_cast<int>(b.width);
        out.height = static_cast<int>(b.rows);
        out.top = face->glyph->bitmap_top;
        out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                // FreeType's rows are pitch bytes apart, which can be more than the width.
                const int c = b.buffer[y * b.pitch + x];
                if (!c) continue;
                uint8_t* p = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
                p[0] = p[1] = p[2] = 255;
                // Coverage 100 gives alpha 150; from 170 upwards it is 255.
                p[3] = static_cast<uint8_t>(c * 3 / 2 > 255 ? 255 : c * 3 / 2);
            }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

std::string FontTest::PutUtf8Font(const std::string& name, const std::vector<uint32_t>& code_points, int height) {
    Bytes b;
    b.Raw("QEL_Font_v7").U8(0).Text("UTF-8").I32(height - 4).I32(height).I32(height + 2);
    b.F32(0).F32(0).F32(1).I32(static_cast<int32_t>(code_points.size()));
    for (uint32_t c : code_points) {
        b.I32(static_cast<int32_t>(c)).F32(1.5f).I16(0).I16(3).U8(0).I16(2).I16(3);
        for (int i = 0; i < 6; ++i) b.Raw(std::string("\xff\xff\xff\x80", 4));
    }
    Put(SCHEME_RES, name, b.data);
    return name;
}

}  // namespace font_test
