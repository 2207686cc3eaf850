// Bitmap sequence files from arbitrary bytes: the reader either refuses them and leaves no
// frames behind, or gives frame records over an atlas with pixel memory of its size; frames
// can then be selected and the sequence freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    BXI_SetImageByteLimit(size_t(64) << 20);
    BitmapRecord bitmap{};
    if (BXI_ParseBitmapSequence(&bitmap, data, size, "fuzz.bms")) {
        FuzzCheck(bitmap.atlas != nullptr && bitmap.atlas->pixels != nullptr);
        FuzzCheck(bitmap.frame_count == 0 || bitmap.frames != nullptr);
        const BitmapRecord* atlas = bitmap.atlas;
        FuzzCheck(atlas->pixel_width == atlas->width && atlas->pixel_height == atlas->height);
        for (int i = -1; i <= bitmap.frame_count; ++i) BX_Graphics_SetBitmapFrame(&bitmap, i);
    } else {
        FuzzCheck(bitmap.frame_count == 0 && bitmap.frames == nullptr && bitmap.atlas == nullptr);
    }
    BXI_DeleteSequenceRecords(&bitmap);
    FuzzCheck(bitmap.frames == nullptr && bitmap.atlas == nullptr);
    return 0;
}
