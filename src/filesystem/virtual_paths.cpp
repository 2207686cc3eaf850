/*
 * Checks virtual paths and turns them into native paths and back, with the roots and prefix
 * lengths that the scheme table supplies. BX_ConvertStaticPathToNativeOSPath validates first,
 * while ConvertPathToNativePath joins what it is given without a check. The way back normalizes a
 * copy of the native path and takes the first scheme whose root holds it. Results go into the
 * caller's BXString, and no state is kept between calls.
 */
#include "filesystem/virtual_paths.h"

#include <cstring>

#include "base/report.h"

namespace {

bool EndsWithSlash(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    return n > 0 && text[n - 1] == '/';
}

// The text after root in native when root is a prefix of it at a separator boundary, else null.
const char* TextBelowRoot(const char* native, const char* root) {
    // A null or empty root matches nothing, so schemes without a root drop out of the search.
    size_t n = root ? std::strlen(root) : 0;
    if (n == 0 || std::strncmp(native, root, n) != 0) return nullptr;
    const char* rest = native + n;
    // A root ending in '/' has matched its separator already. Otherwise "C:/Game" against
    // "C:/Game/a.txt" leaves "/a.txt", and the '/' is skipped to give "a.txt".
    if (root[n - 1] == '/' || *rest == '\0') return rest;
    return *rest == '/' ? rest + 1 : nullptr;
}

bool IsCacheNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

bool BXI_IsPathCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminator of its list, so '\0' must be ruled out first.
    return c != '\0' && std::strchr(" ()-./@_", c) != nullptr;
}

bool BXI_IsPathValid(const char* path, bool require_scheme, bool allow_empty) {
    if (!path) return false;
    BXScheme scheme = BXI_GetSchemeIndex(path);
    if (scheme == SCHEME_UNKNOWN) return false;
    if (require_scheme && scheme == SCHEME_NONE) return false;
    // The limit counts the scheme prefix too.
    if (std::strlen(path) > BX_MAX_VIRTUAL_PATH) return false;
    const char* rest = scheme == SCHEME_NONE ? path : path + BXI_GetSchemeLength(path);
    if (rest[0] == '/') return false;
    if (rest[0] == '\0') return allow_empty && scheme != SCHEME_NONE;
    if (std::strstr(rest, "..") || std::strstr(rest, "//")) return false;
    for (const char* c = rest; *c; ++c)
        if (!BXI_IsPathCharacter(*c)) return false;
    return true;
}

void BXI_NormalizePath(char* path) {
    if (!path) return;
    for (char* c = path; *c; ++c)
        if (*c == '\\') *c = '/';
    char* search = path;
    // "C:/a/b/../c" is cut from the '/' before "b" and becomes "C:/a/c". The search goes on at the
    // joint, so a second "/.." right behind the first then removes "a".
    while (char* found = std::strstr(search, "/..")) {
        char* cut = found;
        while (cut > path && cut[-1] != '/') --cut;
        cut = cut > path ? cut - 1 : path;
        std::memmove(cut, found + 3, std::strlen(found + 3) + 1);
        search = cut;
    }
}

namespace {

// http:// paths become cache files whose native names can outgrow what Windows takes.
void WarnIfCachePathTooLong(const char* caller, BXScheme scheme, const BXString& native, const char* path) {
    if (scheme == SCHEME_HTTP && BXI_GetStringLength(native.text) > BX_MAX_NATIVE_PATH)
        BXI_Popup(BX_LOG_WARNING, "%s: local native path '%s' of path '%s' is too long (max %i characters).", caller,
                  native.text, path, BX_MAX_NATIVE_PATH);
}

}  // namespace

void ConvertPathToNativePath(BXString& out, BXScheme scheme, const char* path) {
    const char* root = BXI_GetSchemeRoot(scheme);
    if (!root) root = "";
    const char* marker = path ? std::strstr(path, "://") : nullptr;
    const char* rest = marker ? marker + 3 : (path ? path : "");
    out.Set(root);
    if (root[0] && !EndsWithSlash(root)) out.Append("/");
    out.Append(rest);
    WarnIfCachePathTooLong("File System ConvertPathToNativePath", scheme, out, path);
}

void BX_ConvertStaticPathToNativeOSPath(BXString& out, const char* path) {
    out.Set("");
    if (!BXI_IsPathValid(path, true, true)) return;
    BXScheme scheme = BXI_GetSchemeIndex(path);
    const char* root = BXI_GetSchemeRoot(scheme);
    // Without a root the result would begin with '/' and name something at the top of the file
    // system.
    if (!root || !root[0]) return;
    // The rest starts at the last '/' of "://", so one '/' joins root and rest.
    out.Set(root);
    out.Append(path + BXI_GetSchemeLength(path) - 1);
    WarnIfCachePathTooLong("BX_ConvertStaticPathToNativeOSPath", scheme, out, path);
}

void BX_ConvertNativeOSPathToStaticPath(BXString& out, const char* native_path) {
    out.Set("");
    if (!native_path) return;
    BXString text(native_path);
    BXI_NormalizePath(text.text);
    for (int scheme = 0; scheme < BX_SCHEME_COUNT; ++scheme) {
        // The project root usually equals the res root; res names those files.
        if (scheme == SCHEME_PROJECT) continue;
        if (const char* rest = TextBelowRoot(text.text, BXI_GetSchemeRoot(scheme))) {
            out.Format("%s://%s", BXI_GetSchemeName(scheme), rest);
            return;
        }
    }
    // The project root is tried last and only in developer mode, so it names just those files that
    // no other root holds.
    if (BXI_IsDeveloperMode()) {
        BXString project(BXI_GetSchemeRoot(SCHEME_PROJECT));
        BXI_NormalizePath(project.text);
        if (const char* rest = TextBelowRoot(text.text, project.text)) out.Format("project://%s", rest);
    }
}

void BXI_GetHTTPCachePath(BXString& out, const char* url, bool native) {
    BXString name(url ? url : "");
    // '/' is replaced as well, so the name is a single component without folders: "a/b?c=1"
    // becomes "a_b_c_1".
    for (char* c = name.text; *c; ++c)
        if (!IsCacheNameCharacter(*c)) *c = '_';
    if (!native) {
        out.Format("cache://%s", name.text);
        return;
    }
    const char* root = BXI_GetSchemeRoot(SCHEME_CACHE);
    if (!root || !root[0]) {
        out.Set("");
        return;
    }
    out.Format("%s/%s", root, name.text);
}
