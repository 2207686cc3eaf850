// The font record and its glyphs.
//
// Rules:
// - Field order and widths are fixed: tools and overlays read these records directly. Fields
//   are only ever appended.
// - A record's address is the font handle; a null name marks a free record.
// - Glyph pixels are RGBA in the renderer's pixel order; a glyph's bitmap may borrow the
//   pixels of another glyph of the same font (its reserved1 word is kGlyphBorrowedPixels),
//   and borrowed pixels are never freed through the borrower.
#pragma once

#include <stdint.h>

#include "image/bitmap_record.h"

struct FontGlyphIndex;  // code point -> first glyph with it (font_glyph_index.h)

struct FontGlyph {
    uint32_t code_point;
    float y_offset;      // top of the line to the top of the glyph's pixels
    int16_t x_offset;
    int16_t advance;
    int8_t* kerning;     // one entry per glyph of the font by index, or null
    BitmapRecord bitmap; // its hardware data holds the glyph's area in the atlas
};

enum FontRecordFlag : uint8_t {
    FONT_FLAG_COUNTED_ONCE = 1,   // created by BX_Graphics_GetFont
    FONT_FLAG_DISTANCE_FIELD = 2
};

// A glyph bitmap's reserved1 word holds this when its pixels belong to another glyph.
constexpr int32_t kGlyphBorrowedPixels = 1;

struct FontRecord {
    char* name;
    uint32_t name_hash;
    int32_t reserved;          // 3 once created
    int32_t index;
    int16_t reference_count;
    uint8_t cache_mode;
    uint8_t busy;              // set while the main thread uploads the atlas
    uint32_t file_time;        // developer mode: the font file's modification time
    uint8_t flags;             // FontRecordFlag bits
    uint8_t utf8;              // 1: glyphs found by code point; 0: 256 glyphs by byte value
    int32_t baseline;
    int32_t height;
    int32_t line_height;
    FontGlyph* glyphs;
    int32_t glyph_count;
    BitmapRecord atlas;
    float scale;
    float distance_field_smoothing;
    float distance_field_spread;
    FontGlyphIndex* glyph_index;  // rebuilt whenever the glyph array changes
};
