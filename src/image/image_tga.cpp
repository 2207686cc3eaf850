// The engine's own TGA reader and writer: uncompressed (type 2) and run-length (type 10) true
// colour, 24 or 32 bits, either origin and direction.
//
// The reader walks the file's pixels in stored order and places pixel k of that order at its
// row and column: a run-length packet may continue into the next stored row (as encoders
// write them), never past the image. Input that ends early leaves the remaining pixels
// transparent black and is reported with the file's name; nothing is read beyond the input.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "filesystem/file_api.h"
#include "image/image_loader.h"

namespace {

struct TgaTarget {
    uint8_t* pixels;
    int width, height;
    bool top_first, right_to_left, bgr;

    // Stores source pixel k (B, G, R, A) at its place in the image.
    void Put(size_t k, const uint8_t* source, uint8_t alpha) const {
        size_t row = k / size_t(width), column = k % size_t(width);
        if (!top_first) row = size_t(height) - 1 - row;
        if (right_to_left) column = size_t(width) - 1 - column;
        uint8_t* p = pixels + (row * size_t(width) + column) * 4;
        p[0] = bgr ? source[0] : source[2];
        p[1] = source[1];
        p[2] = bgr ? source[2] : source[0];
        p[3] = alpha;
    }
};

void ClearFrom(const TgaTarget& target, size_t k, size_t total) {
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    for (; k < total; ++k) target.Put(k, kClear, 0);
}

void ReportCut(const char* name, const TgaTarget& target, size_t decoded, size_t total) {
    BXI_Popup(BX_LOG_WARNING, "TGA file '%s' ends before its %dx%d pixels: %zu of %zu decoded, the rest left transparent.",
              name ? name : "", target.width, target.height, decoded, total);
}

}  // namespace

bool BXI_DecodeTGA(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* name) {
    if (!bitmap || !data || size < 18) return false;
    int id_length = data[0], colour_map = data[1], type = data[2], depth = data[16], descriptor = data[17];
    if (colour_map != 0 || (type != 2 && type != 10) || (depth != 24 && depth != 32)) return false;
    BXI_AddBitmapFlags(bitmap, BITMAP_FLAG_ALPHA | BITMAP_FLAG_FILE_BACKED);
    bitmap->width = data[12] | (data[13] << 8);
    bitmap->height = data[14] | (data[15] << 8);
    std::free(bitmap->pixels);
    bitmap->pixels = BXI_AllocatePixelMemory(bitmap->width, bitmap->height);
    if (!bitmap->pixels) return false;

    TgaTarget target{bitmap->pixels, bitmap->width, bitmap->height, (descriptor & 0x20) != 0,
                     (descriptor & 0x10) != 0, BXI_GetImagePixelOrder() == 1};
    const size_t total = size_t(bitmap->width) * size_t(bitmap->height);
    const size_t bpp = size_t(depth / 8);
    size_t at = 18 + size_t(id_length);
    if (at > size) at = size;
    const uint8_t* end = data + size;
    const uint8_t* in = data + at;

    if (type == 2) {
        size_t available = size_t(end - in) / bpp;
        size_t count = available < total ? available : total;
        for (size_t k = 0; k < count; ++k, in += bpp) target.Put(k, in, bpp == 4 ? in[3] : 255);
        if (count < total) ReportCut(name, target, count, total);
        ClearFrom(target, count, total);
        return true;
    }

    const bool bgr = target.bgr;
    size_t k = 0;
    while (k < total && in < end) {
        int header = *in++;
        size_t count = size_t(header & 0x7F) + 1;
        size_t room = total - k;
        if (header & 0x80) {
            if (size_t(end - in) < bpp) break;
            const uint8_t* value = in;
            in += bpp;
            size_t n = count <= room ? count : room;
            for (size_t i = 0; i < n; ++i) target.Put(k++, value, bpp == 4 ? value[3] : 255);
            if (n < count) {
                BXI_Print(BX_LOG_ERROR, bgr ? "TGA buffer overrun #3: (%d)\n" : "TGA buffer overrun #1: (%d)\n",
                          int(count - n));
                break;
            }
        } else {
            size_t n = count <= room ? count : room;
            size_t readable = size_t(end - in) / bpp;
            if (readable < n) n = readable;
            for (size_t i = 0; i < n; ++i, in += bpp) target.Put(k++, in, bpp == 4 ? in[3] : 255);
            if (count > room && n == room) {
                BXI_Print(BX_LOG_ERROR, bgr ? "TGA buffer overrun #4: (%d)\n" : "TGA buffer overrun #2: (%d)\n",
                          int(count - n));
                break;
            }
            if (n < count) break;  // the input ended inside the packet
        }
    }
    // An overrun fills the image; anything short of it means the input ended.
    if (k < total) ReportCut(name, target, k, total);
    ClearFrom(target, k, total);
    return true;
}

bool BXI_SaveTGA(BitmapRecord* bitmap, const char* path) {
    if (!bitmap || !bitmap->pixels) return false;
    // The pixel memory's own size: a manifest may have given the bitmap another logical size.
    int width = bitmap->pixel_width, height = bitmap->pixel_height;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        BXI_Print(BX_LOG_WARNING, "TGA files hold at most 65535 x 65535 pixels; not saving '%s' (%dx%d).",
                  path ? path : "NULL", width, height);
        return false;
    }
    BX_FileHandle* file = BX_FileSystem_OpenFile(path, "w");
    if (!file) return false;
    uint8_t header[18] = {0, 0, 2};
    header[12] = uint8_t(width & 0xFF);
    header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height & 0xFF);
    header[15] = uint8_t(height >> 8);
    header[16] = 32;
    header[17] = 0x08;
    bool ok = BX_FileSystem_WriteFile(header, 18, file) == 18;
    const size_t row_bytes = size_t(width) * 4;
    uint8_t* row = static_cast<uint8_t*>(std::malloc(row_bytes));
    ok = ok && row;
    const bool bgr = BXI_GetImagePixelOrder() == 1;
    for (int y = height - 1; ok && y >= 0; --y) {
        const uint8_t* source = bitmap->pixels + size_t(y) * row_bytes;
        for (size_t x = 0; x < size_t(width); ++x) {
            const uint8_t* p = source + x * 4;
            uint8_t* q = row + x * 4;
            q[0] = bgr ? p[0] : p[2];
            q[1] = p[1];
            q[2] = bgr ? p[2] : p[0];
            q[3] = p[3];
        }
        ok = BX_FileSystem_WriteFile(row, int(row_bytes), file) == int(row_bytes);
    }
    std::free(row);
    BX_FileSystem_CloseFile(file);
    return ok;
}
