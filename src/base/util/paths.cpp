#include "base/util/paths.h"

#include <cstdlib>
#include <cstring>

namespace {

// A string owning a malloc'd copy of count bytes of text; the null string when out of memory.
BXString MakeString(const char* text, size_t count) {
    BXString result;
    char* copy = static_cast<char*>(std::malloc(count + 1));
    if (!copy) return result;
    std::memcpy(copy, text, count);
    copy[count] = '\0';
    result.text = copy;
    return result;
}

bool IsParentReference(const char* component, size_t length) {
    return length == 2 && component[0] == '.' && component[1] == '.';
}

bool IsName(const char* component, size_t length) {
    if (length == 0 || IsParentReference(component, length)) return false;
    return !(length == 1 && component[0] == '.');
}

}  // namespace

const char* BXI_GetFileExtension(const char* path) {
    if (!path || !*path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* component = slash ? slash + 1 : path;
    const char* dot = std::strrchr(component, '.');
    return dot ? dot + 1 : nullptr;
}

BXString BXI_GetDirectoryPart(const char* path) {
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash) return BXString("");
    return MakeString(path, size_t(slash - path));
}

BXString BXI_CollapseParentDirs(const char* path) {
    if (!path) return BXString();
    size_t path_length = std::strlen(path);
    char* out = static_cast<char*>(std::malloc(path_length + 1));
    if (!out) return BXString();

    // out holds the kept components, each followed by the '/' that followed it in the path; the
    // last kept component is the one a parent reference may cancel.
    size_t out_length = 0;
    const char* component = path;
    for (;;) {
        const char* end = std::strchr(component, '/');
        size_t length = end ? size_t(end - component) : std::strlen(component);
        if (end && IsParentReference(component, length) && out_length > 0) {
            size_t top_end = out_length - 1;  // the '/' after the last kept component
            size_t top_start = top_end;
            while (top_start > 0 && out[top_start - 1] != '/') --top_start;
            if (IsName(out + top_start, top_end - top_start)) {
                out_length = top_start;
                component = end + 1;
                continue;
            }
        }
        std::memcpy(out + out_length, component, length);
        out_length += length;
        if (!end) break;
        out[out_length++] = '/';
        component = end + 1;
    }
    out[out_length] = '\0';
    BXString result;
    result.text = out;
    return result;
}
