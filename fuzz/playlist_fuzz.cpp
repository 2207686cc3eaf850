// The play-list reader on arbitrary text: every path it hands on is a whole, non-empty line of
// at most 511 characters that does not begin with a blank or a tab.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "windows_backends/sound/velm_sample.h"

namespace {
void CheckLine(void* context, const char* path) {
    size_t n = std::strlen(path);
    FuzzCheck(n > 0 && n <= 511);
    FuzzCheck(path[0] != ' ' && path[0] != '\t');
    FuzzCheck(!std::strchr(path, '\n') && !std::strchr(path, '\r'));
    ++*static_cast<int*>(context);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    char* text = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(text, data, size);
    int lines = 0;
    VELM_ParsePlayList(text, static_cast<int>(size), CheckLine, &lines);
    FuzzCheck(static_cast<size_t>(lines) <= size / 2 + 1);
    std::free(text);
    return 0;
}
