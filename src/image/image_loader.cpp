/*
 * Turns image files into pixel memory on a BitmapRecord and writes that memory back to files. A
 * load reads the whole file into a temporary block, picks a decoder from the path's extension,
 * frees the block and judges the outcome by the record's pixels pointer. A save picks its writer
 * from the last three characters of the path. Pixel order and byte limit are process-wide atomics
 * read at the moment of use, so the order has to be set before the first load: pixels already
 * stored are not converted when it changes.
 */
#include "image/image_loader.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/util/string_map.h"
#include "base/util/strings.h"
#include "filesystem/file_api.h"
#include "filesystem/virtual_paths.h"

namespace {

std::atomic<int> g_pixel_order{0};
std::atomic<size_t> g_byte_limit{BX_MAX_IMAGE_BYTES};
ImageLoaderImpPortable g_loader;

// Case-insensitive: does text end with suffix?
bool EndsWithNoCase(const char* text, const char* suffix) {
    // Comparison starts m characters before the end of text, so a text shorter than the suffix has
    // to be turned away first or tail would point before the string. Only ASCII letters are
    // folded, independent of the locale.
    size_t n = std::strlen(text), m = std::strlen(suffix);
    if (n < m) return false;
    const char* tail = text + n - m;
    for (size_t i = 0; i < m; ++i) {
        char a = tail[i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The extension after the last '.' of the last path component, or null.
const char* ExtensionOf(const char* path) {
    // Cutting at the last slash first keeps a dot in a directory name from counting:
    // "maps.v2/stone" gives null, "maps.v2/stone.tga" gives "tga". The result points into path and
    // lives only as long as it does.
    const char* slash = std::strrchr(path, '/');
    const char* component = slash ? slash + 1 : path;
    const char* dot = std::strrchr(component, '.');
    return dot ? dot + 1 : nullptr;
}

bool IsSameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    // The loop stops at the end of the shorter text, so equality here means both ended together:
    // "tg" against "tga" compares the terminator with 'a' and fails.
    return *a == *b;
}

}  // namespace

// The object has static storage, so callers must not delete it.
ImageLoaderImp* BXI_GetImageLoader() { return &g_loader; }

size_t BXI_GetImageByteLimit() { return g_byte_limit.load(); }
// The limit can be lowered but not raised past BX_MAX_IMAGE_BYTES; larger requests are cut to it.
void BXI_SetImageByteLimit(size_t bytes) { g_byte_limit.store(bytes < BX_MAX_IMAGE_BYTES ? bytes : BX_MAX_IMAGE_BYTES); }

void BXI_SetImagePixelOrder(int order) { g_pixel_order.store(order == 1 ? 1 : 0); }
int BXI_GetImagePixelOrder() { return g_pixel_order.load(); }

uint8_t* BXI_AllocatePixelMemory(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    size_t bytes = size_t(width) * size_t(height) * 4;
    // Dividing back detects a product that wrapped where size_t is 32 bits: 65536 x 65536 x 4
    // becomes 0, and 0 / 4 / 65536 is not 65536. The memory returned is uninitialised and is
    // released with std::free.
    if (bytes / 4 / size_t(width) != size_t(height) || bytes > BXI_GetImageByteLimit()) return nullptr;
    return static_cast<uint8_t*>(std::malloc(bytes));
}

bool BXI_ReadWholeFile(const char* path, uint8_t** data, size_t* size) {
    *data = nullptr;
    *size = 0;
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, "r");
    if (!handle) return false;
    int total = handle->size;
    // An empty file still gets a one-byte block, so a null pointer here means only that memory ran
    // out, and an empty file succeeds with size 0.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(total > 0 ? size_t(total) : 1));
    int got = bytes && total > 0 ? BX_FileSystem_ReadFile(bytes, total, handle) : 0;
    BX_FileSystem_CloseFile(handle);
    if (!bytes || got < 0) {
        std::free(bytes);
        return false;
    }
    *data = bytes;
    *size = size_t(got);
    return true;
}

// The record is overwritten without releasing anything, so a name or pixels it already owns must
// be freed beforehand.
void BXI_InitializeBitmapRecord(BitmapRecord* bitmap, const char* name) {
    std::memset(static_cast<void*>(bitmap), 0, sizeof(BitmapRecord));
    bitmap->name = BXI_DuplicateString(name ? name : "");
    bitmap->name_hash = int32_t(BXI_HashString(bitmap->name));
    bitmap->reserved0 = 1;
    bitmap->state = 1;
    bitmap->reference_count = 1;
}

void ImageLoaderImp::AllocateImagePixels(BitmapRecord* bitmap, int width, int height) {
    if (!bitmap) return;
    // An odd size is only reported here; the clamp below decides what is used. A width of -5
    // becomes 0, for which the allocator returns null.
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        BXI_Popup(BX_LOG_WARNING, "ImageLoaderImp::AllocateImagePixels dimensions (%d%d) seem weird.", width, height);
    if (bitmap->pixels) {
        BXI_Popup(BX_LOG_WARNING, "ImageLoaderImp::AllocateImagePixels bitmap already has pixels allocated!");
        FreeImagePixels(bitmap);
    }
    width = width < 0 ? 0 : (width > 65536 ? 65536 : width);
    height = height < 0 ? 0 : (height > 65536 ? 65536 : height);
    bitmap->width = bitmap->pixel_width = width;
    bitmap->height = bitmap->pixel_height = height;
    // The sizes are stored even when this yields null, so callers must test pixels, not width and
    // height, to learn whether memory was obtained.
    bitmap->pixels = BXI_AllocatePixelMemory(width, height);
}

void ImageLoaderImpPortable::FreeImagePixels(BitmapRecord* bitmap) {
    if (!bitmap) {
        BXI_Print(BX_LOG_WARNING, "ImageLoader trying to free null bitmap.\n");
        return;
    }
    std::free(bitmap->pixels);
    // Clearing the pointer makes a repeated call harmless, since std::free accepts null. Width and
    // height keep their values.
    bitmap->pixels = nullptr;
}

bool ImageLoaderImpPortable::GetImageDimensions(BitmapRecord* bitmap, const char* path) {
    // A null argument counts as success here and in LoadImage, whereas SaveImage reports failure
    // for it.
    if (!bitmap || !path) return true;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!BXI_ReadWholeFile(path, &data, &size)) return false;
    BXI_AddBitmapFlags(bitmap, BITMAP_FLAG_FILE_BACKED);
    bool ok = false;
    if (EndsWithNoCase(path, ".tga")) {
        // The TGA header is 18 bytes, with the size as two little-endian 16-bit values at offsets
        // 12 and 14: bytes 0x40, 0x01 give 64 + 256 = 320. A shorter file leaves ok false.
        if (size >= 18) {
            bitmap->width = data[12] | (data[13] << 8);
            bitmap->height = data[14] | (data[15] << 8);
            BXI_AddBitmapFlags(bitmap, BITMAP_FLAG_ALPHA | BITMAP_FLAG_FILE_BACKED);
            ok = true;
        }
    } else if (EndsWithNoCase(path, ".png")) {
        ok = BXI_GetImageDimensionsPNG(bitmap, data, size);
        BXI_RemoveBitmapFlags(bitmap, BITMAP_FLAG_ALPHA);
    } else if (EndsWithNoCase(path, ".jpg")) {
        ok = BXI_GetImageDimensionsJPG(bitmap, data, size);
    } else {
        BXI_Popup(BX_LOG_WARNING, "Unsupported image format in file '%s'\n", path);
    }
    std::free(data);
    return ok;
}

