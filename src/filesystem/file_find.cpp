// FindFiles: listing the files below a virtual folder, by scheme or through the search paths.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "filesystem/file_api.h"
#include "filesystem/file_system.h"
#include "filesystem/virtual_paths.h"
#include "filesystem/wildcards.h"

void BXI_FindFilesInScheme(BXScheme scheme, const char* virtual_folder, const char* native_folder,
                           const BXArray<BXString>& patterns, bool recursive, BXArray<BXString>& results) {
    BXFileSystem::System* system = BXI_GetSchemeSystem(scheme);
    if (!system || !virtual_folder || !native_folder) return;
    BXString virtual_text(virtual_folder);
    size_t n = std::strlen(virtual_folder);
    if (n > 0 && virtual_folder[n - 1] != '/') virtual_text.Append("/");
    BXString native_text(native_folder);
    n = std::strlen(native_folder);
    if (n > 0 && native_folder[n - 1] == '/') native_text.RemoveLast(1);
    system->FindFiles(scheme, virtual_text, native_text, patterns, recursive, results);
}

void BXI_FindFiles(const char* folder, const BXArray<BXString>& patterns, bool recursive, BXArray<BXString>& results) {
    // A folder with a scheme is searched in that one place. A scheme-less folder is looked up
    // below the search paths in their listed order, and all matches gather in the same result
    // list.
    BXScheme scheme = BXI_GetSchemeIndex(folder);
    if (scheme != SCHEME_NONE) {
        BXString native;
        ConvertPathToNativePath(native, scheme, folder);
        BXI_FindFilesInScheme(scheme, folder, native.text, patterns, recursive, results);
        return;
    }
    // res:// itself is left out: its files are reached with their scheme.
    const BXArray<BXString>& search_paths = BXI_FileSystemState().search_paths;
    for (int i = 0; i < search_paths.Count(); ++i) {
        const char* search_path = search_paths[i].text;
        if (std::strcmp(search_path, "res://") == 0) continue;
        BXScheme search_scheme = BXI_GetSchemeIndex(search_path);
        // Search paths whose scheme is not searchable or has no storage object are passed over
        // silently, so one unusable entry does not end the whole search.
        if (!BXI_IsSearchableScheme(search_scheme) || !BXI_GetSchemeSystem(search_scheme)) continue;
        BXString native;
        ConvertPathToNativePath(native, search_scheme, search_path);
        // The folder is joined without adding a separator, so the converted search path has to end
        // with one already.
        native.Append(folder);
        BXI_FindFilesInScheme(search_scheme, folder, native.text, patterns, recursive, results);
    }
}

BX_StringList* BX_CALL BX_FileSystem_FindFiles(const char* folder, const char* wildcards, bool recursive) {
    BXArray<BXString> results;
    if (!folder) return BXI_CreateStringList(results);
    // An empty folder skips the path check because it is a legal request: it has no scheme and so
    // lists what lies below the search paths.
    if (*folder && !BXI_IsPathValid(folder, false, true)) {
        BXI_Popup(BX_LOG_WARNING, "File System %s: path '%s' is invalid, see IsPathValid() for more info.", "FindFiles",
                  folder);
        return BXI_CreateStringList(results);
    }
    if (!wildcards) return BXI_CreateStringList(results);
    BXScheme scheme = BXI_GetSchemeIndex(folder);
    if (scheme != SCHEME_NONE && !BXI_IsSearchableScheme(scheme)) {
        BXI_Popup(BX_LOG_WARNING, "File System FindFiles: path prefix is invalid in path '%s', see FindFiles() for more info.",
                  folder);
        return BXI_CreateStringList(results);
    }
    BXArray<BXString> patterns;
    if (!BXI_ParseWildcardList(wildcards, patterns)) {
        BXI_Popup(BX_LOG_WARNING, "File System FindFiles: wildcards (%s) are invalid, see FindFiles() for more info.",
                  wildcards);
        return BXI_CreateStringList(results);
    }
    BXI_FindFiles(folder, patterns, recursive, results);
    return BXI_CreateStringList(results);
}

// A null result means only that the record itself could not be allocated. No items, or a failed
// item array, gives a list with count 0 and null items, which BXI_DestroyStringList accepts.
BX_StringList* BXI_CreateStringList(const BXArray<BXString>& items) {
    auto* list = static_cast<BX_StringList*>(std::calloc(1, sizeof(BX_StringList)));
    if (!list || items.Count() == 0) return list;
    list->items = static_cast<char**>(std::calloc(static_cast<size_t>(items.Count()), sizeof(char*)));
    if (!list->items) return list;
    for (int i = 0; i < items.Count(); ++i) list->items[i] = BXI_DuplicateString(items[i].text);
    // The count is set after the array is filled, so the early returns above leave it at the 0
    // from calloc and nobody walks a missing array.
    list->count = items.Count();
    return list;
}

void BXI_DestroyStringList(BX_StringList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) std::free(list->items[i]);
    std::free(list->items);
    std::free(list);
}
