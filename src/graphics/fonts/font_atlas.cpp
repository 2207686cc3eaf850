// A font's texture atlas: its glyph pixels packed into one texture, and the GPU side of fonts
// and fallback glyphs around a renderer restart.
//
// Rules:
// - At most 4096 glyphs go into an atlas; glyphs left out draw nothing.
// - Lower-case letters of an 8-bit font that have no pixels borrow the upper-case glyph's
//   record; borrowed pixels stay owned by the upper-case glyph and are never packed twice.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/core/graphics_state.h"
#include "image/bitmap_packer.h"

namespace {

constexpr int kMaximumAtlasGlyphs = 4096;

bool HasOwnPixels(const FontGlyph& glyph) {
    return glyph.bitmap.pixels && glyph.bitmap.reserved1 != kGlyphBorrowedPixels && glyph.bitmap.width > 0 &&
           glyph.bitmap.height > 0;
}

// Lower case a-z without pixels takes the record of A-Z (8-bit fonts of 256 glyphs).
void BorrowUpperCase(FontRecord* font) {
    const int count = font->glyph_count;
    for (int lower = 'a'; lower <= 'z'; ++lower) {
        FontGlyph& small = font->glyphs[lower];
        FontGlyph& capital = font->glyphs[lower - 32];
        const bool small_has_pixels = HasOwnPixels(small);
        if (small_has_pixels || !HasOwnPixels(capital)) continue;
        int8_t* own_row = small.kerning;
        if (small.bitmap.reserved1 != kGlyphBorrowedPixels) std::free(small.bitmap.pixels);
        small.code_point = capital.code_point;
        small.y_offset = capital.y_offset;
        small.x_offset = capital.x_offset;
        small.advance = capital.advance;
        small.bitmap = capital.bitmap;
        small.bitmap.reserved1 = kGlyphBorrowedPixels;
        small.kerning = own_row;
        if (own_row && capital.kerning) std::memcpy(own_row, capital.kerning, static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            int8_t* row = font->glyphs[i].kerning;
            if (row) row[lower] = row[lower - 32];
        }
    }
}

}  // namespace

bool BXI_RecreateFontAtlas(FontRecord* font) {
    if (!font || font->height < 1) return false;
    std::vector<BitmapRecord*> bitmaps;
    int with_pixels = 0;
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        FontGlyph& glyph = font->glyphs[i];
        if (!HasOwnPixels(glyph)) continue;
        ++with_pixels;
        if (static_cast<int>(bitmaps.size()) < kMaximumAtlasGlyphs) bitmaps.push_back(&glyph.bitmap);
    }
    if (with_pixels > kMaximumAtlasGlyphs)
        BXI_Popup(BX_LOG_WARNING,
                  "BXI_RecreateFontAtlas too many glyphs (%d) in font '%s' for bitmap buffer. Ignoring some of them.",
                  with_pixels, font->name ? font->name : "");
    if (font->atlas.hardware.loaded) BXI_FreeFontAtlasTexture(font);
    // Glyphs keep no texture of their own once the atlas holds them, and none when left out.
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        BitmapHardwareData& h = font->glyphs[i].bitmap.hardware;
        if (h.texture == font->atlas.hardware.texture || !font->glyphs[i].bitmap.pixels) std::memset(&h, 0, sizeof h);
    }
    if (bitmaps.empty()) return true;
    const int maximum = BX_Graphics_GetMaximumTextureSize();
    if (!BXI_PackBitmaps(&font->atlas, bitmaps.data(), static_cast<int>(bitmaps.size()), maximum, maximum)) return true;
    font->atlas.state = BITMAP_STATE_LOADING;
    if (!font->utf8 && font->glyph_count == 256) BorrowUpperCase(font);
    BXI_UploadFont(font);
    return true;
}

void BXI_FreeFontAtlasTexture(FontRecord* font) {
    if (!font || !font->atlas.hardware.loaded) return;
    void* texture = font->atlas.hardware.texture;
    if (BXI_CanDoTextureWork()) {
        BXI_CallRendererToFreeBitmap(&font->atlas.hardware);
    } else {
        BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
        BXI_QueueBitmapGPUFree(&font->atlas.hardware);
        BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    }
    std::memset(&font->atlas.hardware, 0, sizeof font->atlas.hardware);
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        BitmapHardwareData& h = font->glyphs[i].bitmap.hardware;
        if (h.texture == texture) {
            h.loaded = 0;
            h.texture = nullptr;
        }
    }
    font->atlas.state = BITMAP_STATE_NOT_LOADED;
}

void BXI_RecreateFontAtlases() {
    for (int i = 0; i < BXI_GetFontUsedCount(); ++i) {
        FontRecord* font = BXI_GetFontRecord(i);
        if (font->name) BXI_RecreateFontAtlas(font);
    }
}

void BXI_FreeFontAtlases() {
    for (int i = 0; i < BXI_GetFontUsedCount(); ++i) {
        FontRecord* font = BXI_GetFontRecord(i);
        if (font->name && font->atlas.pixels) BXI_FreeFontAtlasTexture(font);
    }
}
