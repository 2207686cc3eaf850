/*
 * Keeps a file's content in one heap block and moves a single position through it. Whatever needs
 * room asks Reserve, the one place that allocates and swaps the block, so pointers from GetData
 * hold only until the next call that reserves. The length marks how much of the block is content;
 * the capacity behind it is spare room.
 */
#include "filesystem/memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace BXFileSystem {

namespace {

constexpr int64_t kGranule = 256;

}  // namespace

MemoryFile::~MemoryFile() { std::free(buffer); }

bool MemoryFile::Reserve(int new_capacity) {
    if (new_capacity < 0) return false;
    // Rounds up to whole granules: 0 and 1 give 256, 257 gives 512. The sum is made in 64 bits, so
    // it cannot overflow near INT32_MAX.
    int64_t rounded = new_capacity == 0 ? kGranule : (new_capacity + kGranule - 1) / kGranule * kGranule;
    if (rounded > INT32_MAX) return false;
    // Zero-filled, so bytes between the end and a later write position read as zero.
    auto* replacement = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rounded), 1));
    // Leaving before the old block is freed keeps the content intact when memory runs out.
    if (!replacement) return false;
    int32_t kept = length < rounded ? length : static_cast<int32_t>(rounded);
    if (buffer && kept > 0) std::memcpy(replacement, buffer, static_cast<size_t>(kept));
    std::free(buffer);
    buffer = replacement;
    capacity = static_cast<int32_t>(rounded);
    return true;
}

int MemoryFile::Tell() { return position; }

int MemoryFile::Read(void* data, int count) {
    if (!data || count <= 0 || position >= length) return 0;
    int32_t available = length - position;
    int32_t n = count < available ? count : available;
    std::memcpy(data, buffer + position, static_cast<size_t>(n));
    position += n;
    return n;
}

int MemoryFile::Seek(int offset, int origin) {
    int64_t target;
    int result;
    switch (origin) {
        case 0: target = offset; result = offset; break;
        case 1: target = int64_t{position} + offset; result = offset; break;
        case 2:
            target = int64_t{length} + offset;
            // Added as unsigned, since a signed sum could overflow, which is undefined.
            result = static_cast<int>(static_cast<uint32_t>(length) + static_cast<uint32_t>(offset));
            break;
        default: target = position; result = -1; break;
    }
    // A target outside the content, even a negative one, lands at the end: with length 10,
    // Seek(-3, 0) leaves the position at 10 and returns -3.
    position = (target < 0 || target > length) ? length : static_cast<int32_t>(target);
    return result;
}

int MemoryFile::Write(const void* data, int count) {
    if (!data || count <= 0) return 0;
    int64_t end = int64_t{position} + count;
    if (end > INT32_MAX) return 0;
    if (capacity - position < count) {
        // With capacity 256 and position 250, writing 10 bytes ends at 260, so 512 is reserved.
        // Where doubling would pass INT32_MAX, just the needed end is asked for.
        int64_t grown = 2 * int64_t{capacity};
        int64_t wanted = grown > end ? grown : end;
        if (wanted > INT32_MAX) wanted = end;
        if (!Reserve(static_cast<int>(wanted))) return 0;
    }
    std::memcpy(buffer + position, data, static_cast<size_t>(count));
    position = static_cast<int32_t>(end);
    if (position > length) length = position;
    return count;
}

void* MemoryFile::GetData() { return buffer; }

int MemoryFile::GetSize() { return length; }

bool MemoryFile::SetData(const void* data, int count, bool at_start) {
    int32_t new_size = (data && count > 0) ? count : 0;
    int32_t old_length = length;
    // A length of 0 spares Reserve copying content that is about to be replaced; it is put back on
    // failure, when the old block still stands.
    length = 0;
    if (!Reserve(new_size)) {
        length = old_length;
        return false;
    }
    if (new_size > 0) std::memcpy(buffer, data, static_cast<size_t>(new_size));
    size = length = new_size;
    if (at_start) {
        position = 0;
    } else if (new_size > 0) {
        position = new_size;
    }
    return true;
}

bool MemoryFile::CopyFrom(File* source, bool at_start) {
    if (!source || source->size < 0) return false;
    int32_t new_size = source->size;
    int32_t old_length = length;
    length = 0;
    if (!Reserve(new_size)) {
        length = old_length;
        return false;
    }
    size = length = new_size;
    if (new_size == 0) return true;
    position = at_start ? 0 : new_size;
    // The old content is gone by now, so false from a short read does not mean an unchanged file,
    // as false from Reserve does.
    return source->Read(buffer, new_size) == new_size;
}

}  // namespace BXFileSystem
