// Files and folders through the Win32 "A" calls.
#include "platform/files.h"

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>
#include <string>

bool BXI_NativeStat(const char* path, BXNativeFileStatus* status) {
    struct _stat64 info;
    if (!path || !status || _stat64(path, &info) != 0) return false;
    status->size = info.st_size;
    // In the Windows C runtime st_ctime is the creation time, not the time of the last status
    // change.
    status->change_time = info.st_ctime;
    status->modification_time = info.st_mtime;
    status->access_time = info.st_atime;
    // The type is a field under _S_IFMT, not a set of separate flags, so it is masked and compared
    // whole.
    status->is_folder = (info.st_mode & _S_IFMT) == _S_IFDIR;
    status->is_regular = (info.st_mode & _S_IFMT) == _S_IFREG;
    return true;
}

bool BXI_NativeCreateFolder(const char* path, bool* existed) {
    if (existed) *existed = false;
    if (!path) return false;
    // Creating first and reading the error afterwards leaves no gap between a test and the
    // creation in which another process could step in.
    if (CreateDirectoryA(path, nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (existed) *existed = true;
    return true;
}

// RemoveDirectoryA removes only an empty folder; its contents have to be deleted first.
bool BXI_NativeRemoveFolder(const char* path) { return path && RemoveDirectoryA(path) != 0; }

bool BXI_NativeDeleteFile(const char* path) { return path && DeleteFileA(path) != 0; }

bool BXI_NativeIsFile(const char* path) {
    if (!path) return false;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool BXI_NativeIsFolder(const char* path) {
    if (!path) return false;
    DWORD attributes = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the folder bit included, so without the first test
    // a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILE* BXI_NativeOpenFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

// Two buffers are emptied in order: fflush hands the stream's bytes to the system, then _commit
// makes the system write them to the disk. The other way round, the stream's last bytes would miss
// the commit.
bool BXI_NativeFlushToDisk(FILE* stream) {
    if (!stream || std::fflush(stream) != 0) return false;
    return _commit(_fileno(stream)) == 0;
}

bool BXI_NativeReplaceFile(const char* source, const char* target) {
    if (!source || !target) return false;
    // Write-through makes the call return only once the move is on the disk. Copying is not
    // allowed for, so source and target must be on the same volume.
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool BXI_NativeListFolder(const char* folder, const char* pattern, BXFolderVisitor visit, void* context) {
    if (!folder || !pattern || !visit) return false;
    // Nothing is put between the two parts, so the folder must end with its separator: "data\" and
    // "*.txt" give "data\*.txt".
    std::string query = std::string(folder) + pattern;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(query.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        const char* name = found.cFileName;
        // In a do-while loop, continue still runs the condition, so the search moves on to the
        // next entry.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        visit(context, name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

FILE* BXI_NativeOpenFileWithSize(const char* path, const char* mode, int64_t* size) {
    if (!path || !mode) return nullptr;
    FILE* stream = std::fopen(path, mode);
    if (!stream) return nullptr;
    // fopen never opens a folder here (CreateFile without backup semantics refuses them), so a
    // disk file needs only its size: one query, where _fstat64 makes several. Devices, which
    // have no size to query, take the general path.
    LARGE_INTEGER bytes;
    if (GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &bytes)) {
        if (size) *size = bytes.QuadPart;
        return stream;
    }
    struct _stat64 info;
    if (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) {
        std::fclose(stream);
        return nullptr;
    }
    if (size) *size = info.st_size;
    return stream;
}
