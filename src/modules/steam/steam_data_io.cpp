// The module's file access for its copy of the data layer: reads go through the host's file
// system, so virtual paths (res://, user://) mean what they mean to the host. The module only
// reads data files; it writes none.
#include <cstdlib>

#include "base/report.h"
#include "data/data_file_io.h"
#include "steam_host.h"

char* BXI_ReadDataFile(const char* path, int* size) {
    *size = 0;
    if (!g_bx || !path) return nullptr;
    BX_FileSystemInterface* fs = g_bx->filesystem;
    BX_FileHandle* handle = fs->BX_FileSystem_OpenFile(path, "rb");
    if (!handle) return nullptr;
    int expected = handle->size;
    char* data = expected >= 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(expected) + 1)) : nullptr;
    int total = 0;
    if (data) {
        // The size was taken at open; a short read keeps only what arrived.
        while (total < expected) {
            int n = fs->BX_FileSystem_ReadFile(data + total, expected - total, handle);
            if (n <= 0) break;
            total += n;
        }
        data[total] = 0;
    }
    fs->BX_FileSystem_CloseFile(handle);
    if (data) *size = total;
    return data;
}

bool BXI_WriteDataFileReplacing(const char* path, const char*, int) {
    BXI_Print(BX_LOG_ERROR, "Steam module: data files are read-only here, '%s' not written.", path ? path : "");
    return false;
}
