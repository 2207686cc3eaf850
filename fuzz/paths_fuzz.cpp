// Path helpers on arbitrary text: results stay inside or shorter than the path, and collapsing
// is stable (a collapsed path collapses to itself).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/util/paths.h"

namespace {

// Returns false when a helper broke its contract on text.
bool Check(const char* text) {
    size_t length = std::strlen(text);

    const char* extension = BXI_GetFileExtension(text);
    if (extension && (extension <= text || extension > text + length || extension[-1] != '.' ||
                      std::strchr(extension, '/')))
        return false;

    BXString directory = BXI_GetDirectoryPart(text);
    if (!directory.text) return false;
    size_t directory_length = std::strlen(directory.text);
    if (directory_length && (directory_length >= length || text[directory_length] != '/' ||
                             std::strncmp(directory.text, text, directory_length) != 0))
        return false;

    BXString collapsed = BXI_CollapseParentDirs(text);
    if (!collapsed.text || std::strlen(collapsed.text) > length) return false;
    BXString again = BXI_CollapseParentDirs(collapsed.text);
    return again.text && std::strcmp(again.text, collapsed.text) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the NUL is caught; engine callers see the text up
    // to its first NUL.
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';
    bool ok = Check(text);
    std::free(text);
    if (!ok) std::abort();
    return 0;
}
