/*
 * Moves whole files between disk and one memory buffer: reading loops until the size known at open
 * is reached or the file ends early, and writing turns the path into a native one and hands the
 * bytes to the safe writer.
 */
#include "data/data_file_io.h"

#include <cstdio>
#include <cstdlib>

#include "filesystem/file_api.h"
#include "filesystem/safe_write.h"
#include "filesystem/virtual_paths.h"

char* BXI_ReadDataFile(const char* path, int* size) {
    *size = 0;
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, "rb");
    if (!handle) return nullptr;
    int expected = handle->size;
    char* data = expected >= 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(expected) + 1)) : nullptr;
    int total = 0;
    if (data) {
        // The size was taken at open; a short read keeps only what arrived.
        while (total < expected) {
            int n = BX_FileSystem_ReadFile(data + total, expected - total, handle);
            if (n <= 0) break;
            total += n;
        }
        // Fits even after a full read, since the buffer has one byte more than the file.
        data[total] = 0;
    }
    BX_FileSystem_CloseFile(handle);
    if (data) *size = total;
    return data;
}

bool BXI_WriteDataFileReplacing(const char* path, const char* bytes, int size) {
    BXString target;
    BX_ConvertStaticPathToNativeOSPath(target, path);
    if (!target.text || !target.text[0] || size < 0) return false;
    return BXI_WriteFileSafely(target.text, bytes, size);
}
