// Where the user's folders and the running program are: the seam over SHGetFolderPathA and
// GetModuleFileNameA. The POSIX form (native test build) takes the folders from the XDG
// variables or HOME.
//
// Rules: results are native paths as the system gives them (backslashes on Windows); the
// caller normalises them. A shell folder that is missing is created.
#pragma once

#include "base/util/strings.h"

// The shell folder numbers (CSIDL) the engine asks for.
constexpr int BX_SHELL_FOLDER_DOCUMENTS = 0x0005;  // CSIDL_PERSONAL
constexpr int BX_SHELL_FOLDER_APPDATA = 0x001a;    // CSIDL_APPDATA

// The current path of a shell folder; false, with out empty, when it cannot be had.
bool BXI_NativeGetShellFolder(int csidl, BXString& out);
// The full path of the running executable; false, with out empty, when it cannot be had.
bool BXI_NativeGetExecutablePath(BXString& out);
