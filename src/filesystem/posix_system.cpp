/*
 * Serves files from the archives first and from the local disk second, with the logs, save and
 * user schemes going straight to the disk. Open hands out either an archive file or a disk file,
 * and the FILE_IN_PAK flag on the file later tells Close which layer has to release it. Listings
 * run in the same order: archive names go into the caller's array, then a walk over the disk
 * folders adds its own.
 */
#include "filesystem/posix_system.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "filesystem/posix_file.h"
#include "platform/files.h"

namespace BXFileSystem {

namespace {

constexpr int kMaxWalkDepth = 64;
constexpr int kTokenBuffer = 1023;

// Schemes whose files are never packed.
bool IsUnpackedScheme(BXScheme scheme) {
    return scheme == SCHEME_LOGS || scheme == SCHEME_SAVE || scheme == SCHEME_USER;
}

bool IsRegularFile(const char* path) {
    BXNativeFileStatus status;
    return BXI_NativeStat(path, &status) && status.is_regular;
}

struct NameList {
    BXArray<BXString> names;
    bool folders;  // collect folders, else files
};

// Callback of BXI_NativeListFolder. The context is the NameList handed to that call, and entries
// of the other kind are dropped here.
void CollectEntry(void* context, const char* name, bool is_folder) {
    auto* list = static_cast<NameList*>(context);
    if (is_folder == list->folders) list->names.Push(BXString(name));
}

void Walk(const BXString& virtual_prefix, const BXString& native_folder, const BXArray<BXString>& wildcards,
          bool recursive, BXUniquePaths& results, int depth) {
    if (recursive && depth < kMaxWalkDepth) {
        // Folders are listed with "*" because the caller's wildcards are meant for files: "*.png"
        // would miss a folder named "img" and everything in it.
        NameList folders{{}, true};
        BXI_NativeListFolder(native_folder.text, "*", CollectEntry, &folders);
        for (int i = 0; i < folders.names.Count(); ++i) {
            Walk(virtual_prefix + folders.names[i].text + "/", native_folder + folders.names[i].text + "/", wildcards,
                 true, results, depth + 1);
        }
    }
    // Each wildcard needs its own listing, so a file such as "a.png" is added twice when both
    // "*.png" and "a*" are asked for.
    for (int w = 0; w < wildcards.Count(); ++w) {
        NameList files{{}, false};
        BXI_NativeListFolder(native_folder.text, wildcards[w].text, CollectEntry, &files);
        for (int i = 0; i < files.names.Count(); ++i)
            results.Add(virtual_prefix.text, files.names[i].text);
    }
}

}  // namespace

POSIXSystem::~POSIXSystem() { CloseArchives(); }

// The flag has to be tested before the cast: only files made by this class's own Open are
// POSIXFile objects.
bool POSIXSystem::Close(File* file) {
    if (!file) return false;
    if (file->flags & FILE_IN_PAK) return PAKSystem::Close(file);
    auto* native = static_cast<POSIXFile*>(file);
    if (native->stream) std::fclose(native->stream);
    std::free(native->buffer);  // only once the stream that used it is closed
    delete native;
    return true;
}

// A packed file hides a disk file of the same path, since the disk is tried only when the archives
// give nothing.
File* POSIXSystem::Open(BXScheme scheme, const BXString& path, int mode) {
    if (!path.text) return nullptr;
    if (!IsUnpackedScheme(scheme)) {
        if (File* packed = PAKSystem::Open(scheme, path, mode)) return packed;
    }
    // Indexed by mode, so the order of the strings must follow the values of OPEN_APPEND,
    // OPEN_READ and OPEN_WRITE. The range check keeps other modes away from the table.
    static const char* const kModes[] = {"ab", "rb", "wb"};
    if (mode < OPEN_APPEND || mode > OPEN_WRITE) return nullptr;
    // The size comes from the open file: one lookup of the path, not a stat before the open.
    int64_t size = 0;
    FILE* stream = BXI_NativeOpenFileWithSize(path.text, kModes[mode], &size);
    if (!stream) return nullptr;
    // Opening with "wb" has emptied the file, whatever size was reported.
    if (mode == OPEN_WRITE) size = 0;
    // 2147483647 bytes is the largest size accepted. No File owns the stream yet, so it is closed
    // by hand.
    if (size > INT32_MAX) {
        std::fclose(stream);
        return nullptr;
    }
    auto* file = new POSIXFile(stream);
    // A buffer of our own spares the C library its own look at the file on the first read.
    file->buffer = static_cast<char*>(std::malloc(POSIXFile::kBufferBytes));
    // setvbuf is only allowed before the first read or write on the stream. If malloc failed, the
    // stream keeps its default buffer and Close frees a null pointer, which does nothing.
    if (file->buffer) std::setvbuf(stream, file->buffer, _IOFBF, POSIXFile::kBufferBytes);
    file->size = static_cast<int32_t>(size);
    file->flags = 0;
    file->scheme = scheme;
    file->writable = mode != OPEN_READ;
    return file;
}

bool POSIXSystem::FileExists(BXScheme scheme, const BXString& path) {
    if (!path.text) return false;
    if (!IsUnpackedScheme(scheme) && PAKSystem::FileExists(scheme, path)) return true;
    return IsRegularFile(path.text);
}

// Lists archive contents only; names on the disk are added by the override in WindowsPOSIXSystem.
void POSIXSystem::FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                            const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) {
    if (IsUnpackedScheme(scheme)) return;
    PAKSystem::FindFiles(scheme, virtual_folder, native_folder, wildcards, recursive, results);
}

