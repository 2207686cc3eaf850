// JPEG through libjpeg (6b API), from memory and to C streams.
//
// The source manager serves the whole file at once; when libjpeg wants more, a truncated
// file is finished with a fake end-of-image marker and a warning. Errors longjmp back to the
// reader: no object with a destructor lives across a setjmp, and what the error path frees
// sits in a heap record made before it. Greyscale and YCbCr images come out of libjpeg as
// 4-byte pixels; CMYK ones as 4 inks converted here. Every scanline is read at the size
// libjpeg reports for it, so no row is read past its end.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "image/image_loader.h"

namespace {

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void OnErrorExit(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);  // formatted, then dropped
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// libjpeg's default prints warnings to stderr; they are counted instead.
void OnOutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kFakeEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    while (size_t(count) > source->bytes_in_buffer) {
        count -= long(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

struct JpegRead {
    jpeg_decompress_struct info;
    ErrorManager error;
    jpeg_source_mgr source;
    uint8_t* pixels = nullptr;
    uint8_t* row = nullptr;
    bool created = false;
};

JpegRead* StartRead(const uint8_t* data, size_t size) {
    JpegRead* r = new JpegRead;
    std::memset(&r->info, 0, sizeof(r->info));
    r->info.err = jpeg_std_error(&r->error.base);
    r->error.base.error_exit = OnErrorExit;
    r->error.base.output_message = OnOutputMessage;
    std::memset(&r->source, 0, sizeof(r->source));
    r->source.next_input_byte = data;
    r->source.bytes_in_buffer = size;
    r->source.init_source = InitSource;
    r->source.fill_input_buffer = FillInputBuffer;
    r->source.skip_input_data = SkipInputData;
    r->source.resync_to_restart = jpeg_resync_to_restart;
    r->source.term_source = TermSource;
    return r;
}

void Finish(JpegRead* r) {
    if (r->created) jpeg_destroy_decompress(&r->info);
    std::free(r->pixels);
    std::free(r->row);
    delete r;
}

// One CMYK sample set to R, G, B. Adobe's files store the inks inverted.
inline void CmykToRgb(const uint8_t* in, bool inverted, uint8_t* out) {
    unsigned c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    out[0] = uint8_t((c * k + 127) / 255);
    out[1] = uint8_t((m * k + 127) / 255);
    out[2] = uint8_t((y * k + 127) / 255);
}

}  // namespace

bool BXI_GetImageDimensionsJPG(BitmapRecord* bitmap, const uint8_t* data, size_t size) {
    if (!bitmap) return false;
    bitmap->width = bitmap->height = 0;
    BXI_RemoveBitmapFlags(bitmap, BITMAP_FLAG_ALPHA);
    std::free(bitmap->pixels);
    bitmap->pixels = nullptr;
    JpegRead* r = StartRead(data, data ? size : 0);
    if (setjmp(r->error.jump)) {
        Finish(r);
        BXI_Popup(BX_LOG_WARNING, "BXI_GetImageDimensionsJPG - setjmp failed.\n");
        return false;
    }
    jpeg_create_decompress(&r->info);
    r->created = true;
    r->info.src = &r->source;
    jpeg_read_header(&r->info, TRUE);
    bitmap->width = int(r->info.image_width);
    bitmap->height = int(r->info.image_height);
    long warnings = r->error.base.num_warnings;
    Finish(r);
    if (warnings > 0) BXI_Popup(BX_LOG_WARNING, "WARNING: %d warnings while loading JPEG\n", int(warnings));
    return true;
}

bool BXI_DecodeJPG(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* name) {
    if (!bitmap) return false;
    const char* shown = name ? name : "NULL";
    bitmap->width = bitmap->height = 0;
    BXI_RemoveBitmapFlags(bitmap, BITMAP_FLAG_ALPHA);
    std::free(bitmap->pixels);
    bitmap->pixels = nullptr;
    JpegRead* r = StartRead(data, data ? size : 0);
    if (setjmp(r->error.jump)) {
        Finish(r);
        BXI_Popup(BX_LOG_WARNING, "Load JPG - setjmp failed for '%s'.", shown);
        return false;
    }
    jpeg_create_decompress(&r->info);
    r->created = true;
    r->info.src = &r->source;
    // libjpeg keeps its working memory within what the pixels may take.
    r->info.mem->max_memory_to_use = long(BXI_GetImageByteLimit());
    jpeg_read_header(&r->info, TRUE);
    const bool cmyk = r->info.jpeg_color_space == JCS_CMYK || r->info.jpeg_color_space == JCS_YCCK;
    const bool bgr = BXI_GetImagePixelOrder() == 1;
    // libjpeg-turbo writes 4-byte pixels with alpha 255 itself, straight into the pixel memory;
    // CMYK comes as 4 inks and is converted here, through a row buffer.
    r->info.out_color_space = cmyk ? JCS_CMYK : (bgr ? JCS_EXT_BGRA : JCS_EXT_RGBA);
    if (size_t(r->info.image_width) * r->info.image_height * 4 > BXI_GetImageByteLimit())
        ERREXIT(&r->info, JERR_IMAGE_TOO_BIG);
    jpeg_start_decompress(&r->info);
    const int width = int(r->info.output_width), height = int(r->info.output_height);
    const int components = r->info.output_components;
    if (components != 4) ERREXIT(&r->info, JERR_CONVERSION_NOTIMPL);
    r->pixels = BXI_AllocatePixelMemory(width, height);
    if (cmyk) r->row = static_cast<uint8_t*>(std::malloc(size_t(width) * 4));
    if (!r->pixels || (cmyk && !r->row)) {
        BXI_Popup(BX_LOG_WARNING, "Load JPG - JPEG out of memory while loading file '%s'.", shown);
        Finish(r);
        return false;
    }
    const bool inverted = r->info.saw_Adobe_marker != 0;
    while (r->info.output_scanline < r->info.output_height) {
        uint8_t* out = r->pixels + size_t(r->info.output_scanline) * size_t(width) * 4;
        JSAMPROW rows[1] = {cmyk ? r->row : out};
        if (jpeg_read_scanlines(&r->info, rows, 1) != 1) {
            std::memset(out, 0, size_t(height - int(r->info.output_scanline)) * size_t(width) * 4);
            break;
        }
        if (!cmyk) continue;
        const uint8_t* in = r->row;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            uint8_t rgb[3];
            CmykToRgb(in, inverted, rgb);
            out[0] = bgr ? rgb[2] : rgb[0];
            out[1] = rgb[1];
            out[2] = bgr ? rgb[0] : rgb[2];
            out[3] = 255;
        }
    }
    if (r->info.output_scanline == r->info.output_height)
        jpeg_finish_decompress(&r->info);
    else
        jpeg_abort_decompress(&r->info);
    long warnings = r->error.base.num_warnings;
    bitmap->pixels = r->pixels;
    bitmap->width = width;
    bitmap->height = height;
    r->pixels = nullptr;
    Finish(r);
    if (warnings > 0) BXI_Print(BX_LOG_WARNING, "WARNING: %d warnings while loading JPEG '%s'.", int(warnings), shown);
    return true;
}

namespace {

struct JpegWrite {
    jpeg_compress_struct info;
    ErrorManager error;
    FILE* stream = nullptr;
    bool created = false;
};

}  // namespace

bool BXI_SaveJPG(const char* native_path, const uint8_t* rgb, int width, int height, int quality) {
    if (!native_path || !rgb || width <= 0 || height <= 0) return false;
    JpegWrite* w = new JpegWrite;
    w->stream = std::fopen(native_path, "wb");
    if (!w->stream) {
        delete w;
        return false;
    }
    std::memset(&w->info, 0, sizeof(w->info));
    w->info.err = jpeg_std_error(&w->error.base);
    w->error.base.error_exit = OnErrorExit;
    w->error.base.output_message = OnOutputMessage;
    if (setjmp(w->error.jump)) {
        if (w->created) jpeg_destroy_compress(&w->info);
        std::fclose(w->stream);
        delete w;
        return false;
    }
    jpeg_create_compress(&w->info);
    w->created = true;
    jpeg_stdio_dest(&w->info, w->stream);
    w->info.image_width = JDIMENSION(width);
    w->info.image_height = JDIMENSION(height);
    w->info.input_components = 3;
    w->info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&w->info);
    jpeg_set_quality(&w->info, quality, TRUE);
    jpeg_start_compress(&w->info, TRUE);
    while (w->info.next_scanline < w->info.image_height) {
        JSAMPROW row[1] = {const_cast<JSAMPLE*>(rgb + size_t(w->info.next_scanline) * size_t(width) * 3)};
        jpeg_write_scanlines(&w->info, row, 1);
    }
    jpeg_finish_compress(&w->info);
    jpeg_destroy_compress(&w->info);
    bool ok = std::fclose(w->stream) == 0;
    delete w;
    return ok;
}
