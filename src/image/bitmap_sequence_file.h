// Bitmap sequence files (.bms): frame records of one bitmap over one atlas.
//
// Layout, little-endian: "BX_Bm_Seq_v1\0", uint32 frame count N, "RGBA", "ATLAS\0\0\0",
// uint32 0, N x 32-byte frame entries (uint32 width, uint32 height, int32 frame number,
// float32 rate, float32 left, top, right, bottom), then "PNG\0" + uint32 byte count + PNG
// stream, or "RLE\0" + uint32 width, uint32 height + runs (uint8 count, B, G, R, A).
//
// Rules:
// - Files are written with the C runtime, through a temporary file renamed over the target
//   once complete, and read through the file API; the reader checks every count and size
//   against the bytes it has, and a run-length atlas ends at the end of the input. A file that
//   cannot be read leaves the bitmap without frames or atlas.
// - A sequence owns its frame array and its atlas record; frames own their names and, without
//   an atlas, their pixels; a duplicate frame owns nothing. The sequence's own pixels pointer
//   is always borrowed from its current frame.
// - Saving attaches the packed atlas to the bitmap only when the whole file was written; until
//   the caller replaces the frames with the file's, the frames still own their pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/bitmap_record.h"

// Bytes read from memory with a bound.
struct BXByteReader {
    const uint8_t* data;
    size_t size;
    size_t offset;

    size_t Remaining() const { return size - offset; }
    bool Read(void* out, size_t count);
    bool ReadU32(uint32_t* out);
};

bool BXI_LoadBitmapSequenceFile(BitmapRecord* bitmap, const char* path);
// The reader behind BXI_LoadBitmapSequenceFile, on bytes in memory; path names the file in
// messages and the atlas.
bool BXI_ParseBitmapSequence(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* path);
bool BXI_SaveBitmapSequence(BitmapRecord* bitmap, const char* native_path);
bool BXI_ReadSequenceRLE(BitmapRecord* bitmap, BXByteReader* reader);
bool BXI_WriteSequenceRLE(BitmapRecord* bitmap, FILE* stream);

// Frees the frame records (names, and pixels a frame owns), the frame array and the atlas
// record with its name and pixels; the frame count becomes 0. GPU data is the caller's.
void BXI_DeleteSequenceRecords(BitmapRecord* bitmap);
// Frees the atlas record with its name and pixels and unlinks it from the bitmap and its
// frames; the frames stay. GPU data is the caller's.
void BXI_FreeSequenceAtlas(BitmapRecord* bitmap);
