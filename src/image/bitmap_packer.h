// Texture preparation and atlas packing.
//
// Rules:
// - BitmapPacker prepares one bitmap for a texture: a one-pixel border of its pack mode and,
//   unless asked to keep the size, power-of-two sides. The target pixels are the source's own
//   when no copy is needed; owns_pixels says the caller frees them after the upload.
// - BXI_PackBitmaps shelf-packs bitmaps into one power-of-two atlas no larger than the
//   caller's maximum (itself at most 8192) with two cleared pixels around each bitmap, and
//   records each bitmap's area in its hardware data.
// - Pixel memory is read at the record's pixel size.
#pragma once

#include <cstdint>

#include "image/bitmap_record.h"

enum BitmapPackMode : int32_t { PAD_EXPAND = 0, PAD_TRANSPARENT = 2, NO_PADDING = 3 };

struct BitmapPacker {
    uint8_t* target_pixels = nullptr;
    int32_t target_width = 0;
    int32_t target_height = 0;
    int32_t pitch = 0;
    int32_t border_x = 0;
    int32_t border_y = 0;
    bool owns_pixels = false;
    BitmapRecord* source = nullptr;
    bool keep_size = false;

    void BeginPacking(BitmapRecord* source, bool keep_size);
    void CopyPixels();
    void FillBorders(int mode);
    // Records a texture of block_width x block_height holding the target: its size and the
    // area of the source's pixels inside the border.
    void SetTextureArea(BitmapHardwareData& hardware, int32_t block_width, int32_t block_height) const;
};

// Mip levels of a texture for a requested count and a size: halve both sides until a side is
// 16 or less, counting levels from 2; a positive request caps the count, 1 gives 1.
int BXI_GetMipLevelCount(int requested, int width, int height);

bool BXI_PackBitmaps(BitmapRecord* atlas, BitmapRecord** bitmaps, int count, int maximum_width, int maximum_height);
bool BitmapPixelsMatch(const BitmapRecord* a, const BitmapRecord* b);
