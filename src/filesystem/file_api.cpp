/*
 * Implements the file functions that the program reaches through a table of function pointers,
 * plus a few internal helpers. A call checks its path, works out the scheme, turns the path into a
 * native one and passes it to the System registered for that scheme; a scheme-less path given to
 * open, exists or info is resolved through the search paths instead. Open handles wrap a File, and
 * the read, write, seek and flush calls go straight to it. Tracked handles sit in a shared list
 * guarded by the core variable mutex, from open until close, so that files left open can be
 * reported.
 */
#include "filesystem/file_api.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "filesystem/file_system.h"
#include "filesystem/virtual_paths.h"

using BXFileSystem::File;
using BXFileSystem::System;

namespace {

// Passing null to %s is undefined behaviour, so null gets a visible text. DeleteDirectory relies
// on this, because it can report before its own null check.
const char* Shown(const char* path) { return path ? path : "(null)"; }

void ReportInvalidPath(const char* function, const char* path) {
    BXI_Popup(BX_LOG_WARNING, "File System %s: path '%s' is invalid, see IsPathValid() for more info.", function,
              Shown(path));
}

bool IsWriteGuarded(BXScheme scheme) { return scheme == SCHEME_RES && !BXI_FileSystemState().resources_writable; }

// Turns a null handle into a null File, so the calls below need one test to cover both a null
// handle and a handle without a file.
File* FileOf(BX_FileHandle* handle) { return handle ? static_cast<File*>(handle->file) : nullptr; }

// The native path of a path with a scheme, without a trailing '/'.
BXString NativeFolderPath(BXScheme scheme, const char* path) {
    BXString native;
    ConvertPathToNativePath(native, scheme, path);
    size_t n = std::strlen(native.text);
    if (n > 0 && native.text[n - 1] == '/') native.RemoveLast(1);
    return native;
}

}  // namespace

bool BXI_IsUntrackedFile(const char* path) {
    const BXFileSystemState& state = BXI_FileSystemState();
    if (!state.api_table_set || !state.core_initialized) return true;
    return path && (std::strstr(path, "braxo-") || std::strstr(path, ".log"));
}

// Opens without validating the path or tracking the handle; BX_FileSystem_OpenFile adds both. A
// scheme-less path must already be found in the search paths, whatever the mode, so opening
// "new.txt" for writing returns null if no search path holds it.
BX_FileHandle* BXI_OpenFile(const char* path, int mode) {
    BXScheme scheme = BXI_GetSchemeIndex(path);
    const bool modifies = mode != BXFileSystem::OPEN_READ;
    BXString native;
    if (scheme == SCHEME_NONE) {
        // The search also replaces scheme with the one where the file was found; the write guard
        // and the choice of system below depend on that.
        native = BXI_FindInSearchPaths(path, &scheme);
        if (!native.text) return nullptr;
    }
    // Also for a scheme-less path found under res://.
    if (modifies && IsWriteGuarded(scheme)) {
        BXI_Print(BX_LOG_WARNING, "File System OpenFile: attempted to modify path '%s', which is not writable.", path);
        return nullptr;
    }
    System* system = BXI_GetSchemeSystem(scheme);
    if (!system) return nullptr;
    // A path resolved by the search already has its native form; only a path with a scheme still
    // needs converting.
    if (!native.text) ConvertPathToNativePath(native, scheme, path);
    File* file = system->Open(scheme, native, mode);
    if (!file) return nullptr;
    auto* handle = new BX_FileHandle();
    // The handle owns a copy of the path as the caller gave it, not the native one. CloseFile
    // releases it with free.
    handle->path = BXI_DuplicateString(path);
    handle->size = file->size;
    handle->file = file;
    return handle;
}

// Only the first letter of mode counts, so "rb" opens just like "r". A null or empty mode ends in
// the default case and is refused.
BX_FileHandle* BX_CALL BX_FileSystem_OpenFile(const char* path, const char* mode) {
    if (!path) return nullptr;
    if (!BXI_IsPathValid(path, false, false)) {
        ReportInvalidPath("OpenFile", path);
        return nullptr;
    }
    int open_mode;
    switch (mode ? mode[0] : '\0') {
        case 'a': open_mode = BXFileSystem::OPEN_APPEND; break;
        case 'r': open_mode = BXFileSystem::OPEN_READ; break;
        case 'w': open_mode = BXFileSystem::OPEN_WRITE; break;
        default:
            BXI_Popup(BX_LOG_WARNING, "File System OpenFile: mode is invalid, see OpenFile() for more info.");
            return nullptr;
    }
    BX_FileHandle* handle = BXI_OpenFile(path, open_mode);
    if (!handle || BXI_IsUntrackedFile(path)) return handle;
    BXI_LockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    BXArray<BX_FileHandle*>& open_files = BXI_FileSystemState().open_files;
    open_files.Push(handle);
    // The count is taken while the lock is held, since other threads may change the list; the
    // warning then uses this copy after unlocking. It includes the new handle and does not stop
    // the open from succeeding.
    int count = open_files.Count();
    BXI_UnlockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    if (count >= BX_MANY_OPEN_FILES) {
        BXI_Popup(BX_LOG_WARNING, "File System OpenFile: %i files are open at the same time, last file opened is '%s'.",
                  count, path);
    }
    return handle;
}