bool ImageLoaderImpPortable::LoadImage(BitmapRecord* bitmap, const char* path) {
    if (!bitmap || !path) return true;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!BXI_ReadWholeFile(path, &data, &size)) return false;
    BXI_AddBitmapFlags(bitmap, BITMAP_FLAG_FILE_BACKED);
    const char* extension = ExtensionOf(path);
    if (extension && IsSameNoCase(extension, "tga")) {
        BXI_DecodeTGA(bitmap, data, size, path);
    } else if (extension && IsSameNoCase(extension, "png")) {
        BXI_DecodePNG(bitmap, data, size, path);
    } else if (extension && IsSameNoCase(extension, "jpg")) {
        BXI_DecodeJPG(bitmap, data, size, path);
    } else {
        BXI_Popup(BX_LOG_WARNING, "Unsupported image format in file '%s'\n", path);
    }
    std::free(data);
    // The decoders' return values are not used; the pixels pointer decides, which also covers a
    // path whose extension matched no decoder.
    if (!bitmap->pixels) {
        BXI_Print(BX_LOG_WARNING, "Unable to load image '%s'\n", path);
        return false;
    }
    // The decoders supply the logical size; copying it here records the true row length of the
    // memory, which stays valid if the logical size is changed later.
    bitmap->pixel_width = bitmap->width;
    bitmap->pixel_height = bitmap->height;
    if (BXI_IsDeveloperMode()) {
        BX_FileInfo info{};
        if (BX_FileSystem_GetFileInfo(path, &info)) bitmap->file_time = uint32_t(info.modification_time);
    }
    return true;
}

