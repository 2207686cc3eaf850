// Files and folders of the operating system, for the folder file system: the seam between the
// portable file-system code and CreateDirectoryA, RemoveDirectoryA, DeleteFileA,
// GetFileAttributesA, FindFirstFileA/FindNextFileA and MoveFileExA (or their POSIX forms).
//
// Rules:
// - Paths are native paths in the engine's form ('/' separators; Windows also accepts '\').
// - New folders get the default, inherited permissions of their parent.
// - Name patterns hold '*' (any run of characters) and otherwise match case-insensitively,
//   as Windows matches them; "*.*" matches every name. "." and ".." are never listed.
// - Nothing here logs; callers report.
#pragma once

#include <cstdio>

#include <cstdint>

struct BXNativeFileStatus {
    int64_t size;
    int64_t change_time;  // creation time on Windows, status change elsewhere; seconds since 1970
    int64_t modification_time;
    int64_t access_time;
    bool is_folder;
    bool is_regular;  // a plain file (not a folder, device or pipe)
};

// stat with 64-bit sizes; false when the path names nothing.
bool BXI_NativeStat(const char* path, BXNativeFileStatus* status);

// Creates one folder (not its parents). True when it was created or already existed;
// existed (when given) says which.
bool BXI_NativeCreateFolder(const char* path, bool* existed);
// Removes an empty folder.
bool BXI_NativeRemoveFolder(const char* path);
bool BXI_NativeDeleteFile(const char* path);
// True when the path names an existing object that is not a folder.
bool BXI_NativeIsFile(const char* path);
bool BXI_NativeIsFolder(const char* path);

// fopen of a file; never a stream on a folder.
FILE* BXI_NativeOpenFile(const char* path, const char* mode);
// Pushes the stream's data to the disk (fflush, then the system's own flush).
bool BXI_NativeFlushToDisk(FILE* stream);
// Renames source over target, replacing it, in one step as far as the system allows.
bool BXI_NativeReplaceFile(const char* source, const char* target);

using BXFolderVisitor = void (*)(void* context, const char* name, bool is_folder);
// Calls visit for every entry of folder (which ends with '/') whose name matches pattern.
// False when the folder cannot be listed.
bool BXI_NativeListFolder(const char* folder, const char* pattern, BXFolderVisitor visit, void* context);

// fopen of a file with the size of the open file, so that one lookup of the path serves both;
// never a stream on a folder. size may be null.
FILE* BXI_NativeOpenFileWithSize(const char* path, const char* mode, int64_t* size);
