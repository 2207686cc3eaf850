// Scrambled files: arbitrary bytes never read out of bounds, an accepted file holds exactly
// its header and payload (scrambling the payload again gives the same bytes), and scrambling
// any text descrambles back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/scrambled_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    int n = static_cast<int>(size);

    int length = -1;
    char* plain = BXI_DescrambleData(bytes, n, &length);
    if (plain) {
        FuzzCheck(BXI_IsScrambledData(bytes, n));
        FuzzCheck(length == n - BX_SCRAMBLED_HEADER_SIZE && plain[length] == 0);
        char* again = BXI_ScrambleData(plain, length);
        FuzzCheck(again && std::memcmp(again, bytes, size) == 0);
        std::free(again);
        std::free(plain);
    } else {
        FuzzCheck(length == 0);
    }

    char* scrambled = BXI_ScrambleData(bytes, n);
    FuzzCheck(scrambled != nullptr);
    char* back = BXI_DescrambleData(scrambled, n + BX_SCRAMBLED_HEADER_SIZE, &length);
    FuzzCheck(back && length == n && std::memcmp(back, bytes, size) == 0);
    std::free(back);
    std::free(scrambled);
    return 0;
}
