/*
 * Builds test fonts as byte strings and sends them through the engine's own font reader, then
 * reads drawn text back as quads. MakeFont serialises a spec, parses the bytes into a font table
 * slot and packs the atlas; Latin and Utf8 feed it fixed glyph lists. Quads flushes the batch and
 * turns the recorded vertices into rectangles. TearDown undoes the fonts and the fallback face
 * that UseFallbackFont may have set, so it must run after every test.
 */
#include "text_test_env.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/threading/thread_context.h"

namespace text_test {

namespace {

// Fields are appended one at a time, so no struct padding gets between them.
struct Bytes {
    std::string data;
    void Raw(const void* p, size_t n) { data.append(static_cast<const char*>(p), n); }
    void I32(int32_t v) { Raw(&v, 4); }  // little-endian hosts only, as the engine's targets
    void I16(int v) {
        const int16_t s = static_cast<int16_t>(v);
        Raw(&s, 2);
    }
    void F32(float v) { Raw(&v, 4); }
    void U8(int v) { data.push_back(static_cast<char>(v)); }
};

}  // namespace

void TextTest::SetUp() {
    ThreadContext& settings = BXI_GetThreadContext();
    // The settings belong to the thread, not to the fixture, so values left by an earlier test
    // would otherwise carry over.
    settings.text_alignment = 0;
    settings.text_angle = 0;
    settings.text_wrap_width = 0;
    settings.text_scale_x = settings.text_scale_y = 1.0f;
    settings.text_character_spacing = settings.text_line_spacing = 0;
    BatchTest::SetUp();
}

void TextTest::TearDown() {
    // The engine lets go of the face before it is destroyed, and the face goes before the library,
    // because FT_Done_FreeType also destroys the faces it owns.
    BXI_SetGlobalFontFace(nullptr);
    BXI_ResetFontTable();
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
    face_ = library_ = nullptr;
    BatchTest::TearDown();
}

FontRecord* TextTest::MakeFont(const char* name, const FontSpec& spec) {
    std::vector<GlyphSpec> glyphs = spec.glyphs;
    if (!spec.utf8) {
        std::vector<GlyphSpec> all(256);
        for (int i = 0; i < 256; ++i) all[i] = GlyphSpec{static_cast<uint32_t>(i), 0, 0, 0};
        // The code is the index here, 'a' landing in entry 97, so an 8-bit spec must keep its
        // codes below 256.
        for (const GlyphSpec& g : glyphs) all[g.code] = g;
        glyphs = all;
    }
    Bytes b;
    // Eleven characters and the closing zero make the 12 bytes.
    b.Raw("QEL_Font_v7", 12);
    const char* encoding = spec.utf8 ? "UTF-8" : "LATIN-1";
    b.Raw(encoding, std::strlen(encoding) + 1);
    b.I32(spec.baseline);
    b.I32(spec.height);
    b.I32(spec.line_height);
    b.F32(spec.spread);
    b.F32(spec.smoothing);
    b.F32(spec.scale);
    b.I32(static_cast<int32_t>(glyphs.size()));
    for (const GlyphSpec& g : glyphs) {
        b.I32(static_cast<int32_t>(g.code));
        b.F32(g.y_offset);
        b.I16(g.x_offset);
        b.I16(g.advance);
        b.U8(0);
        b.I16(g.width);
        b.I16(g.height);
        for (int i = 0; i < g.width * g.height; ++i) b.I32(-1);  // opaque white
    }
    FontRecord* font = BXI_FONTS_AllocateFont(name);
    if (!font) return nullptr;
    if (!BXI_ParseFontFile(font, reinterpret_cast<const uint8_t*>(b.data.data()), b.data.size())) return nullptr;
    BXI_RecreateFontAtlas(font);
    return font;
}

FontRecord* TextTest::Latin() {
    FontSpec spec;
    spec.glyphs = {{'a', 2, 3, 3, 5}, {'b', 4, 5, 5, 3}, {'|', 1, 7, 7, 1}, {' ', 0, 0, 2}};
    return MakeFont("latin.mft", spec);
}

FontRecord* TextTest::Utf8() {
    FontSpec spec;
    spec.utf8 = true;
    spec.glyphs = {{'a', 2, 3, 3, 5}, {'b', 4, 5, 5, 3}, {'|', 1, 7, 7, 1}, {' ', 0, 0, 2}, {0x4E00, 6, 6, 7, 2}};
    return MakeFont("utf8.mft", spec);
}

std::vector<Quad> TextTest::Quads() {
    Flush();
    std::vector<Quad> quads;
    for (const RecordingRenderer::Draw& draw : Draws()) {
        if (draw.kind != "triangles") continue;
        // Four vertices make a quad, with 0 and 3 as opposite corners. Eight vertices give two
        // quads, and an incomplete group at the end is dropped.
        for (int q = 0; q * 4 + 3 < draw.vertex_count; ++q) {
            const BX_BatchVertex tl = batch_test::VertexOf(draw, q * 4), br = batch_test::VertexOf(draw, q * 4 + 3);
            quads.push_back(Quad{tl.x, tl.y, br.x - tl.x, br.y - tl.y, tl.color, tl.u, tl.v, br.u, br.v});
        }
    }
    return quads;
}

void TextTest::UseFallbackFont(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // FreeType reads a memory face from the caller's buffer without copying it, so the bytes sit
    // in a member that outlives the face.
    face_bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face_bytes_.empty()) << path;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // Stored before the next assertion can return, so TearDown still frees the library if opening
    // the face fails.
    library_ = library;
    ASSERT_EQ(FT_New_Memory_Face(library, face_bytes_.data(), static_cast<FT_Long>(face_bytes_.size()), 0, &face), 0);
    face_ = face;
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    BXI_SetGlobalFontFace(face);
}

}  // namespace text_test
