// PNG through libpng, from memory and to C streams.
//
// libpng reports errors by longjmp: no object with a destructor lives across a setjmp here,
// and what the error path frees is reached through a heap record made before the setjmp.
// Every image is turned into 4 channels by libpng itself (palette and tRNS expansion, grey
// to RGB, a filler byte of 255 where the source has no alpha), so rows go straight into the
// pixel memory.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "image/image_loader.h"

namespace {

// Cursor over the caller's bytes, which it does not own. Offset never exceeds size, so size -
// offset cannot wrap below zero.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

// Everything the error path must find after a longjmp. It lives on the heap so that changes made
// after setjmp survive the jump, which non-volatile locals do not guarantee. Pixels belong to this
// record only until they are handed to the bitmap.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryReader reader{};
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // The request is compared with what remains rather than added to the offset, so a huge length
    // cannot overflow. With size 100 and offset 90, a request for 16 exceeds 10 and png_error
    // jumps to the caller's setjmp branch, never reaching the copy.
    if (length > reader->size - reader->offset) png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// Quiet handlers: the engine says what failed in its own words.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Returning lets libpng carry on after a warning; only errors end the operation.
void OnPngWarning(png_structp, png_const_charp) {}

// A cheap first test of four bytes. libpng checks the full 8-byte signature itself in
// png_read_info, because it is not told that any bytes were consumed.
bool HasSignature(const uint8_t* data, size_t size) { return data && size >= 8 && png_sig_cmp(data, 0, 4) == 0; }

// Copes with a half-built record, as StartRead needs. Pixels are deliberately left alone: the
// decoder's error branch frees them, and after success the bitmap owns them.
void Destroy(PngRead* r) {
    if (r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
    std::free(r->rows);
    delete r;
}

// The input is referenced, not copied, so data must stay valid until Destroy. Both create calls
// report failure by returning null, so no jump target is needed yet; callers must set one before
// their first read.
PngRead* StartRead(const uint8_t* data, size_t size) {
    PngRead* r = new PngRead;
    r->reader = {data, size, 0};
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (r->png) r->info = png_create_info_struct(r->png);
    if (!r->png || !r->info) {
        Destroy(r);
        return nullptr;
    }
    png_set_read_fn(r->png, &r->reader, ReadFromMemory);
    // No side larger than the engine accepts for pixel memory.
    png_set_user_limits(r->png, 65535, 65535);
    return r;
}

}  // namespace

bool BXI_GetImageDimensionsPNG(BitmapRecord* bitmap, const uint8_t* data, size_t size) {
    if (!bitmap || !HasSignature(data, size)) return false;
    PngRead* r = StartRead(data, size);
    if (!r) return false;
    // setjmp returns 0 on the direct call and nonzero after an error. The pointer r is not
    // assigned again afterwards, so it is still valid in this branch. The bitmap's size is written
    // only after the header was read, so a failure leaves it unchanged.
    if (setjmp(png_jmpbuf(r->png))) {
        Destroy(r);
        return false;
    }
    png_read_info(r->png, r->info);
    bitmap->width = int(png_get_image_width(r->png, r->info));
    bitmap->height = int(png_get_image_height(r->png, r->info));
    Destroy(r);
    return true;
}

bool BXI_DecodePNG(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* name) {
    if (!bitmap) return false;
    const char* shown = name ? name : "NULL";
    // The record is emptied before any check, so every later failure leaves it with zero size and
    // no pixels, and earlier pixels do not leak.
    bitmap->width = bitmap->height = 0;
    // The mask names both bits but the value only one: alpha is cleared and file-backed is set.
    // Alpha returns at the end if the image has it.
    BXI_SetBitmapFlags(bitmap, BITMAP_FLAG_ALPHA | BITMAP_FLAG_FILE_BACKED, BITMAP_FLAG_FILE_BACKED);
    std::free(bitmap->pixels);
    bitmap->pixels = nullptr;
    if (!HasSignature(data, size)) {
        BXI_Print(BX_LOG_WARNING, "PNG ERROR: Image '%s' not proper png.", shown);
        return false;
    }
    PngRead* r = StartRead(data, size);
    if (!r) {
        BXI_Print(BX_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", shown);
        return false;
    }
    // Each png_error below lands here, including those raised by this function. Until the
    // hand-over at the end the pixels are reachable only through r, so they are freed exactly
    // once.
    if (setjmp(png_jmpbuf(r->png))) {
        std::free(r->pixels);
        Destroy(r);
        bitmap->pixels = nullptr;
        bitmap->width = bitmap->height = 0;
        BXI_Print(BX_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", shown);
        return false;
    }
    png_read_info(r->png, r->info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    png_get_IHDR(r->png, r->info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);

    // The default is 1 / 2.2 and stays in place when the file has no gAMA chunk. Multiplied by the
    // screen gamma of 2.2 it gives 1, which means no correction; a file stating 1.0 gives 2.2 and
    // is corrected.
    double file_gamma = 0.45454545454545453;
    png_get_gAMA(r->png, r->info, &file_gamma);
    png_set_gamma(r->png, 2.2, file_gamma);
    const bool has_trns = png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0;
    // Transparency may come from an alpha channel or from a tRNS chunk, which png_set_expand turns
    // into one. Adding a filler as well would make a fifth channel, so it is requested only when
    // both are absent.
    const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
    png_set_expand(r->png);
    png_set_strip_16(r->png);
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(r->png);
    if (BXI_GetImagePixelOrder() == 1) png_set_bgr(r->png);
    if (!has_alpha) png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r->png);
    // All transformations must be requested before this call. From here on, channels and row bytes
    // describe the converted output instead of the file.
    png_read_update_info(r->png, r->info);
    // Rows are written directly at a stride of width * 4, so any other layout would run over its
    // neighbours. A width of 100 must report 400 bytes.
    if (png_get_channels(r->png, r->info) != 4 || png_get_rowbytes(r->png, r->info) != size_t(width) * 4)
        png_error(r->png, "unexpected channel layout");

    // The casts fit because StartRead limits both sides to 65535. The byte limit still applies:
    // 20000 x 20000 x 4 is 1,600,000,000, above the default 1,073,741,824, and yields null.
    r->pixels = BXI_AllocatePixelMemory(int(width), int(height));
    if (!r->pixels) png_error(r->png, "out of memory");
    r->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!r->rows) png_error(r->png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) r->rows[y] = r->pixels + size_t(y) * width * 4;
    png_read_image(r->png, r->rows);
    // Reads the chunks after the image data, so a file cut off there fails as a whole although its
    // pixels were already decoded.
    png_read_end(r->png, nullptr);

    // Ownership passes to the bitmap only now, when no libpng call that could jump remains apart
    // from cleanup.
    bitmap->pixels = r->pixels;
    bitmap->width = int(width);
    bitmap->height = int(height);
    if (has_alpha) BXI_AddBitmapFlags(bitmap, BITMAP_FLAG_ALPHA);
    r->pixels = nullptr;
    Destroy(r);
    return true;
}

namespace {

// The write-side counterpart of PngRead. Its row table is owned, but the rows point into the
// bitmap's pixels, which are not.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
};

void OnWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void DestroyWrite(PngWrite* w) {
    if (w->png) png_destroy_write_struct(&w->png, w->info ? &w->info : nullptr);
    std::free(w->rows);
    delete w;
}

}  // namespace

// The stream stays open in every outcome; the caller closes it. A failure midway can leave part of
// a file behind.
bool WritePNG(BitmapRecord* bitmap, FILE* stream) {
    if (!bitmap || !bitmap->pixels || !stream) return false;
    PngWrite* w = new PngWrite;
    w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnWriteError, OnPngWarning);
    if (!w->png) {
        BXI_Print(BX_LOG_ERROR, "WritePNG: png_create_write_struct failed.");
        DestroyWrite(w);
        return false;
    }
    w->info = png_create_info_struct(w->png);
    if (!w->info) {
        BXI_Print(BX_LOG_ERROR, "WritePNG: png_create_info_struct failed.");
        DestroyWrite(w);
        return false;
    }
    if (setjmp(png_jmpbuf(w->png))) {
        BXI_Print(BX_LOG_ERROR, "WritePNG: setjmp(png_jmpbuf(png_ptr)) failed.");
        DestroyWrite(w);
        return false;
    }
    // The pixel memory's own size: a manifest may have given the bitmap another logical size.
    const int width = bitmap->pixel_width, height = bitmap->pixel_height;
    // These checks follow setjmp so that png_error can share the single cleanup branch.
    if (width <= 0 || height <= 0) png_error(w->png, "Image has no pixels");
    if (size_t(height) > PNG_UINT_32_MAX / sizeof(png_bytep) || height > 1073741823)
        png_error(w->png, "Image is too tall to process in memory");
    png_init_io(w->png, stream);
    // The output is 8-bit RGBA whether or not the alpha flag is set, matching the four bytes a
    // pixel in memory.
    png_set_IHDR(w->png, w->info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 bits{8, 8, 8, 8, 8};
    png_set_sBIT(w->png, w->info, &bits);
    png_write_info(w->png, w->info);
    // PNG stores R,G,B, so B,G,R memory is swapped while writing; the bitmap itself is not
    // modified.
    if (BXI_GetImagePixelOrder() == 1) png_set_bgr(w->png);
    w->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(height)));
    if (!w->rows) png_error(w->png, "out of memory");
    for (int y = 0; y < height; ++y) w->rows[y] = bitmap->pixels + size_t(y) * size_t(width) * 4;
    png_write_image(w->png, w->rows);
    png_write_end(w->png, nullptr);
    DestroyWrite(w);
    return true;
}