bool POSIXSystem::GetFileInfo(BXScheme, const BXString& path, BX_FileInfo* info) {
    BXNativeFileStatus status;
    if (!path.text || !info || !BXI_NativeStat(path.text, &status)) return false;
    // The low 32 bits: the record's times are 32-bit.
    info->creation_time = static_cast<int32_t>(static_cast<uint32_t>(status.change_time));
    // Going through uint32_t keeps the bit pattern, so 2147483648 comes out as -2147483648.
    info->modification_time = static_cast<int32_t>(static_cast<uint32_t>(status.modification_time));
    info->access_time = static_cast<int32_t>(static_cast<uint32_t>(status.access_time));
    return true;
}

// Builds the folder downwards from the scheme's root, one component at a time: with root
// "/data/docs", the path "/data/docs/a/b" makes "/data/docs/a" and then "/data/docs/a/b". A
// failure stops the loop and leaves the levels already made.
bool WindowsPOSIXSystem::CreateDirectory(BXScheme scheme, const BXString& path) {
    const char* root = BXI_GetSchemeRoot(scheme);
    size_t root_length = root ? std::strlen(root) : 0;
    if (!root || !path.text || std::strncmp(path.text, root, root_length) != 0) return false;
    const char* rest = path.text + root_length;
    if (*rest == '/') ++rest;
    BXString folder(root);
    char token[kTokenBuffer];
    int count = BXI_CountTokens(rest, "/");
    for (int i = 0; i < count; ++i) {
        const char* component = BXI_GetToken(token, kTokenBuffer, rest, "/", i);
        if (!component) return false;
        folder.Append("/");
        folder.Append(component);
        if (!BXI_NativeCreateFolder(folder.text, nullptr)) return false;
    }
    return true;
}

bool WindowsPOSIXSystem::CreateRootDirectory(BXScheme scheme) {
    const char* root = BXI_GetSchemeRoot(scheme);
    // The root is null for a number outside the table and empty when it was never set; both answer
    // false.
    return root && *root && BXI_NativeCreateFolder(root, nullptr);
}

bool WindowsPOSIXSystem::DeleteDirectory(BXScheme, const BXString& path, bool) {
    return BXI_NativeRemoveFolder(path.text);
}

bool WindowsPOSIXSystem::DeleteFile(BXScheme, const BXString& path) { return BXI_NativeDeleteFile(path.text); }

// The platform's own check runs only when the lookups of the base class find nothing.
bool WindowsPOSIXSystem::FileExists(BXScheme scheme, const BXString& path) {
    if (POSIXSystem::FileExists(scheme, path)) return true;
    return BXI_NativeIsFile(path.text);
}

void WindowsPOSIXSystem::FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                                   const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) {
    if (!virtual_folder.text || !native_folder.text) return;
    if (!IsUnpackedScheme(scheme))
        PAKSystem::FindFiles(scheme, virtual_folder, native_folder, wildcards, recursive, results);
    // Made once the archive names are in results; the disk names then go through it into the same
    // array.
    BXUniquePaths unique(results);
    // The '/' is added because Walk joins names without a separator.
    Walk(virtual_folder, native_folder + "/", wildcards, recursive, unique, 0);
}

}  // namespace BXFileSystem
