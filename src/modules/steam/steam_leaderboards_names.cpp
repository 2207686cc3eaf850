#include "modules/steam/steam_leaderboards_names.h"

#include <cstdint>
#include <cstdio>

namespace {

// Continuation bytes after a lead byte; 0 for bytes that do not lead a sequence.
int FollowingBytes(uint8_t byte) {
    if ((byte & 0xE0) == 0xC0) return 1;
    if ((byte & 0xF0) == 0xE0) return 2;
    if ((byte & 0xF8) == 0xF0) return 3;
    return 0;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void BXI_SteamDisplayName(const char* name, char* out, size_t out_size) {
    if (out_size == 0) return;
    out[0] = '\0';
    if (!name) return;
    // Too long to show: the name is dropped whole rather than cut.
    size_t length = 0;
    while (length < BX_STEAM_PERSONA_NAME_LIMIT && name[length] != '\0') ++length;
    if (length >= BX_STEAM_PERSONA_NAME_LIMIT) return;

    char converted[BX_STEAM_PERSONA_NAME_LIMIT];
    size_t written = 0;
    for (size_t read = 0; read < length; ++read) {
        const uint8_t byte = static_cast<uint8_t>(name[read]);
        const int following = FollowingBytes(byte);
        if (following == 0) {
            converted[written++] = static_cast<char>(byte);
            continue;
        }
        converted[written++] = ' ';
        // A sequence cut short (by the end of the name or by another byte) ends at the cut;
        // the byte after the cut is read again by the loop.
        for (int i = 0; i < following && read + 1 < length && IsContinuation(static_cast<uint8_t>(name[read + 1])); ++i)
            ++read;
    }
    converted[written] = '\0';
    std::snprintf(out, out_size, "%s", converted);
}
