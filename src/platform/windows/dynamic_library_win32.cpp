// Shared libraries through LoadLibraryExA with a restricted search: the library's own folder
// for its dependencies, then the system folders. The path must be fully qualified (a drive
// and a root, or a UNC path), which is what LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR requires.
#include "platform/dynamic_library.h"

#include <windows.h>

namespace {

bool IsFullPath(const char* path) {
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool unc = (path[0] == '\\' && path[1] == '\\');
    return drive || unc;
}

}  // namespace

BXDynamicLibrary* BXI_LoadDynamicLibrary(const char* full_path) {
    if (!full_path || !IsFullPath(full_path)) return nullptr;
    HMODULE module =
        LoadLibraryExA(full_path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    return reinterpret_cast<BXDynamicLibrary*>(module);
}

void* BXI_GetDynamicLibrarySymbol(BXDynamicLibrary* library, const char* name) {
    if (!library || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void BXI_FreeDynamicLibrary(BXDynamicLibrary* library) {
    if (library) FreeLibrary(reinterpret_cast<HMODULE>(library));
}

bool BXI_RestrictLibrarySearch() { return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != 0; }
