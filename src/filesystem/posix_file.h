// POSIXFile: an open file of the folder systems, over a C stdio stream.
//
// Rules: each operation is the stdio call of the same name. The stream belongs to the file but
// is closed by the System's Close, never by the destructor. Seek answers fseek's result (0 on
// success); Tell answers 0 where ftell fails. The stream's buffer, when the file has its own,
// is freed after the stream is closed.
#pragma once

#include <cstdio>

#include "filesystem/file_system.h"

namespace BXFileSystem {

class POSIXFile : public File {
public:
    static constexpr int kBufferBytes = 4096;  // as the C library would choose for a disk file

    FILE* stream = nullptr;
    char* buffer = nullptr;  // malloc'd stdio buffer of kBufferBytes, or null

    explicit POSIXFile(FILE* open_stream) : stream(open_stream) {}

    void Flush() override;
    int Tell() override;
    int Read(void* buffer, int count) override;
    int Seek(int offset, int origin) override;
    int Write(const void* data, int count) override;
};

}  // namespace BXFileSystem
