/*
 * Stores integers, NUL-terminated strings and raw bytes in one growing block, and builds text in
 * another. The byte buffer's write methods go through Append, which asks Reserve for room before
 * it copies and advances the length. Reads move a separate position towards that length and leave
 * the data untouched. The copy constructor and destructor both consult external_memory to decide
 * who owns the block.
 */
#include "base/util/buffers.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTextBufferInitialCapacity = 512;
// ReadString copies into a scratch text of this many bytes, NUL included.
constexpr int kReadStringScratchSize = 2048;

uint32_t SwapBytes(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

}  // namespace

BXByteBuffer::BXByteBuffer(int size) {
    if (size <= 0) return;
    // Doubling in 64 bits lets the range check see the true size: 1073741823 is the largest size
    // accepted, and a larger one leaves the buffer empty without marking it failed.
    int64_t bytes = int64_t(size) * 2;
    if (bytes > INT32_MAX) return;
    data = static_cast<char*>(std::malloc(size_t(bytes)));
    if (data) capacity = int32_t(bytes);
}

BXByteBuffer::BXByteBuffer(const BXByteBuffer& other)
    : length(other.length),
      read_position(other.read_position),
      big_endian(other.big_endian),
      external_memory(other.external_memory),
      failed(other.failed) {
    if (external_memory) {
        data = other.data;
        capacity = other.capacity;
        return;
    }
    // data and capacity are still null and 0 here, so the copy of an empty buffer allocates on its
    // first write.
    if (length <= 0) return;
    data = static_cast<char*>(std::malloc(size_t(length)));
    if (!data) {
        length = 0;
        read_position = 0;
        failed = true;
        return;
    }
    std::memcpy(data, other.data, size_t(length));
    capacity = length;
}

BXByteBuffer::~BXByteBuffer() {
    if (!external_memory) std::free(data);
    data = nullptr;
}

// Takes the total size wanted, not the extra bytes. Without data realloc acts as malloc, so a
// first write of 4 bytes gives a capacity of 8.
bool BXByteBuffer::Reserve(int64_t needed) {
    if (needed <= capacity) return true;
    if (external_memory) return false;
    int64_t grown = needed * 2;
    if (grown > INT32_MAX) return false;
    // A failed realloc leaves the old block valid, so data is replaced only after the null check.
    char* moved = static_cast<char*>(std::realloc(data, size_t(grown)));
    if (!moved) return false;
    data = moved;
    capacity = int32_t(grown);
    return true;
}

bool BXByteBuffer::Append(const void* bytes, int count) {
    if (!Reserve(int64_t(length) + count)) {
        failed = true;
        return false;
    }
    std::memcpy(data + length, bytes, size_t(count));
    length += count;
    return true;
}

void BXByteBuffer::WriteInt32(int32_t value) {
    uint32_t bits = uint32_t(value);
    if (big_endian) bits = SwapBytes(bits);
    // The shifts put the lowest byte first whatever the host's byte order; with big_endian set,
    // 0x11223344 has been swapped to 0x44332211 and is stored as 11 22 33 44.
    unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                              static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    Append(bytes, 4);
}

void BXByteBuffer::WriteString(const char* text) {
    if (!text) {
        WriteByte('\0');
        return;
    }
    size_t bytes = std::strlen(text) + 1;
    if (bytes > size_t(INT32_MAX)) {
        failed = true;
        return;
    }
    Append(text, int(bytes));
}

void BXByteBuffer::WriteByte(const char& byte) {
    char copy = byte;  // the reference may point into data, which growth can move
    Append(&copy, 1);
}

void BXByteBuffer::WriteBytes(const void* bytes, int count) {
    if (!bytes || count <= 0) return;
    Append(bytes, count);
}

int32_t BXByteBuffer::ReadInt32() {
    if (read_position < 0 || int64_t(length) - read_position < 4) {
        failed = true;
        return 0;
    }
    // Unsigned bytes keep a value such as 0xFF from being sign-extended over the higher bits.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data + read_position);
    uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    if (big_endian) bits = SwapBytes(bits);
    read_position += 4;
    return int32_t(bits);
}

BXString BXByteBuffer::ReadString() {
    if (read_position >= length) return BXString();
    if (read_position < 0) {
        failed = true;
        return BXString();
    }
    const char* start = data + read_position;
    int left = length - read_position;
    // The search is bounded by the written length, so a text without a NUL ends there.
    const void* nul = std::memchr(start, '\0', size_t(left));
    int text_length = nul ? int(static_cast<const char*>(nul) - start) : left;

    char scratch[kReadStringScratchSize];
    // One scratch byte is kept for the NUL: a 3000-byte text yields 2047 bytes, while the position
    // still moves on by 3001.
    int copied = text_length < kReadStringScratchSize - 1 ? text_length : kReadStringScratchSize - 1;
    std::memcpy(scratch, start, size_t(copied));
    scratch[copied] = '\0';

    // A cut text is skipped whole, so that what follows it is read next.
    read_position += nul ? text_length + 1 : text_length;
    return BXString(scratch);
}

BXTextBuffer::BXTextBuffer() {
    data = static_cast<char*>(std::malloc(kTextBufferInitialCapacity));
    if (!data) return;
    data[0] = '\0';
    capacity = kTextBufferInitialCapacity;
}

BXTextBuffer::~BXTextBuffer() {
    std::free(data);
    data = nullptr;
}

bool BXTextBuffer::Append(const char* text, int count) {
    if (!text || count <= 0) return true;
    int64_t needed = int64_t(length) + count + 1;
    // Growth already starts when needed equals capacity: 512 needed in 512 bytes gives 1024.
    if (needed >= capacity) {
        // Capacity is 0 when the constructor's allocation failed; doubling 0 would never end, so
        // growth then starts from 512.
        int64_t grown = capacity > 0 ? capacity : kTextBufferInitialCapacity;
        while (grown <= needed) grown *= 2;
        if (grown > INT32_MAX) return false;
        char* moved = static_cast<char*>(std::realloc(data, size_t(grown)));
        if (!moved) return false;
        data = moved;
        capacity = int32_t(grown);
    }
    std::memcpy(data + length, text, size_t(count));
    length += count;
    data[length] = '\0';
    return true;
}
