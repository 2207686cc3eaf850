// MemoryFile: a file held wholly in memory (the buffered files of the save storage).
//
// Rules:
// - Capacity is always a multiple of 256 bytes; Reserve replaces the buffer and keeps the
//   content. Write grows the buffer, at least doubling it, so long runs of small writes stay
//   linear.
// - Positions stay within 0..length after Seek; bytes between the end and a position past it
//   read as zero. Nothing grows beyond INT32_MAX bytes.
// - Seek answers the offset (origins 0 and 1) or length + offset (origin 2), not the stdio
//   convention of 0.
#pragma once

#include <cstdint>

#include "filesystem/file_system.h"

namespace BXFileSystem {

class MemoryFile : public File {
public:
    uint8_t* buffer = nullptr;  // owned
    int32_t capacity = 0;
    int32_t length = 0;
    int32_t position = 0;

    MemoryFile() = default;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() override;

    int Tell() override;
    int Read(void* data, int count) override;
    int Seek(int offset, int origin) override;
    int Write(const void* data, int count) override;

    virtual void* GetData();
    virtual int GetSize();
    // Replaces the content by a copy of data (none for null); the position goes to the start
    // or, unless the new size is 0, to the end.
    virtual bool SetData(const void* data, int count, bool at_start);
    // Replaces the content by source's size bytes, read with one Read from its position.
    virtual bool CopyFrom(File* source, bool at_start);

    // A buffer of at least new_capacity bytes (0 means 256), holding the current content.
    bool Reserve(int new_capacity);
};

}  // namespace BXFileSystem