// The handle leaves the list before anything is freed, so BXI_ReportOpenFiles, which takes the
// same mutex, cannot meet a handle whose path is gone. The handle must not be used after this
// call.
void BX_CALL BX_FileSystem_CloseFile(BX_FileHandle* handle) {
    File* file = FileOf(handle);
    if (!file) return;
    // A handle opened before tracking began is simply not found.
    BXI_LockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    BXI_FileSystemState().open_files.Remove(handle);
    BXI_UnlockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    // Read before the system closes the file, and range-checked because it indexes the systems
    // array.
    int scheme = file->scheme;
    System* system = scheme >= 0 && scheme < BX_SCHEME_COUNT ? BXI_FileSystemState().systems[scheme] : nullptr;
    if (system) system->Close(file);
    std::free(handle->path);
    delete handle;
}

bool BX_CALL BX_FileSystem_CreateDirectory(const char* path) {
    if (!path) return false;
    if (!BXI_IsPathValid(path, true, false)) {
        ReportInvalidPath("CreateDirectory", path);
        return false;
    }
    return BXI_CreateDirectoryTree(path);
}

// Never deletes contents: with_files is refused before the path is even looked at, and the system
// is always told false.
bool BX_CALL BX_FileSystem_DeleteDirectory(const char* path, bool with_files) {
    if (with_files) {
        BXI_Popup(BX_LOG_WARNING, "File System DeleteDirectory: deleting directory '%s' with existing files is not allowed.",
                  Shown(path));
        return false;
    }
    if (!path) return false;
    if (!BXI_IsPathValid(path, true, false)) {
        ReportInvalidPath("DeleteDirectory", path);
        return false;
    }
    BXScheme scheme = BXI_GetSchemeIndex(path);
    if (IsWriteGuarded(scheme)) {
        BXI_Popup(BX_LOG_WARNING, "File System DeleteDirectory: attempted to modify path '%s', which is not writable.",
                  path);
        return false;
    }
    System* system = BXI_GetSchemeSystem(scheme);
    if (!system) return false;
    return system->DeleteDirectory(scheme, NativeFolderPath(scheme, path), false);
}

// Does not consult the search paths, unlike OpenFile, so a scheme-less name is not matched to a
// file found there.
bool BX_CALL BX_FileSystem_DeleteFile(const char* path) {
    if (!path) return false;
    if (!BXI_IsPathValid(path, true, false)) {
        ReportInvalidPath("DeleteFile", path);
        return false;
    }
    BXScheme scheme = BXI_GetSchemeIndex(path);
    if (IsWriteGuarded(scheme)) {
        BXI_Popup(BX_LOG_WARNING, "File System DeleteFile: attempted to modify path '%s', which is not writable.", path);
        return false;
    }
    System* system = BXI_GetSchemeSystem(scheme);
    if (!system) return false;
    BXString native;
    ConvertPathToNativePath(native, scheme, path);
    return system->DeleteFile(scheme, native);
}

// A quiet test: an invalid path simply gives false, with no popup as in the other calls.
bool BX_CALL BX_FileSystem_FileExists(const char* path) {
    if (!path || !*path || !BXI_IsPathValid(path, false, false)) return false;
    BXScheme scheme = BXI_GetSchemeIndex(path);
    if (scheme == SCHEME_NONE) return BXI_FindInSearchPaths(path, nullptr).text != nullptr;
    System* system = BXI_GetSchemeSystem(scheme);
    if (!system) return false;
    BXString native;
    ConvertPathToNativePath(native, scheme, path);
    return system->FileExists(scheme, native);
}

bool BX_CALL BX_FileSystem_GetFileInfo(const char* path, BX_FileInfo* info) {
    if (!path) return false;
    if (!BXI_IsPathValid(path, false, false)) {
        ReportInvalidPath("GetFileInfo", path);
        return false;
    }
    // Tested after the path, so an invalid path is still reported when info is null.
    if (!info) return false;
    BXScheme scheme = BXI_GetSchemeIndex(path);
    if (scheme != SCHEME_NONE && !BXI_IsSearchableScheme(scheme)) {
        BXI_Popup(BX_LOG_WARNING,
                  "File System GetFileInfo: path prefix is invalid in path '%s', see GetFileInfo() for more info.", path);
        return false;
    }
    BXString native;
    if (scheme == SCHEME_NONE) {
        // As in BXI_OpenFile, the search sets scheme, and the system below is picked by it.
        native = BXI_FindInSearchPaths(path, &scheme);
        if (!native.text) return false;
    } else {
        ConvertPathToNativePath(native, scheme, path);
    }
    System* system = BXI_GetSchemeSystem(scheme);
    return system && system->GetFileInfo(scheme, native, info);
}

