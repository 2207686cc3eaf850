// Shell folders from the XDG variables or HOME, and the executable from /proc.
#include "platform/shell_folders.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Creates the folder and its missing parents, as CSIDL_FLAG_CREATE does.
bool EnsureFolder(const std::string& path) {
    // The search starts at 1 to skip the root's slash. "/home/u/Documents" gives "/home",
    // "/home/u" and, once find answers npos, the whole path, after which the loop ends.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        struct stat info;
        if (stat(part.c_str(), &info) != 0 && mkdir(part.c_str(), 0777) != 0) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

bool BXI_NativeGetShellFolder(int csidl, BXString& out) {
    out.Set("");
    const char* home = std::getenv("HOME");
    std::string path;
    if (csidl == BX_SHELL_FOLDER_DOCUMENTS) {
        const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
        // Only an absolute value counts; a relative one falls through to HOME. With neither
        // usable, or with another csidl, path stays empty and the call fails below.
        if (documents && *documents == '/') path = documents;
        else if (home && *home == '/') path = std::string(home) + "/Documents";
    } else if (csidl == BX_SHELL_FOLDER_APPDATA) {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && *data == '/') path = data;
        else if (home && *home == '/') path = std::string(home) + "/.local/share";
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || !EnsureFolder(path)) return false;
    out.Set(path.c_str());
    return true;
}

bool BXI_NativeGetExecutablePath(BXString& out) {
    char path[PATH_MAX + 1];
    // readlink writes no terminator. The limit is one less than the array's size, so path[length]
    // stays inside it even for a result of PATH_MAX bytes.
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0) {
        out.Set("");
        return false;
    }
    path[length] = '\0';
    out.Set(path);
    return true;
}
