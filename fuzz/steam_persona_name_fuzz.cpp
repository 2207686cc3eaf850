// The leaderboards' persona-name conversion on arbitrary bytes. The name is given in a block of
// exactly its length plus the NUL, so AddressSanitizer sees any read past the NUL.
// Input: one byte of output size (1 to 256), then the name (cut at its first NUL).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "modules/steam/steam_leaderboards_names.h"

namespace {

bool IsLeadByte(uint8_t byte) { return byte >= 0xC0 && byte <= 0xF7; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t out_size = 1 + data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = strnlen(bytes, size - 1);
    char* name = new char[length + 1];
    std::memcpy(name, bytes, length);
    name[length] = '\0';

    std::vector<char> out(out_size + 1, '#');
    BXI_SteamDisplayName(name, out.data(), out_size);
    const size_t shown = strnlen(out.data(), out_size);
    FuzzCheck(shown < out_size);
    FuzzCheck(out[out_size] == '#');
    if (length >= BX_STEAM_PERSONA_NAME_LIMIT) FuzzCheck(shown == 0);

    // Every lead byte became a space, every other byte is one of the name's, in order, and
    // nothing is added: the output never outgrows the name.
    FuzzCheck(shown <= length);
    size_t at = 0;
    for (size_t i = 0; i < shown; ++i) {
        const uint8_t byte = static_cast<uint8_t>(out[i]);
        FuzzCheck(!IsLeadByte(byte));
        while (at < length && name[at] != out[i] && !(out[i] == ' ' && IsLeadByte(static_cast<uint8_t>(name[at]))))
            ++at;
        FuzzCheck(at < length);
        ++at;
    }
    // Plain ASCII names under the limit come through unchanged (up to the output size).
    bool ascii = true;
    for (size_t i = 0; i < length; ++i) ascii = ascii && static_cast<uint8_t>(name[i]) < 0x80;
    if (ascii && length < BX_STEAM_PERSONA_NAME_LIMIT)
        FuzzCheck(shown == (length < out_size ? length : out_size - 1) && std::memcmp(out.data(), name, shown) == 0);
    delete[] name;
    return 0;
}
