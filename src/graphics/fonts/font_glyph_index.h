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

// The same lookup with the index's tables read once, for loops over many code points of one
// font that store into memory between lookups (the compiler would read them again each time).
// Valid while the font's glyph array and index stay as they were.
class FontGlyphLookup {
public:
    explicit FontGlyphLookup(const FontRecord* font)
        : index_(font->glyphs ? font->glyph_index : nullptr),
          pages_(index_ ? index_->page_start : nullptr),
          slots_(index_ ? index_->slots.data() : nullptr),
          glyphs_(font->glyphs),
          count_(font->glyph_count) {}
    FontGlyph* operator()(uint32_t code_point) const {
        if (!index_) return nullptr;
        int32_t at;
        if (code_point < FontGlyphIndex::kPagedCodePoints) {
            at = slots_[pages_[code_point / FontGlyphIndex::kPageSize] + code_point % FontGlyphIndex::kPageSize];
        } else {
            const auto found = index_->high.find(code_point);
            at = found == index_->high.end() ? -1 : found->second;
        }
        return at >= 0 && at < count_ ? &glyphs_[at] : nullptr;
    }

private:
    const FontGlyphIndex* index_;
    const uint32_t* pages_;
    const int32_t* slots_;
    FontGlyph* glyphs_;
    int32_t count_;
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