bool ImageLoaderImpPortable::SaveImage(BitmapRecord* bitmap, const char* path, int quality) {
    if (!bitmap || !path) return false;
    BXI_PrintDebug("Saving image to file '%s'..\n", path);
    BXString native(path);
    if (std::strstr(path, "://")) BX_ConvertStaticPathToNativeOSPath(native, path);
    size_t length = std::strlen(path);
    // Unlike loading, this match is case-sensitive, so "shot.PNG" ends at the unsupported-format
    // message. Paths under four characters get an empty tail and match nothing.
    const char* tail = length >= 4 ? path + length - 3 : "";
    if (std::strcmp(tail, "png") == 0) {
        FILE* stream = native.text[0] ? std::fopen(native.text, "wb") : nullptr;
        if (!stream) {
            BXI_PrintDebug("Unable to open file '%s' for writing.", native.text);
            return false;
        }
        bool ok = WritePNG(bitmap, stream);
        // fclose stands first so the stream is closed even when WritePNG failed. Its result counts
        // because buffered data may only reach the disk, and fail, at that point.
        return std::fclose(stream) == 0 && ok;
    }
    if (std::strcmp(tail, "jpg") == 0) {
        if (!bitmap->pixels) return false;
        // The pixel memory's own size: a manifest may have given the bitmap another logical size.
        int width = bitmap->pixel_width, height = bitmap->pixel_height;
        if (width <= 0 || height <= 0) return false;
        // The JPG writer takes three bytes a pixel in R,G,B order, so alpha is dropped and red and
        // blue are swapped back when memory holds B,G,R,A. Quality affects this format alone.
        uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 3));
        if (!rgb) return false;
        bool bgr = BXI_GetImagePixelOrder() == 1;
        size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = bitmap->pixels + i * 4;
            rgb[i * 3 + 0] = bgr ? p[2] : p[0];
            rgb[i * 3 + 1] = p[1];
            rgb[i * 3 + 2] = bgr ? p[0] : p[2];
        }
        bool ok = native.text[0] && BXI_SaveJPG(native.text, rgb, width, height, quality);
        std::free(rgb);
        return ok;
    }
    // The TGA writer goes through the file API, so it takes the virtual path as given.
    if (std::strcmp(tail, "tga") == 0) return BXI_SaveTGA(bitmap, path);
    BXI_Popup(BX_LOG_WARNING, "SaveImage - file format for '%s' not supported. Use .png format.\n", path);
    return false;
}
