// Files and folders through POSIX calls, with Windows' name matching imitated.
#include "platform/files.h"

#include "base/util/wildcard_match.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// '*' matches any run; other characters match case-insensitively, as Windows does.
bool MatchesPattern(const char* name, const char* pattern) {
    // Matched literally, "*.*" would demand a dot and miss a name such as "README".
    if (std::strcmp(pattern, "*.*") == 0) return true;
    return BXI_MatchWildcardPattern(name, pattern, true);
}

}  // namespace

bool BXI_NativeStat(const char* path, BXNativeFileStatus* status) {
    struct stat info;
    // stat follows symbolic links, so a link to a folder is reported as a folder, and a link whose
    // target is gone counts as naming nothing.
    if (!path || !status || stat(path, &info) != 0) return false;
    status->size = info.st_size;
    status->change_time = info.st_ctime;
    status->modification_time = info.st_mtime;
    status->access_time = info.st_atime;
    status->is_folder = S_ISDIR(info.st_mode);
    status->is_regular = S_ISREG(info.st_mode);
    return true;
}

bool BXI_NativeCreateFolder(const char* path, bool* existed) {
    // Cleared first, so that every failure path leaves a defined value.
    if (existed) *existed = false;
    if (!path) return false;
    // Creating first and looking at errno afterwards leaves no gap between a test and the creation
    // in which another process could make the folder.
    if (mkdir(path, 0777) == 0) return true;
    if (errno != EEXIST) return false;
    if (existed) *existed = true;
    return true;
}

bool BXI_NativeRemoveFolder(const char* path) { return path && rmdir(path) == 0; }

bool BXI_NativeDeleteFile(const char* path) {
    struct stat info;
    // unlink would also remove a link to a folder; DeleteFileA refuses folders.
    if (!path || stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return false;
    return unlink(path) == 0;
}

bool BXI_NativeIsFile(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool BXI_NativeIsFolder(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

FILE* BXI_NativeOpenFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    // glibc opens folders for reading; Windows never does.
    if (BXI_NativeIsFolder(path)) return nullptr;
    return std::fopen(path, mode);
}

bool BXI_NativeFlushToDisk(FILE* stream) {
    // The order matters: fflush moves the stream's buffer to the kernel, and fsync moves the
    // kernel's data to the disk. The other way round, bytes still in the buffer would miss the
    // sync.
    if (!stream || std::fflush(stream) != 0) return false;
    return fsync(fileno(stream)) == 0;
}

bool BXI_NativeReplaceFile(const char* source, const char* target) {
    // Within one file system rename swaps the target in one step, so a reader opens either the old
    // file or the new one. Across file systems it fails and the answer is false.
    return source && target && std::rename(source, target) == 0;
}

bool BXI_NativeListFolder(const char* folder, const char* pattern, BXFolderVisitor visit, void* context) {
    if (!folder || !pattern || !visit) return false;
    DIR* directory = opendir(folder);
    if (!directory) return false;
    // The names are collected and the directory closed before the first visit, so a visitor may
    // create or delete entries in the folder without disturbing the listing.
    std::vector<std::string> names;
    while (dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (MatchesPattern(name, pattern)) names.emplace_back(name);
    }
    closedir(directory);
    // In the order NTFS lists them, so both builds list a folder alike.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Names that differ only in case compare as equal, and std::sort promises no order among
        // equals.
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    // Plain concatenation relies on the folder's closing '/': "/data/" and "a.txt" give
    // "/data/a.txt". The name pointer is valid only during the visit.
    for (const std::string& name : names) visit(context, name.c_str(), BXI_NativeIsFolder((folder + name).c_str()));
    return true;
}

FILE* BXI_NativeOpenFileWithSize(const char* path, const char* mode, int64_t* size) {
    if (!path || !mode) return nullptr;
    // Opened first and examined through its descriptor, so type and size belong to the file
    // actually opened, even if the path is replaced meanwhile.
    FILE* stream = std::fopen(path, mode);
    if (!stream) return nullptr;
    struct stat info;
    // glibc opens folders for reading; Windows never does.
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    // A "w" mode has already truncated the file at this point, so the size is then 0.
    if (size) *size = info.st_size;
    return stream;
}
