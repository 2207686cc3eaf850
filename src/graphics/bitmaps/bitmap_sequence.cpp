// Bitmap sequences of a bitmap record: read from a .bms file, or built from numbered image
// files, de-duplicated, packed, written as a .bms file below res://data/ and read back.
//
// A pattern's '*' stands for a 4-digit number (0000 to 0999); the pattern itself is never
// used as a format text.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "filesystem/file_api.h"
#include "filesystem/virtual_paths.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "image/bitmap_packer.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_loader.h"

namespace {

// The pattern with its first '*' replaced by the number as "%.4d".
BXString NumberedPath(const char* pattern, int number) {
    const char* star = std::strchr(pattern, '*');
    if (!star) return BXString(pattern);
    BXString path = BXString::FromFormat("%.*s%.4d", int(star - pattern), pattern, number);
    path.Append(star + 1);
    return path;
}

bool FileOpens(const char* path) {
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, "r");
    if (!handle) return false;
    BX_FileSystem_CloseFile(handle);
    return true;
}

// Links each frame that matches an earlier one to it; the bytes saved.
double RemoveDuplicateFrames(BitmapRecord* bitmap) {
    double saved = 0;
    for (int i = bitmap->frame_count - 1; i > 0; --i) {
        BitmapRecord* frame = &bitmap->frames[i];
        for (int j = 0; j < i; ++j) {
            BitmapRecord* earlier = &bitmap->frames[j];
            if (!frame->pixels || !earlier->pixels || !BitmapPixelsMatch(frame, earlier)) continue;
            BXI_PrintDebug("Frames #%.4d and #%.4d match.", i, j);
            std::free(frame->pixels);
            frame->pixels = earlier->pixels;
            frame->duplicate_of = earlier;
            saved += double(frame->width) * frame->height * 4;
            break;
        }
    }
    // Frames were compared from the last down: an earlier frame may itself have become a
    // duplicate later, so every link goes to the frame that owns the pixels.
    for (int i = 0; i < bitmap->frame_count; ++i) {
        BitmapRecord* frame = &bitmap->frames[i];
        while (frame->duplicate_of && frame->duplicate_of->duplicate_of) frame->duplicate_of = frame->duplicate_of->duplicate_of;
        if (frame->duplicate_of) frame->pixels = frame->duplicate_of->pixels;
    }
    return saved;
}

}  // namespace

bool BXI_LoadBitmapSequence(BitmapRecord* bitmap) {
    return bitmap && BXI_LoadBitmapSequenceFromPath(bitmap, bitmap->name);
}

bool BXI_LoadBitmapSequenceFromPath(BitmapRecord* bitmap, const char* path) {
    if (!bitmap || !path) return false;
    if (BXI_LoadBitmapSequenceFile(bitmap, path)) {
        BX_Graphics_SetBitmapFrame(bitmap, 0);
        bitmap->state = BITMAP_STATE_READY;
        return true;
    }
    const size_t length = std::strlen(path);
    if (length < 4) return false;
    const BXString base = BXString(path).Substring(0, int(length - 4));
    static const char* const kSeparators[] = {"-", "_", ""};
    static const char* const kExtensions[] = {"png", "jpg", "tga"};
    const int last_first_number = BXI_IsDeveloperMode() ? 120 : 20;
    BXString pattern;
    for (int number = 0; number <= last_first_number && !pattern.text; ++number) {
        for (const char* separator : kSeparators) {
            for (const char* extension : kExtensions) {
                BXString candidate = BXString::FromFormat("%s%s%.4d.%s", base.text, separator, number, extension);
                if (!BX_FileSystem_FileExists(candidate.text)) continue;
                pattern = BXString::FromFormat("%s%s*.%s", base.text, separator, extension);
                break;
            }
            if (pattern.text) break;
        }
    }
    if (!pattern.text) return false;
    BXI_LoadNumberedFrames(bitmap, pattern.text);
    bitmap->state = BITMAP_STATE_READY;
    if (bitmap->frame_count <= 0) return true;

    BXI_PrintDebug("Optimizing sequence '%s'...", bitmap->name);
    const double saved = RemoveDuplicateFrames(bitmap);
    if (saved > 0)
        BXI_PrintDebug("Saved %.2fMB by removing similar frames from sequence %s.", saved / 1048576.0, bitmap->name);

    BXString native;
    BX_ConvertStaticPathToNativeOSPath(native, BXString::FromFormat("res://data/%s", path).text);
    if (!native.text[0] || !BXI_SaveBitmapSequence(bitmap, native.text)) return true;
    // The written file replaces the frames only once it reads back; otherwise the bitmap keeps
    // the frames it built, which own their pixels, and no atlas: the one packed for the file
    // holds copies only.
    BXI_FreeSequenceAtlas(bitmap);
    BitmapRecord written;
    std::memset(static_cast<void*>(&written), 0, sizeof(written));
    if (!BXI_LoadBitmapSequenceFile(&written, path)) {
        BXI_Print(BX_LOG_WARNING,
                  "Bitmap sequence '%s' was written to '%s' but does not read back; the bitmap keeps the frames it "
                  "loaded.",
                  path, native.text);
        return true;
    }
    BXI_FreeBitmapPixels(bitmap);
    BXI_FreeBitmapFrames(bitmap);
    bitmap->frames = written.frames;
    bitmap->frame_count = written.frame_count;
    bitmap->atlas = written.atlas;
    BX_Graphics_SetBitmapFrame(bitmap, 0);
    return true;
}

bool BXI_LoadNumberedFrames(BitmapRecord* bitmap, const char* pattern) {
    if (!bitmap || !pattern) return false;
    int found = 0, first = -1, missing_run = 0, allowance = 5;
    bool gap_seen = false;
    for (int number = 0; number <= 999; ++number) {
        if (FileOpens(NumberedPath(pattern, number).text)) {
            if (first < 0) first = number;
            if (gap_seen) allowance = 100;
            ++found;
            missing_run = 0;
        } else if (first >= 0) {
            gap_seen = true;
            if (++missing_run > allowance) break;
        }
    }

    BXI_FreeBitmapGPUData(bitmap);
    BXI_FreeBitmapPixels(bitmap);
    BXI_FreeBitmapFrames(bitmap);
    if (found == 0) {
        BXI_Popup(BX_LOG_WARNING, "Bitmap files '%s' not found.", pattern);
        return true;
    }
    bitmap->frames = static_cast<BitmapRecord*>(std::calloc(size_t(found), sizeof(BitmapRecord)));
    if (!bitmap->frames) return false;
    int loaded = 0;
    for (int number = first; number <= 999 && loaded < found; ++number) {
        BitmapRecord* frame = &bitmap->frames[loaded];
        BXString path = NumberedPath(pattern, number);
        if (!BXI_GetImageLoader()->LoadImage(frame, path.text)) continue;
        frame->name = BXI_DuplicateString(path.text);
        frame->current_frame = number;
        frame->rate = 30.0f;
        ++loaded;
    }
    // Only frames that loaded count, so no frame record is left without its image.
    bitmap->frame_count = loaded;
    if (loaded == 0) {
        std::free(bitmap->frames);
        bitmap->frames = nullptr;
    }
    for (int i = 0; i < loaded; ++i) {
        BitmapRecord* frame = &bitmap->frames[i];
        frame->depth = 1;
        frame->format = BX_TEXTURE_FORMAT_RGBA8;
        frame->texture_type = BX_TEXTURE_TYPE_2D;
        frame->mip_levels = 1;
    }
    BX_Graphics_SetBitmapFrame(bitmap, 0);
    return true;
}
