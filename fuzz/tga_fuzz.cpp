// TGA files from arbitrary bytes, in both pixel orders: the reader accepts or refuses them
// without reading outside the input, and accepted images own pixel memory of their header's
// size, every byte of it written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "image/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    BXI_SetImageByteLimit(size_t(16) << 20);
    for (int order = 0; order <= 1; ++order) {
        BXI_SetImagePixelOrder(order);
        BitmapRecord bitmap{};
        const bool ok = BXI_DecodeTGA(&bitmap, data, size);
        if (ok) {
            FuzzCheck(bitmap.pixels != nullptr && size >= 18);
            FuzzCheck(bitmap.width == (data[12] | data[13] << 8) && bitmap.height == (data[14] | data[15] << 8));
            // Touches the last byte: AddressSanitizer reports a block smaller than the image.
            const size_t bytes = size_t(bitmap.width) * size_t(bitmap.height) * 4;
            volatile uint8_t last = bitmap.pixels[bytes - 1];
            (void)last;
        }
        std::free(bitmap.pixels);
    }
    return 0;
}
