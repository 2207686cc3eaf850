// The PNG and JPEG readers on arbitrary bytes: the memory reader, the fake end of a cut JPEG,
// the channel conversions. Accepted images have pixel memory of their size; refused ones none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "image/image_loader.h"

namespace {

void CheckDecoded(bool ok, BitmapRecord& bitmap) {
    if (ok) {
        FuzzCheck(bitmap.pixels != nullptr && bitmap.width > 0 && bitmap.height > 0);
        // Touches the last byte: AddressSanitizer reports a block smaller than the image.
        const size_t bytes = size_t(bitmap.width) * size_t(bitmap.height) * 4;
        volatile uint8_t last = bitmap.pixels[bytes - 1];
        (void)last;
    } else {
        FuzzCheck(bitmap.pixels == nullptr);
    }
    std::free(bitmap.pixels);
    bitmap = BitmapRecord{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    BXI_SetImageByteLimit(size_t(64) << 20);
    BXI_SetImagePixelOrder(size & 1);
    BitmapRecord bitmap{};
    CheckDecoded(BXI_DecodePNG(&bitmap, data, size, "fuzz.png"), bitmap);
    CheckDecoded(BXI_DecodeJPG(&bitmap, data, size, "fuzz.jpg"), bitmap);
    BXI_GetImageDimensionsPNG(&bitmap, data, size);
    BXI_GetImageDimensionsJPG(&bitmap, data, size);
    FuzzCheck(bitmap.pixels == nullptr);
    return 0;
}
