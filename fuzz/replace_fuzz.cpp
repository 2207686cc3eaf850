// BXI_ReplaceString and BXString::Replace against a plain reference on arbitrary text.
// Input: two bytes of output size (1 to 1024), one byte n with a searched text of
// 1 + n % 8 bytes, one byte m with a replacement of m % 16 bytes, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/util/strings.h"
#include "fuzz_support.h"

namespace {

std::string CString(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    return text.substr(0, text.find('\0'));
}

// Left to right, without overlap, never searching a replacement again, stopping at the
// first replacement whose result would not fit `capacity` bytes with its NUL.
std::string ReplaceReference(std::string text, const std::string& searched, const std::string& replacement,
                             size_t capacity) {
    for (size_t at = text.find(searched); at != std::string::npos; at = text.find(searched, at)) {
        if (text.size() - searched.size() + replacement.size() + 1 > capacity) break;
        text.replace(at, searched.size(), replacement);
        at += replacement.size();
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int out_size = 1 + (data[0] | data[1] << 8) % 1024;
    size_t at = 2;
    const size_t searched_size = 1 + data[at++] % 8;
    if (size < at + searched_size + 1) return 0;
    const std::string searched = CString(data + at, searched_size);
    at += searched_size;
    const size_t replacement_size = data[at++] % 16;
    if (size < at + replacement_size) return 0;
    const std::string replacement = CString(data + at, replacement_size);
    at += replacement_size;
    const std::string text = CString(data + at, size - at);

    std::vector<char> out(out_size, '#');
    out.back() = '\0';
    char* result = BXI_ReplaceString(text.c_str(), searched.c_str(), replacement.c_str(), out.data(), out_size);
    FuzzCheck(result == out.data());
    if (text.size() + 1 > static_cast<size_t>(out_size)) {
        FuzzCheck(std::string(out.data()) == std::string(out_size - 1, '#'));
    } else if (searched.empty()) {
        FuzzCheck(text == out.data());
    } else {
        FuzzCheck(ReplaceReference(text, searched, replacement, out_size) == out.data());
    }

    BXString owned(text.c_str());
    owned.Replace(searched.c_str(), replacement.c_str());
    if (searched.empty() || text.empty()) {
        FuzzCheck(text == owned.text);
    } else {
        FuzzCheck(ReplaceReference(text, searched, replacement, SIZE_MAX) == owned.text);
    }
    return 0;
}
