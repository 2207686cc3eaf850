/*
 * Keeps the list of search paths in priority order and uses it to find files by bare name. Entries
 * are stored with a closing '/', so they can be compared as text and joined to a name by plain
 * concatenation. BXI_FindInSearchPaths asks each scheme's storage for a native path, while
 * BXI_ResolveFilePath proves a virtual path by opening it through the file API and returns it in a
 * slot of the shared ring. Both take the first entry that works.
 */
#include "filesystem/search_paths.h"

#include <cstring>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/file_system.h"
#include "filesystem/virtual_paths.h"

namespace {

constexpr int kManySearchPaths = 128;

BXString WithTrailingSlash(const char* path) {
    BXString text(path);
    size_t n = std::strlen(path);
    // The test for n == 0 keeps path[n - 1] from reading before an empty text.
    if (n == 0 || path[n - 1] != '/') text.Append("/");
    return text;
}

// Expects a path that has been through WithTrailingSlash; without the '/' it would not match its
// own entry.
int FindSearchPath(const BXString& path) {
    BXArray<BXString>& list = BXI_FileSystemState().search_paths;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].Equals(path)) return i;
    return -1;
}

// "res://packages/hd/" -> "res://manifest-packages-hd.xml".
void RegisterImageManifest(const BXString& path) {
    int scheme_length = BXI_GetSchemeLength(path.text);
    BXString rest(path.text + scheme_length);
    // Drops the closing '/', which would otherwise turn into a '-' before ".xml".
    rest.RemoveLast(1);
    BXI_ReplaceChar(rest.text, '/', '-');
    BXString manifest = BXString::FromFormat("%.*smanifest-%s.xml", scheme_length, path.text, rest.text);
    BXI_FileSystemState().add_image_manifest(manifest.text);
}

class CoreLock {
public:
    // Locks for the length of a scope, so each early return of the holder unlocks too. Copying is
    // ruled out because a copy would unlock a second time.
    explicit CoreLock(int index) : index_(index) { BXI_LockCoreMutex(index_); }
    ~CoreLock() { BXI_UnlockCoreMutex(index_); }
    CoreLock(const CoreLock&) = delete;
    CoreLock& operator=(const CoreLock&) = delete;

private:
    int index_;
};

// The attempt has the side effects of its mode: "wb" creates or empties the file, and "ab" creates
// a missing one.
bool OpensWith(const char* path, const char* mode) {
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, mode);
    if (!handle) return false;
    BX_FileSystem_CloseFile(handle);
    return true;
}

}  // namespace

void BX_CALL BX_FileSystem_AddSearchPath(const char* path, bool first) {
    if (!BXI_IsPathValid(path, true, true)) {
        BXI_Popup(BX_LOG_WARNING, "File System %s: path '%s' is invalid, see IsPathValid() for more info.",
                  "AddSearchPath", path ? path : "(null)");
        return;
    }
    BXScheme scheme = BXI_GetSchemeIndex(path);
    if (scheme != SCHEME_DOCS && scheme != SCHEME_RES && scheme != SCHEME_UGC) {
        BXI_Popup(BX_LOG_WARNING,
                  "File System AddSearchPath: path prefix is invalid in path '%s', see AddSearchPath() for more info.",
                  path);
        return;
    }
    BXArray<BXString>& list = BXI_FileSystemState().search_paths;
    BXString entry = WithTrailingSlash(path);
    int existing = FindSearchPath(entry);
    // Adding a known path again moves it: with the list A, B, adding B as first gives B, A and no
    // duplicate.
    if (existing >= 0) list.RemoveAt(existing);
    BXI_PrintDebug("Adding search path '%s'...", entry.text);
    // Only a warning, from the 129th path on; the path is still added.
    if (list.Count() >= kManySearchPaths)
        BXI_Popup(BX_LOG_WARNING, "File System AddSearchPath: %i search paths exist.", list.Count());
    if (first) {
        list.InsertAt(0, entry);
    } else {
        list.Push(entry);
    }
    for (int i = 0; i < list.Count(); ++i) BXI_PrintDebug("Search path priority #%i: '%s'.", i + 1, list[i].text);
    size_t n = std::strlen(entry.text);
    if (n < 3 || std::strcmp(entry.text + n - 3, "://") != 0) RegisterImageManifest(entry);
}

// Takes the path with or without its closing '/'. The image manifest registered when it was added
// is not withdrawn.
void BX_CALL BX_FileSystem_RemoveSearchPath(const char* path) {
    if (!path) return;
    BXString entry = WithTrailingSlash(path);
    int index = FindSearchPath(entry);
    if (index < 0) {
        BXI_Popup(BX_LOG_WARNING, "File System RemoveSearchPath: path '%s' was not found in added search paths.",
                  entry.text);
        return;
    }
    BXI_FileSystemState().search_paths.RemoveAt(index);
    BXI_PrintDebug("Removed search path #%i: '%s'.", index + 1, entry.text);
}

