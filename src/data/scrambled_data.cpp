/*
 * Turns a text into a headed block of altered bytes and back. Scrambling gathers the checksum from
 * the stored bytes as it makes them and fills in the header last. Descrambling checks magic and
 * size, then decodes and sums in one pass, and hands out the result only when the sum agrees. Both
 * directions share the key and the checksum term, so a change to either has to fit both.
 */
#include "data/scrambled_data.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kMagic[BX_SCRAMBLED_MAGIC_SIZE] = {'Y', 'M', 'D', 'B', 'J', 'O', '_', 'E', 'Y', 'P', 'O', 'V', 'D', 0};

// Changing a byte here makes every stored file unreadable.
const uint8_t kKey[13] = {0x5A, 0x1F, 0xC3, 0x77, 0x08, 0xE4, 0x3B, 0x91, 0x6D, 0x2A, 0xB6, 0x4F, 0xD0};

void PutU32(char* out, uint32_t value) {
    // Shifting gives the lowest byte first on any platform: 0x0102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const char* in) {
    uint32_t value = 0;
    // The cast to uint8_t comes before widening; a negative char would otherwise fill the upper
    // bits with ones.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << (8 * i);
    return value;
}

// Unsigned arithmetic gives the two's-complement wrap without signed overflow.
uint32_t ChecksumTerm(uint32_t index, uint8_t stored) {
    // A stored 0xFF counts as -1, so at index 3 it adds 2^32 - 3, which lowers the sum by 3.
    return index * static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(stored)));
}

}  // namespace

bool BXI_IsScrambledData(const char* data, int length) {
    return data && length >= BX_SCRAMBLED_HEADER_SIZE && std::memcmp(data, kMagic, BX_SCRAMBLED_MAGIC_SIZE) == 0;
}

char* BXI_ScrambleData(const char* text, int length) {
    // The upper limit keeps length plus header within an int, the type callers use for sizes.
    if (length < 0 || (!text && length > 0) || length > INT32_MAX - BX_SCRAMBLED_HEADER_SIZE) return nullptr;
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(length) + BX_SCRAMBLED_HEADER_SIZE));
    if (!out) return nullptr;
    uint32_t checksum = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(length); ++i) {
        uint8_t stored = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) - kKey[i % 13] - i);
        out[BX_SCRAMBLED_HEADER_SIZE + i] = static_cast<char>(stored);
        checksum += ChecksumTerm(i, stored);
    }
    std::memcpy(out, kMagic, BX_SCRAMBLED_MAGIC_SIZE);
    PutU32(out + 14, static_cast<uint32_t>(length));
    PutU32(out + 18, checksum);
    return out;
}

char* BXI_DescrambleData(const char* data, int size, int* length) {
    if (length) *length = 0;
    if (!BXI_IsScrambledData(data, size)) return nullptr;
    uint32_t payload = GetU32(data + 14);
    // 64-bit sum: a length near 2^32 must not wrap into a match.
    if (static_cast<uint64_t>(payload) + BX_SCRAMBLED_HEADER_SIZE != static_cast<uint64_t>(size)) return nullptr;
    // The extra byte holds the closing zero, which XMLReader's scans rely on.
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(payload) + 1));
    if (!out) return nullptr;
    uint32_t sum = 0;
    const char* stored_bytes = data + BX_SCRAMBLED_HEADER_SIZE;
    for (uint32_t i = 0; i < payload; ++i) {
        uint8_t stored = static_cast<uint8_t>(stored_bytes[i]);
        out[i] = static_cast<char>(static_cast<uint8_t>(stored + kKey[i % 13] + i));
        sum += ChecksumTerm(i, stored);
    }
    out[payload] = 0;
    if (sum != GetU32(data + 18)) {
        std::free(out);
        return nullptr;
    }
    if (length) *length = static_cast<int>(payload);
    return out;
}
