// Scrambled data files: a 22-byte header followed by a payload that cannot be read or edited
// as plain text.
//
// Format (little-endian):
//   0  14  magic "YMDBJO_EYPOVD" with its zero byte
//   14  4  payload length L (unsigned)
//   18  4  checksum: sum of i * (signed stored byte i), wrapping in 32 bits
//   22  L  stored byte i = plain byte i - key[i % 13] - i (mod 256)
// A scrambled file is exactly L + 22 bytes; anything else carrying the magic is refused.
//
// The key is a constant of the file format, like the magic: it hides text from casual eyes and
// is not protection. Never keep secrets in scrambled files, and do not treat the checksum as
// proof that a file was not edited.
#pragma once

#include <cstdint>

constexpr int BX_SCRAMBLED_HEADER_SIZE = 22;
constexpr int BX_SCRAMBLED_MAGIC_SIZE = 14;

// True when length is at least 22 and the data begins with the magic and its zero byte.
bool BXI_IsScrambledData(const char* data, int length);

// A new malloc'd buffer of length + 22 bytes holding header and scrambled payload; null for a
// negative length, a null text with a positive length, or no memory. The caller frees it.
char* BXI_ScrambleData(const char* text, int length);

// The payload of a scrambled file of `size` bytes, as a new malloc'd buffer of L + 1 bytes
// whose last byte is zero, with L stored in *length. Null (and *length 0) when the magic, the
// size or the checksum do not match, or memory is short. The caller frees it.
char* BXI_DescrambleData(const char* data, int size, int* length);
