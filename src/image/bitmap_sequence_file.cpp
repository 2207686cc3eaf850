/*
 * Reads and writes bitmap sequence files and frees the records a sequence owns. Loading passes the
 * file's bytes through a bounded reader: the header and frame table fill an array of frame
 * records, then a PNG or run-length block fills the one atlas they share. Saving packs the frames
 * that are not duplicates into a new atlas, then writes the header, the frame table and the atlas
 * as PNG. Both directions first release what the bitmap held before, so a failure can leave it
 * without its old atlas.
 */
#include "image/bitmap_sequence_file.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "filesystem/safe_write.h"
#include "image/bitmap_packer.h"
#include "image/image_loader.h"

namespace {

const char kMagic[13] = "BX_Bm_Seq_v1";  // with its NUL: 13 bytes
// Eight fields of four bytes each, from width at offset 0 to the bottom coordinate at 28.
constexpr size_t kFrameEntryBytes = 32;
// A frame's size in the file is its drawing size; larger values mean a damaged file.
constexpr uint32_t kMaxFrameSide = 65536;

// Shifts fix the byte order whatever the host's is: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
    out[3] = uint8_t(value >> 24);
}

uint32_t GetU32(const uint8_t* in) {
    // Each byte is widened to uint32_t before its shift; as a promoted int, a top byte of 128 or
    // more would be shifted into the sign bit.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// Copies the float's bit pattern, so a value read back by GetFloat is bit for bit the one written.
void PutFloat(uint8_t* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

float GetFloat(const uint8_t* in) {
    uint32_t bits = GetU32(in);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool WriteU32(FILE* stream, uint32_t value) {
    uint8_t bytes[4];
    PutU32(bytes, value);
    return std::fwrite(bytes, 1, 4, stream) == 4;
}

// Compares four bytes with lower-case letters in the tag raised first, so "png" and "PNG" both
// match. The name passed in must itself be upper case.
bool IsTag(const uint8_t* tag, const char* name) {
    for (int i = 0; i < 4; ++i) {
        char c = char(tag[i]);
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != name[i]) return false;
    }
    return true;
}

// Frees only what the record points to; the record itself stays with the caller. The pointers
// become null, so a second call does no harm.
void FreeRecordData(BitmapRecord* record) {
    std::free(record->name);
    std::free(record->source_path);
    std::free(record->pixels);
    record->name = record->source_path = nullptr;
    record->pixels = nullptr;
}

void SetUpTextureFields(BitmapRecord* record) {
    record->depth = 1;
    record->format = BX_TEXTURE_FORMAT_RGBA8;
    record->texture_type = BX_TEXTURE_TYPE_2D;
    record->mip_levels = 1;
}

}  // namespace

// Copies all the bytes or none: on failure the offset stays where it was. Comparing with the
// remaining bytes, not with offset + count, avoids an overflow for a huge count and keeps offset
// at or below size, which Remaining() relies on.
bool BXByteReader::Read(void* out, size_t count) {
    if (count > Remaining()) return false;
    std::memcpy(out, data + offset, count);
    offset += count;
    return true;
}

bool BXByteReader::ReadU32(uint32_t* out) {
    uint8_t bytes[4];
    if (!Read(bytes, 4)) return false;
    *out = GetU32(bytes);
    return true;
}

// Works on a partly built sequence too, which is how the parser cleans up: unfilled frames are
// zeroed, and freeing a null pointer does nothing.
void BXI_DeleteSequenceRecords(BitmapRecord* bitmap) {
    if (!bitmap) return;
    BitmapRecord* atlas = bitmap->atlas;
    if (bitmap->frames) {
        for (int i = 0; i < bitmap->frame_count; ++i) {
            BitmapRecord* frame = &bitmap->frames[i];
            std::free(frame->name);
            std::free(frame->source_path);
            // A frame over an atlas borrows its pixels; a duplicate shares those of its original.
            if (!frame->atlas && !frame->duplicate_of) std::free(frame->pixels);
        }
        std::free(bitmap->frames);
    }
    // A sequence's pixels pointer is its current frame's: borrowed, whoever owns it.
    if (bitmap->frames || atlas) bitmap->pixels = nullptr;
    if (atlas) {
        FreeRecordData(atlas);
        delete atlas;
    }
    bitmap->frames = nullptr;
    bitmap->frame_count = 0;
    bitmap->atlas = nullptr;
    std::memset(&bitmap->hardware, 0, sizeof(bitmap->hardware));
}

// Frames are unlinked before the atlas is deleted, because BXI_DeleteSequenceRecords uses a
// frame's atlas pointer to decide whether the frame owns its pixels.
void BXI_FreeSequenceAtlas(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->atlas) return;
    BitmapRecord* atlas = bitmap->atlas;
    for (int i = 0; bitmap->frames && i < bitmap->frame_count; ++i)
        if (bitmap->frames[i].atlas == atlas) bitmap->frames[i].atlas = nullptr;
    // Has to be compared before FreeRecordData sets the atlas's pointer to null; otherwise the
    // bitmap would keep a pointer to freed pixels.
    if (bitmap->pixels == atlas->pixels) bitmap->pixels = nullptr;
    FreeRecordData(atlas);
    delete atlas;
    bitmap->atlas = nullptr;
}

