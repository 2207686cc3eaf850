// The per-font index from code point to the font's first glyph with it, which text layout
// consults for every character.
//
// Rules:
// - Built from the glyph array by BXI_BuildFontGlyphIndex whenever the array changes; the
//   first glyph of a code point wins, as a walk of the array would find it.
// - Code points below 65536 go through pages of 256 glyph indices (a missing page reads the
//   shared page of "none"); the rest through a hash map.
// - A glyph index at or past the font's glyph count finds nothing.
#pragma once

#include <stdint.h>

#include <unordered_map>
#include <vector>

#include "graphics/fonts/font_record.h"

struct FontGlyphIndex {
    static constexpr uint32_t kPageSize = 256;
    static constexpr uint32_t kPagedCodePoints = 65536;
    uint32_t page_start[kPagedCodePoints / kPageSize] = {};  // into slots; 0 is the page of "none"
    std::vector<int32_t> slots;                              // glyph index, -1 for none
    std::unordered_map<uint32_t, int32_t> high;              // code points from 65536 on
};

inline FontGlyph* BXI_LookUpOwnFontGlyph(const FontRecord* font, uint32_t code_point) {
    const FontGlyphIndex* index = font->glyph_index;
    if (!index || !font->glyphs) return nullptr;
    int32_t at;
    if (code_point < FontGlyphIndex::kPagedCodePoints) {
        at = index->slots[index->page_start[code_point / FontGlyphIndex::kPageSize] +
                          code_point % FontGlyphIndex::kPageSize];
    } else {
        const auto found = index->high.find(code_point);
        at = found == index->high.end() ? -1 : found->second;
    }
    return at >= 0 && at < font->glyph_count ? &font->glyphs[at] : nullptr;
}