void BX_CALL BX_FileSystem_FlushFile(BX_FileHandle* handle) {
    if (File* file = FileOf(handle)) file->Flush();
}

// 0 is the answer for a null handle as well as for the start of the file, so it does not prove
// that the handle is usable.
int BX_CALL BX_FileSystem_GetFilePosition(BX_FileHandle* handle) {
    File* file = FileOf(handle);
    return file ? file->Tell() : 0;
}

// Null arguments and sizes of 0 or less give 0 without reaching the File.
int BX_CALL BX_FileSystem_ReadFile(void* buffer, int size, BX_FileHandle* handle) {
    File* file = FileOf(handle);
    if (!buffer || !file || size <= 0) return 0;
    return file->Read(buffer, size);
}

int BX_CALL BX_FileSystem_SeekFile(BX_FileHandle* handle, int offset, int origin) {
    File* file = FileOf(handle);
    return file ? file->Seek(offset, origin) : 0;
}

int BX_CALL BX_FileSystem_WriteFile(const void* data, int size, BX_FileHandle* handle) {
    File* file = FileOf(handle);
    if (!data || !file || size <= 0) return 0;
    return file->Write(data, size);
}

bool BX_CALL BX_FileSystem_IsPathValid(const char* path) { return BXI_IsPathValid(path, false, false); }

// Accepts only the name "save", and only if its system is mountable.
bool BX_CALL BX_FileSystem_Mount(const char* name, int mode) {
    if (!name || mode > 3 || std::strcmp(name, "save") != 0) return false;
    System* system = BXI_GetSchemeSystem(SCHEME_SAVE);
    if (!system || !system->mountable) return false;
    bool mounted = system->Mount(mode);
    BXFileSystemState& state = BXI_FileSystemState();
    // The first successful mount also creates the root directory, and the result of that becomes
    // the answer. Later mounts skip this step, even after an unmount, because the flag is never
    // cleared here.
    if (mounted && !state.save_mounted_once) {
        mounted = system->CreateRootDirectory(SCHEME_SAVE);
        state.save_mounted_once = true;
    }
    return mounted;
}

void BX_CALL BX_FileSystem_Unmount(const char* name) {
    if (!name || std::strcmp(name, "save") != 0) return;
    System* system = BXI_GetSchemeSystem(SCHEME_SAVE);
    if (system && system->mountable) system->Unmount();
}

// Holds the mutex for the whole loop, as CloseFile on another thread could otherwise remove a
// handle and free its path while it is being printed. Untracked files do not appear.
void BXI_ReportOpenFiles() {
    BXI_LockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    BXArray<BX_FileHandle*>& open_files = BXI_FileSystemState().open_files;
    BXI_PrintDebug("%d files left open..", open_files.Count());
    for (int i = 0; i < open_files.Count(); ++i) BXI_Print(BX_LOG_WARNING, "File '%s' left open.", open_files[i]->path);
    BXI_UnlockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
}

// Entries are assigned by name, so the order of the table's fields does not matter. A function
// added to the table needs a line here, or its pointer keeps whatever value the table held before.
void BXI_FillFileSystemInterface(BX_FileSystemInterface* table) {
    if (!table) return;
    table->BX_FileSystem_AddSearchPath = BX_FileSystem_AddSearchPath;
    table->BX_FileSystem_CloseFile = BX_FileSystem_CloseFile;
    table->BX_FileSystem_CreateDirectory = BX_FileSystem_CreateDirectory;
    table->BX_FileSystem_DeleteDirectory = BX_FileSystem_DeleteDirectory;
    table->BX_FileSystem_DeleteFile = BX_FileSystem_DeleteFile;
    table->BX_FileSystem_FindFiles = BX_FileSystem_FindFiles;
    table->BX_FileSystem_FileExists = BX_FileSystem_FileExists;
    table->BX_FileSystem_FlushFile = BX_FileSystem_FlushFile;
    table->BX_FileSystem_GetFileInfo = BX_FileSystem_GetFileInfo;
    table->BX_FileSystem_GetFilePosition = BX_FileSystem_GetFilePosition;
    table->BX_FileSystem_GetNumSearchPaths = BX_FileSystem_GetNumSearchPaths;
    table->BX_FileSystem_GetSearchPath = BX_FileSystem_GetSearchPath;
    table->BX_FileSystem_IsPathValid = BX_FileSystem_IsPathValid;
    table->BX_FileSystem_Mount = BX_FileSystem_Mount;
    table->BX_FileSystem_OpenFile = BX_FileSystem_OpenFile;
    table->BX_FileSystem_ReadFile = BX_FileSystem_ReadFile;
    table->BX_FileSystem_RemoveSearchPath = BX_FileSystem_RemoveSearchPath;
    table->BX_FileSystem_SearchPathExists = BX_FileSystem_SearchPathExists;
    table->BX_FileSystem_SeekFile = BX_FileSystem_SeekFile;
    table->BX_FileSystem_Unmount = BX_FileSystem_Unmount;
    table->BX_FileSystem_WriteFile = BX_FileSystem_WriteFile;
}
