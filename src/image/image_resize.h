// Resampling of bitmap pixels on the CPU, and the alpha bleed.
//
// Rules:
// - A pixel is one 32-bit little-endian word whose top byte is the alpha, in either pixel
//   order; the other three bytes are treated alike.
// - Rows and row lengths come from the record's pixel size (its width and height where no
//   pixel size is set), so a bitmap drawn at another logical size is read within its memory.
// - With the has-alpha flag, the world outside the image is the edge colour, transparent.
#pragma once

#include <cstdint>

#include "image/bitmap_record.h"

bool BXI_CreateImageResized(BitmapRecord* target, const BitmapRecord* source, int width, int height);
// The number of pixels whose value changed.
int BXI_BleedTransparentPixels(BitmapRecord* bitmap);
uint32_t BXI_FetchPixelClamped(const BitmapRecord* bitmap, int x, int y);
// u and v are fractions of the width and height.
uint32_t BXI_SampleBilinear(const BitmapRecord* bitmap, double u, double v);
uint32_t BXI_SampleBox(const BitmapRecord* bitmap, double u, double v, double footprint_width,
                       double footprint_height);

// The size of a record's pixel memory: its pixel size, or its size where none is set.
inline int BXI_PixelWidthOf(const BitmapRecord* bitmap) {
    return bitmap->pixel_width > 0 ? bitmap->pixel_width : bitmap->width;
}
inline int BXI_PixelHeightOf(const BitmapRecord* bitmap) {
    return bitmap->pixel_height > 0 ? bitmap->pixel_height : bitmap->height;
}