bool BX_CALL BX_FileSystem_SearchPathExists(const char* path) {
    return path && FindSearchPath(WithTrailingSlash(path)) >= 0;
}

int BX_CALL BX_FileSystem_GetNumSearchPaths() { return BXI_FileSystemState().search_paths.Count(); }

// The text belongs to the list entry, so callers should not keep the pointer across changes to the
// search paths.
const char* BX_CALL BX_FileSystem_GetSearchPath(int index) {
    BXArray<BXString>& list = BXI_FileSystemState().search_paths;
    if (index < 0 || index >= list.Count()) return nullptr;
    return list[index].text;
}

BXString BXI_FindInSearchPaths(const char* name, BXScheme* scheme) {
    BXArray<BXString>& list = BXI_FileSystemState().search_paths;
    for (int i = 0; i < list.Count(); ++i) {
        BXScheme candidate = BXI_GetSchemeIndex(list[i].text);
        BXFileSystem::System* system = BXI_GetSchemeSystem(candidate);
        // An entry whose scheme has no storage is passed over, and the search goes on with the
        // next one.
        if (!system) continue;
        BXString native;
        ConvertPathToNativePath(native, candidate, list[i].text);
        native.Append(name);
        if (system->FileExists(candidate, native)) {
            // Written only on a hit; when nothing is found, the caller's variable keeps its value.
            if (scheme) *scheme = candidate;
            return native;
        }
    }
    return BXString();
}

bool BXI_CanCreateFile(const char* path) {
    // An existing file that cannot be read (sharing, permissions) must survive the test.
    if (BX_FileSystem_FileExists(path)) return OpensWith(path, "ab");
    // The file does not exist at this point, so "wb" has no content to destroy, and the trial file
    // is deleted again.
    if (!OpensWith(path, "wb")) return false;
    BX_FileSystem_DeleteFile(path);
    return true;
}

const char* BXI_ResolveFilePath(const char* name, bool must_exist) {
    if (!name) return nullptr;
    // Held for the whole search, because the candidates are built in the shared slot itself.
    CoreLock lock(CORE_MUTEX_GET_PATH);
    BXFileSystemState& state = BXI_FileSystemState();
    // Each call with a name uses up a slot, even when it fails. A returned pointer therefore keeps
    // its text for the next 31 such calls, and the 32nd overwrites it.
    state.resolved_index = (state.resolved_index + 1) % BX_RESOLVED_PATH_COUNT;
    char* slot = state.resolved_paths[state.resolved_index];
    slot[0] = '\0';
    // Names that do not fit are refused rather than cut: a cut name is a different file.
    BXScheme scheme = BXI_GetSchemeIndex(name);
    if (scheme != SCHEME_NONE && scheme != SCHEME_UNKNOWN) {
        // The slot also holds the terminating zero, so 259 characters fit and 260 are refused.
        if (std::strlen(name) >= BX_RESOLVED_PATH_SIZE) return nullptr;
        std::strcpy(slot, name);
        if (OpensWith(slot, "r")) return slot;
        if (must_exist) return nullptr;
        return BXI_CanCreateFile(slot) ? slot : nullptr;
    }
    for (int i = 0; i < state.search_paths.Count(); ++i) {
        const char* search_path = state.search_paths[i].text;
        // Only this combination is too long; a later, shorter search path may still fit.
        if (std::strlen(search_path) + std::strlen(name) >= BX_RESOLVED_PATH_SIZE) continue;
        std::strcpy(slot, search_path);
        std::strcat(slot, name);
        if (OpensWith(slot, "rb")) return slot;
        // Creation is tried before moving to the next entry, so a writable place in an earlier
        // search path wins over an existing file in a later one.
        if (!must_exist && BXI_CanCreateFile(slot)) return slot;
    }
    // Clears the last candidate, which did not work, from the ring.
    slot[0] = '\0';
    return nullptr;
}

bool BXI_CreateDirectoryTree(const char* path) {
    BXScheme scheme = BXI_GetSchemeIndex(path);
    if (scheme == SCHEME_RES && !BXI_FileSystemState().resources_writable) {
        BXI_Popup(BX_LOG_WARNING, "File System CreateDirectory: attempted to modify path '%s', which is not writable.",
                  path);
        return false;
    }
    BXFileSystem::System* system = BXI_GetSchemeSystem(scheme);
    // Also the way out for paths without a known scheme, since their numbers have no system.
    if (!system) return false;
    BXString native;
    ConvertPathToNativePath(native, scheme, path);
    size_t n = std::strlen(native.text);
    // The system is given the folder without a closing '/', whichever way the caller wrote it.
    if (n > 0 && native.text[n - 1] == '/') native.RemoveLast(1);
    return system->CreateDirectory(scheme, native);
}
