/*
 * Passes each file operation straight to the C stream and narrows its long and size_t results to
 * the int of the file API. Null buffers and non-positive counts answer 0 before the stream is
 * touched.
 */
#include "filesystem/posix_file.h"

namespace BXFileSystem {

void POSIXFile::Flush() { std::fflush(stream); }

int POSIXFile::Tell() {
    long position = std::ftell(stream);
    return position < 0 ? 0 : static_cast<int>(position);
}

int POSIXFile::Read(void* buffer, int count) {
    if (!buffer || count <= 0) return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), stream));
}

int POSIXFile::Seek(int offset, int origin) { return std::fseek(stream, offset, origin); }

int POSIXFile::Write(const void* data, int count) {
    if (!data || count <= 0) return 0;
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(count), stream));
}

}  // namespace BXFileSystem