// Decodes runs into freshly allocated pixels and sets the logical and pixel sizes from the block.
// Sizes are checked before the old pixels are freed, so a bad size leaves the record as it was.
bool BXI_ReadSequenceRLE(BitmapRecord* bitmap, BXByteReader* reader) {
    uint32_t width = 0, height = 0;
    if (!bitmap || !reader->ReadU32(&width) || !reader->ReadU32(&height)) return false;
    if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide) return false;
    std::free(bitmap->pixels);
    bitmap->pixels = BXI_AllocatePixelMemory(int(width), int(height));
    if (!bitmap->pixels) return false;
    bitmap->width = bitmap->pixel_width = int(width);
    bitmap->height = bitmap->pixel_height = int(height);
    // The file stores B, G, R, A. Pixel order 1 takes them as they are; otherwise red and blue
    // change places.
    const bool bgr = BXI_GetImagePixelOrder() == 1;
    const size_t total = size_t(width) * size_t(height);
    size_t filled = 0;
    while (filled < total) {
        uint8_t run[5];
        if (!reader->Read(run, 5)) {
            std::free(bitmap->pixels);
            bitmap->pixels = nullptr;
            return false;
        }
        const uint8_t pixel[4] = {bgr ? run[1] : run[3], run[2], bgr ? run[3] : run[1], run[4]};
        // A count of 0 adds no pixels but still uses five bytes of input, so the loop ends at the
        // latest when the input does.
        size_t count = run[0];
        // Cuts the last run to the space left: with 10 pixels missing, a run of 255 writes 10 and
        // never passes the end of the buffer.
        if (count > total - filled) count = total - filled;
        for (size_t i = 0; i < count; ++i, ++filled) std::memcpy(bitmap->pixels + filled * 4, pixel, 4);
    }
    BXI_AddBitmapFlags(bitmap, BITMAP_FLAG_ALPHA);
    return true;
}

// Writes the block BXI_ReadSequenceRLE reads, without the "RLE" tag, which is the caller's to
// write. After a failed write the stream holds a partial block.
bool BXI_WriteSequenceRLE(BitmapRecord* bitmap, FILE* stream) {
    if (!bitmap || !stream || !bitmap->pixels) return false;
    const int width = bitmap->pixel_width > 0 ? bitmap->pixel_width : bitmap->width;
    const int height = bitmap->pixel_height > 0 ? bitmap->pixel_height : bitmap->height;
    if (width <= 0 || height <= 0) return false;
    bool ok = WriteU32(stream, uint32_t(width)) && WriteU32(stream, uint32_t(height));
    const bool bgr = BXI_GetImagePixelOrder() == 1;
    const size_t total = size_t(width) * size_t(height);
    // Pixels are taken as one flat list, so a run may continue into the next row. The count must
    // fit a byte: 600 equal pixels become runs of 255, 255 and 90, 15 bytes in all.
    for (size_t i = 0; ok && i < total;) {
        const uint8_t* p = bitmap->pixels + i * 4;
        size_t run = 1;
        while (run < 255 && i + run < total && std::memcmp(p, p + run * 4, 4) == 0) ++run;
        const uint8_t bytes[5] = {uint8_t(run), bgr ? p[0] : p[2], p[1], bgr ? p[2] : p[0], p[3]};
        ok = std::fwrite(bytes, 1, 5, stream) == 5;
        i += run;
    }
    return ok;
}

bool BXI_LoadBitmapSequenceFile(BitmapRecord* bitmap, const char* path) {
    if (!bitmap || !path) return false;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!BXI_ReadWholeFile(path, &data, &size)) return false;
    bool ok = BXI_ParseBitmapSequence(bitmap, data, size, path);
    std::free(data);
    return ok;
}

