// The image loader: image files into a BitmapRecord's pixel memory and back to files.
//
// Rules:
// - Pixels are 4 bytes a pixel, rows from the top, in the renderer's pixel order
//   (BXI_GetImagePixelOrder: 0 R,G,B,A; 1 B,G,R,A), alpha 255 where the source has none.
// - Every decoder takes the input's size and reads nothing outside it; pixel memory is
//   sized in size_t and an image whose pixel memory cannot be had fails cleanly. Bytes from
//   the network reach only these decoders.
// - The loader keeps no state of its own: any thread may call it on the record it holds.
// - A failure leaves the record without pixels and says why in the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/bitmap_record.h"

// Pixel memory larger than this is refused (a 16384 x 16384 image).
constexpr size_t BX_MAX_IMAGE_BYTES = size_t(16384) * 16384 * 4;
// The limit in force: BX_MAX_IMAGE_BYTES unless lowered (the fuzz targets keep it small).
size_t BXI_GetImageByteLimit();
void BXI_SetImageByteLimit(size_t bytes);

class ImageLoaderImp {
public:
    virtual ~ImageLoaderImp() = default;
    virtual bool GetImageDimensions(BitmapRecord* bitmap, const char* path) = 0;
    virtual bool LoadImage(BitmapRecord* bitmap, const char* path) = 0;
    virtual void AllocateImagePixels(BitmapRecord* bitmap, int width, int height);
    virtual void FreeImagePixels(BitmapRecord* bitmap) = 0;
    virtual bool SaveImage(BitmapRecord* bitmap, const char* path, int quality) = 0;
};

class ImageLoaderImpPortable : public ImageLoaderImp {
public:
    bool GetImageDimensions(BitmapRecord* bitmap, const char* path) override;
    bool LoadImage(BitmapRecord* bitmap, const char* path) override;
    void FreeImagePixels(BitmapRecord* bitmap) override;
    bool SaveImage(BitmapRecord* bitmap, const char* path, int quality) override;
};

// The engine's single loader object.
ImageLoaderImp* BXI_GetImageLoader();

// The renderer's pixel order, set when the renderer is initialised (0 R,G,B,A; 1 B,G,R,A).
void BXI_SetImagePixelOrder(int order);
int BXI_GetImagePixelOrder();

// Pixel memory of width x height, or null when the size is 0, too large or not available.
uint8_t* BXI_AllocatePixelMemory(int width, int height);

// Reads a whole file through the file API into a malloc'd block (freed by the caller).
// False when the file cannot be opened or read in full.
bool BXI_ReadWholeFile(const char* path, uint8_t** data, size_t* size);

// Codecs. The decoders fill the record's width, height, pixels and flags; name is used in
// messages only and may be null.
bool BXI_DecodeTGA(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* name = nullptr);
bool BXI_SaveTGA(BitmapRecord* bitmap, const char* path);
bool BXI_GetImageDimensionsJPG(BitmapRecord* bitmap, const uint8_t* data, size_t size);
bool BXI_DecodeJPG(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* name);
bool BXI_SaveJPG(const char* native_path, const uint8_t* rgb, int width, int height, int quality);
bool BXI_DecodePNG(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* name);
// Width and height from the header only; false when the data is no PNG.
bool BXI_GetImageDimensionsPNG(BitmapRecord* bitmap, const uint8_t* data, size_t size);
bool WritePNG(BitmapRecord* bitmap, FILE* stream);

// Record helpers shared with the bitmap manager. Initialise clears the record, stores a heap
// copy of the name (the empty text for null) and its hash, reserved word 1, state 1 and a
// reference count of 1.
void BXI_InitializeBitmapRecord(BitmapRecord* bitmap, const char* name);
// A record's flags change atomically: the table's lookups set the counted-once bit under
// GET_BITMAP while a loader sets the image bits under the record's busy flag.
inline uint8_t BXI_GetBitmapFlags(const BitmapRecord* bitmap) { return __atomic_load_n(&bitmap->flags, __ATOMIC_ACQUIRE); }
inline void BXI_AddBitmapFlags(BitmapRecord* bitmap, uint8_t bits) { __atomic_fetch_or(&bitmap->flags, bits, __ATOMIC_ACQ_REL); }
inline void BXI_RemoveBitmapFlags(BitmapRecord* bitmap, uint8_t bits) {
    __atomic_fetch_and(&bitmap->flags, uint8_t(~bits), __ATOMIC_ACQ_REL);
}
// Sets the bits of mask to those of value.
inline void BXI_SetBitmapFlags(BitmapRecord* bitmap, uint8_t mask, uint8_t value) {
    BXI_RemoveBitmapFlags(bitmap, uint8_t(mask & ~value));
    BXI_AddBitmapFlags(bitmap, uint8_t(mask & value));
}
