// Shared libraries loaded at run time: the seam over LoadLibraryExA, GetProcAddress and
// FreeLibrary (dlopen, dlsym and dlclose natively).
//
// Rules:
// - Libraries are loaded by full path only. On Windows the library's own dependencies are
//   looked for in its folder and the system folders, never in the current folder or PATH.
// - Nothing here logs; callers report with their own messages.
#pragma once

struct BXDynamicLibrary;

// Null when the path is null, not a full path, or the library cannot be loaded.
BXDynamicLibrary* BXI_LoadDynamicLibrary(const char* full_path);
// Null when the library or the name is null, or the library has no such export.
void* BXI_GetDynamicLibrarySymbol(BXDynamicLibrary* library, const char* name);
// Null is ignored.
void BXI_FreeDynamicLibrary(BXDynamicLibrary* library);

// Restricts the process's default library search to the executable's folder and the system
// folders, so that later loads by bare name skip the current folder (for the entry point,
// before any other library is loaded). True when the system applied it; nothing to do natively.
bool BXI_RestrictLibrarySearch();
