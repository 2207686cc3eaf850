// Shell folders and the executable's path through shell32 and kernel32.
#include "platform/shell_folders.h"

#include <shlobj.h>
#include <windows.h>

bool BXI_NativeGetShellFolder(int csidl, BXString& out) {
    char path[MAX_PATH] = {};
    // The create flag makes a missing folder on the way, so asking for the path can change the
    // disk.
    if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path))) {
        out.Set("");
        return false;
    }
    out.Set(path);
    return true;
}

bool BXI_NativeGetExecutablePath(BXString& out) {
    char path[261] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A path that does not fit is cut and reported with the buffer's full size, so that length
    // counts as failure.
    if (length == 0 || length >= sizeof(path)) {
        out.Set("");
        return false;
    }
    out.Set(path);
    return true;
}