// Builds frames and atlas straight in the bitmap. Failures up to the frame allocation have nothing
// to undo; later ones go through the cleanup at the end.
bool BXI_ParseBitmapSequence(BitmapRecord* bitmap, const uint8_t* data, size_t size, const char* path) {
    if (!bitmap) return false;
    const char* shown = path ? path : "NULL";
    BXI_DeleteSequenceRecords(bitmap);
    // Null data counts as zero bytes, so the magic check fails and nothing is dereferenced.
    BXByteReader reader{data, data ? size : 0, 0};
    uint8_t magic[13];
    if (!reader.Read(magic, 13) || std::memcmp(magic, kMagic, 13) != 0) {
        BXI_Popup(BX_LOG_WARNING, "Bad header in bitmap sequence '%s'", shown);
        return false;
    }
    uint32_t count = 0;
    uint8_t tag[4];
    // One byte longer than the chunk name, so it is always terminated when printed.
    char chunk[9] = {};
    // The count is bounded by the bytes present before it sizes an allocation. The zero word after
    // the chunk name is not allowed for: 96 bytes left admit 3 entries, yet only 92 remain once it
    // is read, so the loop below still checks each entry.
    if (!reader.ReadU32(&count) || !reader.Read(tag, 4) || !reader.Read(chunk, 8) ||
        count > reader.Remaining() / kFrameEntryBytes) {
        BXI_Popup(BX_LOG_WARNING, "Bitmap sequence '%s' is damaged: its frame table ends early.", shown);
        return false;
    }
    if (std::memcmp(chunk, "ATLAS\0\0\0", 8) != 0) {
        BXI_Popup(BX_LOG_WARNING, "unimplemented chunk: '%s'", chunk);
        return false;
    }
    uint32_t zero = 0;
    reader.ReadU32(&zero);
    if (count > 0) {
        bitmap->frames = static_cast<BitmapRecord*>(std::calloc(count, sizeof(BitmapRecord)));
        if (!bitmap->frames) return false;
        bitmap->frame_count = int32_t(count);
    }
    BitmapRecord* atlas = new BitmapRecord;
    BXI_InitializeBitmapRecord(atlas, BXString::FromFormat("atlas:%s", shown).text);
    SetUpTextureFields(atlas);
    atlas->pack_mode = NO_PADDING;
    // Attached before the entries are read, so that BXI_DeleteSequenceRecords frees it if anything
    // below fails.
    bitmap->atlas = atlas;

    bool damaged = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[kFrameEntryBytes];
        if (!reader.Read(entry, kFrameEntryBytes)) damaged = true;
        if (damaged) break;
        BitmapRecord* frame = &bitmap->frames[i];
        SetUpTextureFields(frame);
        frame->atlas = atlas;
        uint32_t w = GetU32(entry), h = GetU32(entry + 4);
        // Checked while unsigned; a value above the int32 range would turn negative in the casts
        // below.
        if (w > kMaxFrameSide || h > kMaxFrameSide) {
            damaged = true;
            break;
        }
        frame->width = int32_t(w);
        frame->height = int32_t(h);
        // In a frame record this field carries the frame number from the file.
        frame->current_frame = int32_t(GetU32(entry + 8));
        frame->rate = GetFloat(entry + 12);
        frame->hardware.left = GetFloat(entry + 16);
        frame->hardware.top = GetFloat(entry + 20);
        frame->hardware.right = GetFloat(entry + 24);
        frame->hardware.bottom = GetFloat(entry + 28);
    }

    bool decoded = false;
    uint8_t encoding[4] = {};
    if (!damaged && reader.Read(encoding, 4)) {
        if (IsTag(encoding, "RLE\0")) {
            decoded = BXI_ReadSequenceRLE(atlas, &reader);
        } else if (IsTag(encoding, "PNG\0")) {
            uint32_t bytes = 0;
            // The stated length must fit in the remaining input, so the decoder is not handed a
            // range beyond the buffer.
            if (reader.ReadU32(&bytes) && bytes <= reader.Remaining()) {
                decoded = BXI_DecodePNG(atlas, reader.data + reader.offset, bytes, shown);
                reader.offset += bytes;
            }
        } else {
            char text[5] = {char(encoding[0]), char(encoding[1]), char(encoding[2]), char(encoding[3]), 0};
            BXI_Popup(BX_LOG_WARNING, "encoding: '%s'", text);
        }
    }
    // Reached for a damaged table, an unknown encoding and a failed decode alike.
    if (!decoded) {
        BXI_Popup(BX_LOG_WARNING, "unimplemented chunk: '%s'", chunk);
        BXI_DeleteSequenceRecords(bitmap);
        return false;
    }
    atlas->pixel_width = atlas->width;
    atlas->pixel_height = atlas->height;
    atlas->state = 3;
    return true;
}

