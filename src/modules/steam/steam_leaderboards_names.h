// Player names of other players, as the leaderboards show them.
//
// Rules:
// - A persona name is outside input (any player chooses it): it is read only up to its NUL
//   and never past it, whatever bytes it holds.
// - The engine's fonts draw single bytes, so every UTF-8 sequence becomes one space; bytes
//   that do not start a sequence are kept.
#pragma once

#include <cstddef>

// Names of this many bytes or more are not shown at all.
constexpr size_t BX_STEAM_PERSONA_NAME_LIMIT = 256;

// Writes the displayable form of `name` into `out` (at most out_size - 1 bytes and a NUL):
// the lead byte of a 2-, 3- or 4-byte UTF-8 sequence becomes one space and the continuation
// bytes that follow it (up to 1, 2 or 3, stopping at the first byte that is not one) are
// dropped; every other byte is copied. A null name, or one of
// BX_STEAM_PERSONA_NAME_LIMIT bytes or more, gives the empty text. Nothing when out_size is 0.
void BXI_SteamDisplayName(const char* name, char* out, size_t out_size);
