// The bitmap record and the renderer's part of it.
//
// Rules:
// - Field order and widths are fixed: the renderers read and fill these records directly, and
//   on 32-bit Windows a BitmapRecord is 132 bytes and its BitmapHardwareData 32 (checked by the
//   i686 compile of tests/abi). Fields are only ever appended.
// - A record's address is the bitmap handle; a null name marks a free record.
// - BitmapHardwareData is copied whole between frames and sequences.
// - This header includes only the public API header, so the layout check can compile it alone.
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"

// The renderer's texture for a bitmap, written by RendererImplementation::CreateBitmap and
// LoadBitmap and cleared when freed.
struct BitmapHardwareData {
    uint8_t loaded;
    float left, top, right, bottom;  // the bitmap's area in the texture, in texture coordinates
    int32_t texture_width;           // the GPU texture's size (border and rounding included)
    int32_t texture_height;
    void* texture;                   // the renderer's texture object
};

enum BitmapRecordFlag : uint8_t {
    BITMAP_FLAG_ALPHA = 1,           // the image has an alpha channel
    BITMAP_FLAG_FILE_BACKED = 2,     // the pixels can be read again from the source
    BITMAP_FLAG_RENDER_TARGET = 4,
    BITMAP_FLAG_COUNTED_ONCE = 8     // counted once by BX_Graphics_GetBitmapWithCacheMode
};

enum BitmapState : int16_t {
    BITMAP_STATE_RELEASED = 0,
    BITMAP_STATE_NOT_LOADED = 1,
    BITMAP_STATE_LOADING = 2,
    BITMAP_STATE_READY = 3
};

struct BitmapRecord {
    char* name;                // heap copy; null marks a free record
    int32_t name_hash;         // h = h * 37 + c over the unsigned bytes of the name
    int32_t reserved0;         // 1 once initialised
    int32_t index;             // slot in the table
    int16_t reference_count;
    int8_t cache_mode;         // BitmapCacheMode bits
    uint8_t busy;              // set while one thread works on the record's data
    int32_t reserved1;
    char* source_path;         // heap copy when the pixels came from another path than the name
    uint32_t file_time;        // developer mode: the source's modification time at load
    int32_t width, height;     // logical size, the size the bitmap is drawn at
    int32_t depth;             // 3D depth, 1 otherwise
    uint8_t* pixels;           // 4 bytes a pixel in the renderer's pixel order, rows from the top
    int32_t pixel_width, pixel_height;
    int32_t format;            // BX_TextureFormat
    int32_t texture_type;      // BX_TextureType
    uint8_t flags;             // BitmapRecordFlag bits
    int16_t mip_levels;        // 1 one level, 0 a full chain
    int16_t state;             // BitmapState
    int32_t pack_mode;         // 0 PAD_EXPAND, 2 PAD_TRANSPARENT, 3 NO_PADDING
    BitmapRecord* duplicate_of;
    BitmapRecord* frames;      // frame records of a sequence
    int32_t frame_count;
    BitmapRecord* atlas;
    int32_t current_frame;
    float rate;
    BitmapHardwareData hardware;
};
