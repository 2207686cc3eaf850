// Growable buffers shared by the engine: BXByteBuffer (binary data with a read position) and
// BXTextBuffer (a NUL-terminated text built by appending).
//
// Rules:
// - Both grow geometrically with realloc: a byte buffer to twice the size a write needs, a
//   text buffer by doubling. A failed growth leaves the buffer exactly as it was and the write
//   is not done.
// - A byte buffer with external_memory set does not own its data: it is never grown,
//   reallocated or freed, and a write that does not fit in its capacity is not done.
// - Reads never go past the written length. A read or write that cannot be done sets the
//   byte buffer's failure flag (HasFailed); the flag stays set for the buffer's life, so a
//   reader may check it once after a run of reads.
// - The source of a write must not lie inside the buffer's own data (growth may move it).
// - Neither buffer is assignable; a BXByteBuffer copy follows the copy constructor's rules.
#pragma once

#include <cstdint>

#include "base/util/strings.h"

class BXByteBuffer {
public:
    char* data = nullptr;  // malloc'd unless external_memory
    int32_t length = 0;    // bytes written
    int32_t capacity = 0;  // bytes available at data
    int32_t read_position = 0;
    bool big_endian = false;       // 32-bit values are stored most significant byte first
    bool external_memory = false;  // data belongs to someone else

    BXByteBuffer() = default;
    // Reserves 2 x size bytes; a size of 0 or less, or a failed allocation, gives no data.
    explicit BXByteBuffer(int size);
    // Copies length, read position and the three flags (failure included). With external memory
    // the copy shares the data and capacity; otherwise it owns a copy of the first length bytes,
    // with capacity == length.
    // When that copy cannot be allocated, the copy is empty (no data) and has failed.
    BXByteBuffer(const BXByteBuffer& other);
    BXByteBuffer& operator=(const BXByteBuffer&) = delete;
    ~BXByteBuffer();

    void WriteInt32(int32_t value);
    // The text with its NUL; a null text writes a single 0 byte.
    void WriteString(const char* text);
    void WriteByte(const char& byte);
    void WriteBytes(const void* bytes, int count);

    // The 4 bytes at the read position, then the position moves on by 4. With fewer than 4 bytes
    // left: 0, the position stays and the buffer has failed.
    int32_t ReadInt32();
    // The NUL-terminated text at the read position, at most 2047 bytes of it; the position moves
    // past the text's NUL (or to the length when the data ends first), also when the text was
    // cut. At or past the length: the null string, nothing moves (not a failure).
    BXString ReadString();

    // True once a read went past the data or a write could not be done.
    bool HasFailed() const { return failed; }

private:
    bool Reserve(int64_t needed);
    bool Append(const void* bytes, int count);

    bool failed = false;
};

class BXTextBuffer {
public:
    int32_t length = 0;    // characters in use
    int32_t capacity = 0;  // bytes allocated; length + 1 <= capacity while data is set
    char* data = nullptr;  // malloc'd NUL-terminated text

    // 512 bytes holding the empty text (no data when that allocation fails).
    BXTextBuffer();
    BXTextBuffer(const BXTextBuffer&) = delete;
    BXTextBuffer& operator=(const BXTextBuffer&) = delete;
    ~BXTextBuffer();

    // Appends count bytes of text (which needs no NUL) and keeps the data NUL-terminated.
    // False, with nothing appended, when the memory for it cannot be had.
    bool Append(const char* text, int count);
};
