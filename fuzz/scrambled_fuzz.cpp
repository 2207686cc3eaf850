// Scrambled files: arbitrary bytes never read out of bounds, an accepted file holds exactly
// its header and payload (scrambling the payload again gives the same bytes), and scrambling
// any text descrambles back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "filesystem/data/scrambled_data.h"

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    int n = static_cast<int>(size);

    int length = -1;
    char* plain = BXI_DescrambleData(bytes, n, &length);
    if (plain) {
        Check(BXI_IsScrambledData(bytes, n));
        Check(length == n - BX_SCRAMBLED_HEADER_SIZE && plain[length] == 0);
        char* again = BXI_ScrambleData(plain, length);
        Check(again && std::memcmp(again, bytes, size) == 0);
        std::free(again);
        std::free(plain);
    } else {
        Check(length == 0);
    }

    char* scrambled = BXI_ScrambleData(bytes, n);
    Check(scrambled != nullptr);
    char* back = BXI_DescrambleData(scrambled, n + BX_SCRAMBLED_HEADER_SIZE, &length);
    Check(back && length == n && std::memcmp(back, bytes, size) == 0);
    std::free(back);
    std::free(scrambled);
    return 0;
}
