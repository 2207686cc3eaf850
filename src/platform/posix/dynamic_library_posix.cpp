// Shared libraries through dlopen. Symbols stay local to the library (RTLD_LOCAL), so two
// program libraries with the same export names do not clash.
#include "platform/dynamic_library.h"

#include <dlfcn.h>

BXDynamicLibrary* BXI_LoadDynamicLibrary(const char* full_path) {
    if (!full_path || full_path[0] != '/') return nullptr;
    return static_cast<BXDynamicLibrary*>(dlopen(full_path, RTLD_NOW | RTLD_LOCAL));
}

void* BXI_GetDynamicLibrarySymbol(BXDynamicLibrary* library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void BXI_FreeDynamicLibrary(BXDynamicLibrary* library) {
    if (library) dlclose(library);
}

bool BXI_RestrictLibrarySearch() { return true; }