// Duplicates are left out of the packing but still get an entry in the table, so the file keeps
// the full frame count.
bool BXI_SaveBitmapSequence(BitmapRecord* bitmap, const char* native_path) {
    const char* shown_path = native_path ? native_path : "NULL";
    if (!bitmap || !bitmap->frames || bitmap->frame_count <= 0) {
        BXI_Popup(BX_LOG_WARNING, "BXI_SaveBitmapSequence: trying to save invalid bitmap to '%s'.", shown_path);
        return false;
    }
    const char* name = bitmap->name ? bitmap->name : "NULL";
    BXI_PrintDebug("Saving bitmap sequence '%s' to native file '%s'", name, shown_path);
    const int count = bitmap->frame_count;
    BitmapRecord** listed = static_cast<BitmapRecord**>(std::malloc(sizeof(BitmapRecord*) * size_t(count)));
    if (!listed) return false;
    int listed_count = 0;
    for (int i = 0; i < count; ++i)
        if (!bitmap->frames[i].duplicate_of) listed[listed_count++] = &bitmap->frames[i];

    // The old atlas goes before packing starts; if packing or writing then fails, the bitmap has
    // none.
    BXI_FreeSequenceAtlas(bitmap);
    BitmapRecord* atlas = new BitmapRecord();
    // Null pointers let FreeRecordData run on the record even if packing stopped before filling
    // it.
    std::memset(static_cast<void*>(atlas), 0, sizeof(BitmapRecord));
    const bool packed = BXI_PackBitmaps(atlas, listed, listed_count, 2048, 2048);
    std::free(listed);
    if (!packed) {
        FreeRecordData(atlas);
        delete atlas;
        BXI_Popup(BX_LOG_WARNING, "BXI_SaveBitmapSequence: bitmaps didn't fit into atlas, not creating file '%s'.",
                  shown_path);
        return false;
    }

    // The atlas joins the bitmap only once the whole file is written; a file cut short by a
    // failed write never replaces one that was there.
    BXString temporary;
    FILE* stream = native_path ? BXI_OpenSafeWrite(native_path, &temporary) : nullptr;
    bool ok = stream != nullptr;
    if (stream) {
        ok = std::fwrite(kMagic, 1, 13, stream) == 13 && WriteU32(stream, uint32_t(count)) &&
             std::fwrite("RGBA", 1, 4, stream) == 4;
        BXI_PrintDebug("Writing bitmap sequence atlas.");
        ok = ok && std::fwrite("ATLAS\0\0\0", 1, 8, stream) == 8 && WriteU32(stream, 0);
        for (int i = 0; ok && i < count; ++i) {
            const BitmapRecord* frame = &bitmap->frames[i];
            // Only packed frames received an area, so a duplicate writes its original's, with its
            // own size, number and rate.
            const BitmapRecord* area = frame->duplicate_of ? frame->duplicate_of : frame;
            BXI_PrintDebug("Writing frame num %d - %d", i, frame->current_frame);
            uint8_t entry[kFrameEntryBytes];
            PutU32(entry, uint32_t(frame->width));
            PutU32(entry + 4, uint32_t(frame->height));
            PutU32(entry + 8, uint32_t(frame->current_frame));
            PutFloat(entry + 12, frame->rate);
            PutFloat(entry + 16, area->hardware.left);
            PutFloat(entry + 20, area->hardware.top);
            PutFloat(entry + 24, area->hardware.right);
            PutFloat(entry + 28, area->hardware.bottom);
            ok = std::fwrite(entry, 1, kFrameEntryBytes, stream) == kFrameEntryBytes;
        }
        ok = ok && std::fwrite("PNG\0", 1, 4, stream) == 4;
        // The PNG's length is unknown until it is written, so a zero holds its place. With two
        // frames it sits at offset 33 + 64 + 4 = 101; if the stream then ends at 1105, the length
        // is 1105 - 101 - 4 = 1000.
        long placeholder = std::ftell(stream);
        ok = ok && WriteU32(stream, 0) && WritePNG(atlas, stream);
        long end = std::ftell(stream);
        // ftell gives -1 on failure, which these tests turn into a failed save instead of a wrong
        // length.
        if (ok && placeholder >= 0 && end >= placeholder + 4) {
            ok = std::fseek(stream, placeholder, SEEK_SET) == 0 &&
                 WriteU32(stream, uint32_t(end - placeholder - 4)) && std::fseek(stream, 0, SEEK_END) == 0;
        } else {
            ok = false;
        }
        // Called for failed writes too, with the result so far, so the temporary file is dealt
        // with in both cases.
        ok = BXI_FinishSafeWrite(stream, temporary, native_path, ok);
    }
    // Also taken when there is no path or the stream could not be opened. The new atlas was never
    // attached, so it is freed here.
    if (!ok) {
        FreeRecordData(atlas);
        delete atlas;
        BXI_Popup(BX_LOG_WARNING, "Unable to save bitmap sequence '%s' to file '%s'", name, shown_path);
        return false;
    }
    bitmap->atlas = atlas;
    return true;
}
