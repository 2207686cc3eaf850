// Font files (.mft): reading versions 1 to 9 and writing version 7.
//
// Rules:
// - Numbers are little-endian; pixels are R, G, B, A in the file (B, G, R, A in versions 1 to
//   4) and in the renderer's pixel order in memory.
// - Reading is bounded by the file: a file that ends before what its header promises is
//   refused and the font keeps the glyphs it had. An 8-bit font (not "UTF-8") must hold exactly
//   256 glyphs, since its texts find glyphs by byte value.
// - Memory grows with the file: a UTF-8 glyph stored without a kerning row gets none (null
//   reads as zeros), rather than a zeroed row of glyph-count bytes.
// - The atlas is not stored; it is rebuilt from the glyph pixels.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/report.h"
#include "filesystem/file_api.h"
#include "graphics/fonts/font_manager.h"
#include "image/image_loader.h"

namespace {

// A bounded reader over the file's bytes.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Bytes(void* out, size_t n) {
        if (n > size_ - pos_) {
            pos_ = size_;
            ok_ = false;
            return false;
        }
        if (out) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint32_t U32() {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    int16_t I16() {
        uint8_t b[2] = {};
        Bytes(b, 2);
        return static_cast<int16_t>(b[0] | b[1] << 8);
    }
    uint8_t U8() {
        uint8_t b = 0;
        Bytes(&b, 1);
        return b;
    }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    size_t Left() const { return size_ - pos_; }
    bool ok() const { return ok_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool ReadAll(const char* path, std::vector<uint8_t>& bytes) {
    BX_FileHandle* file = BX_FileSystem_OpenFile(path, "r");
    if (!file) return false;
    bytes.resize(file->size > 0 ? static_cast<size_t>(file->size) : 0);
    const int got = bytes.empty() ? 0 : BX_FileSystem_ReadFile(bytes.data(), static_cast<int>(bytes.size()), file);
    BX_FileSystem_CloseFile(file);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return true;
}

void SwapRedBlue(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

// Reads w x h pixels into the glyph; `bgr` when the file holds B, G, R, A.
bool ReadPixels(Reader& in, FontGlyph* glyph, int w, int h, bool bgr) {
    if (w <= 0 || h <= 0) return true;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (count * 4 > in.Left()) return in.Bytes(nullptr, count * 4);  // refused: the file is short
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(count * 4));
    if (!pixels) return false;
    in.Bytes(pixels, count * 4);
    if (bgr != (BXI_GetImagePixelOrder() == 1)) SwapRedBlue(pixels, count);
    glyph->bitmap.pixels = pixels;
    glyph->bitmap.width = glyph->bitmap.pixel_width = w;
    glyph->bitmap.height = glyph->bitmap.pixel_height = h;
    glyph->bitmap.depth = 1;
    glyph->bitmap.mip_levels = 1;
    glyph->bitmap.format = BX_TEXTURE_FORMAT_RGBA8;
    glyph->bitmap.texture_type = BX_TEXTURE_TYPE_2D;
    glyph->bitmap.flags |= BITMAP_FLAG_ALPHA;
    return true;
}

void FreeGlyphArray(FontGlyph* glyphs, int count) {
    for (int i = 0; glyphs && i < count; ++i) {
        std::free(glyphs[i].bitmap.pixels);
        std::free(glyphs[i].kerning);
    }
    std::free(glyphs);
}

// The encoding name up to its zero byte; at most `keep` characters are kept.
bool ReadEncoding(Reader& in, int keep, bool& utf8) {
    std::string name;
    for (;;) {
        const uint8_t c = in.U8();
        if (!in.ok()) return false;
        if (!c) break;
        if (static_cast<int>(name.size()) < keep) name.push_back(static_cast<char>(c));
    }
    utf8 = name == "UTF-8";
    return true;
}

struct Parsed {
    bool utf8 = false;
    int32_t baseline = 0, height = 0, line_height = 0;
    bool has_float_header = false;
    float spread = 0, smoothing = 0, scale = 1;
    FontGlyph* glyphs = nullptr;
    int32_t count = 0;     // glyph records allocated
    int32_t declared = 0;  // the glyph count the file gives
    enum Fault { kShortHeader, kShort, kNegativeCount, kNot256 } fault = kShortHeader;  // why parsing failed
};

bool ParseOld(Reader& in, int version, Parsed& out) {
    if (!ReadEncoding(in, 511, out.utf8)) return false;
    out.baseline = in.I32();
    out.height = in.I32();
    out.line_height = in.I32();
    in.Bytes(nullptr, 256);
    if (!in.ok()) return false;
    out.fault = Parsed::kShort;
    out.count = 256;
    out.glyphs = static_cast<FontGlyph*>(std::calloc(256, sizeof(FontGlyph)));
    if (!out.glyphs) return false;
    for (int i = 0; i < 256; ++i) {
        FontGlyph* glyph = &out.glyphs[i];
        glyph->code_point = static_cast<uint32_t>(i);
        glyph->y_offset = in.I16();
        if (version >= 2) glyph->x_offset = in.I16();
        in.I16();  // replaced below
        glyph->kerning = static_cast<int8_t*>(std::calloc(256, 1));
        if (!glyph->kerning) return false;
        if (version >= 4) in.Bytes(glyph->kerning, 256);
        const int w = in.I16(), h = in.I16();
        glyph->advance = static_cast<int16_t>(version >= 3 ? in.I16() : w + 1);
        if (!in.ok() || !ReadPixels(in, glyph, w, h, version <= 4)) return false;
    }
    return in.ok();
}

bool ParseNew(Reader& in, int version, Parsed& out) {
    if (!ReadEncoding(in, 31, out.utf8)) return false;
    out.baseline = in.I32();
    out.height = in.I32();
    out.line_height = in.I32();
    if (version >= 7) {
        out.has_float_header = true;
        out.spread = in.F32();
        out.smoothing = in.F32();
        out.scale = in.F32();
    }
    const int32_t count = in.I32();
    if (!in.ok()) return false;
    out.declared = count;
    out.fault = Parsed::kShort;
    if (count < 0) {
        out.fault = Parsed::kNegativeCount;
        return false;
    }
    if (!out.utf8 && count != 256) {
        out.fault = Parsed::kNot256;
        return false;
    }
    // Every glyph record takes at least 13 bytes: a count beyond that is a broken file.
    if (static_cast<size_t>(count) > in.Left() / 13) return false;
    out.count = count;
    out.glyphs = static_cast<FontGlyph*>(std::calloc(count ? static_cast<size_t>(count) : 1, sizeof(FontGlyph)));
    if (!out.glyphs) return false;
    for (int i = 0; i < count; ++i) {
        FontGlyph* glyph = &out.glyphs[i];
        glyph->code_point = in.U32();
        glyph->y_offset = version >= 7 ? in.F32() : in.I16();
        glyph->x_offset = in.I16();
        glyph->advance = in.I16();
        const bool has_kerning = in.U8() != 0;
        // UTF-8 text is not kerned: a row the file does not hold stays null (it reads as zeros),
        // so that memory grows with the file and not with the square of its glyph count. The
        // 256 rows of an 8-bit font are always there for the letter borrowing of the atlas.
        if (has_kerning || !out.utf8) {
            if (has_kerning && static_cast<size_t>(count) > in.Left()) return false;
            glyph->kerning = static_cast<int8_t*>(std::calloc(count ? static_cast<size_t>(count) : 1, 1));
            if (!glyph->kerning) return false;
            if (has_kerning) in.Bytes(glyph->kerning, static_cast<size_t>(count));
        }
        const int w = in.I16(), h = in.I16();
        if (!in.ok() || !ReadPixels(in, glyph, w, h, false)) return false;
    }
    return in.ok();
}

bool Put(BX_FileHandle* file, const void* data, size_t n) {
    return BX_FileSystem_WriteFile(data, static_cast<int>(n), file) == static_cast<int>(n);
}
bool PutU32(BX_FileHandle* file, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    return Put(file, b, 4);
}
bool PutI16(BX_FileHandle* file, int v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return Put(file, b, 2);
}
bool PutF32(BX_FileHandle* file, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return PutU32(file, bits);
}

}  // namespace

bool BXI_ReadFontFile(FontRecord* font) {
    if (!font || !font->name) return false;
    std::vector<uint8_t> bytes;
    if (!ReadAll(font->name, bytes)) {
        BXI_PrintDebug("Font '%s' file not found.", font->name);
        return false;
    }
    return BXI_ParseFontFile(font, bytes.data(), bytes.size());
}

bool BXI_ParseFontFile(FontRecord* font, const uint8_t* data, size_t size) {
    Reader in(data, size);
    char magic[12] = {};
    in.Bytes(magic, 11);
    const int version = magic[10] >= '1' && magic[10] <= '9' ? magic[10] - '0' : 0;
    if (!in.ok() || version == 0) {
        BXI_Popup(BX_LOG_WARNING, "Font '%s' has invalid header ('%s')", font->name, magic);
        return false;
    }
    in.U8();
    Parsed parsed;
    const bool ok = version <= 5 ? ParseOld(in, version, parsed) : ParseNew(in, version, parsed);
    if (!ok) {
        FreeGlyphArray(parsed.glyphs, parsed.count);
        if (parsed.fault == Parsed::kNot256)
            BXI_Popup(BX_LOG_WARNING, "Font '%s' is an 8-bit font with %d glyphs; it needs 256.", font->name,
                      parsed.declared);
        else if (parsed.fault == Parsed::kShortHeader)
            BXI_Popup(BX_LOG_WARNING, "Font '%s' is damaged: the file ends inside its header.", font->name);
        else if (parsed.fault == Parsed::kNegativeCount)
            BXI_Popup(BX_LOG_WARNING, "Font '%s' is damaged: its glyph count %d is negative.", font->name, parsed.declared);
        else
            BXI_Popup(BX_LOG_WARNING, "Font '%s' is damaged: the file ends before its %d glyphs.", font->name,
                      version <= 5 ? 256 : parsed.declared);
        return false;
    }
    font->utf8 = parsed.utf8 ? 1 : 0;
    font->baseline = parsed.baseline;
    font->height = parsed.height;
    font->line_height = parsed.line_height;
    if (parsed.has_float_header) {
        font->distance_field_spread = parsed.spread;
        font->distance_field_smoothing = parsed.smoothing;
        font->scale = parsed.scale;
        if (parsed.spread > 0)
            font->flags |= FONT_FLAG_DISTANCE_FIELD;
        else
            font->flags &= static_cast<uint8_t>(~FONT_FLAG_DISTANCE_FIELD);
    }
    BXI_FreeFontGlyphs(font);
    font->glyphs = parsed.glyphs;
    font->glyph_count = parsed.count;
    BXI_BuildFontGlyphIndex(font);
    return true;
}

bool BXI_WriteFontFile(FontRecord* font, const char* path) {
    if (!font || !path) return false;
    BXI_PrintDebug("..saving font '%s'..", path);
    BX_FileHandle* file = BX_FileSystem_OpenFile(path, "w");
    if (!file) {
        BXI_Popup(BX_LOG_WARNING, "Failed to save font '%s'", path);
        return false;
    }
    const bool swap = BXI_GetImagePixelOrder() == 1;
    const char* encoding = font->utf8 ? "UTF-8" : "LATIN-1";
    bool ok = Put(file, "QEL_Font_v7", 12) && Put(file, encoding, std::strlen(encoding) + 1) &&
              PutU32(file, static_cast<uint32_t>(font->baseline)) && PutU32(file, static_cast<uint32_t>(font->height)) &&
              PutU32(file, static_cast<uint32_t>(font->line_height)) && PutF32(file, font->distance_field_spread) &&
              PutF32(file, font->distance_field_smoothing) && PutF32(file, font->scale);
    const int count = font->glyphs ? font->glyph_count : 0;
    ok = ok && PutU32(file, static_cast<uint32_t>(count));
    std::vector<uint8_t> row;
    for (int i = 0; ok && i < count; ++i) {
        const FontGlyph& glyph = font->glyphs[i];
        const uint8_t has_kerning = glyph.kerning ? 1 : 0;
        ok = PutU32(file, glyph.code_point) && PutF32(file, glyph.y_offset) && PutI16(file, glyph.x_offset) &&
             PutI16(file, glyph.advance) && Put(file, &has_kerning, 1) &&
             (!glyph.kerning || Put(file, glyph.kerning, static_cast<size_t>(count))) &&
             // A glyph without pixels is stored as 0 x 0, so that no pixel block is promised.
             PutI16(file, glyph.bitmap.pixels ? glyph.bitmap.width : 0) &&
             PutI16(file, glyph.bitmap.pixels ? glyph.bitmap.height : 0);
        const int w = glyph.bitmap.width, h = glyph.bitmap.height;
        if (!ok || w <= 0 || h <= 0 || !glyph.bitmap.pixels) continue;
        row.assign(glyph.bitmap.pixels, glyph.bitmap.pixels + static_cast<size_t>(w) * h * 4);
        if (swap) SwapRedBlue(row.data(), static_cast<size_t>(w) * h);
        ok = Put(file, row.data(), row.size());
    }
    BX_FileSystem_CloseFile(file);
    if (!ok) BXI_Popup(BX_LOG_WARNING, "Failed to save font '%s'", path);
    return ok;
}
