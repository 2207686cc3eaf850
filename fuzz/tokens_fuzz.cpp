// Token splitting, counting and the whole-word test on arbitrary text, against plain
// reference implementations.
// Input: one byte n, then a separator of 1 + n % 4 bytes, then the text. The separator is
// also the name looked up with BXI_IsWordInList.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/util/strings.h"
#include "fuzz_support.h"

namespace {

// Texts stop at the first NUL byte, as C strings do.
std::string CString(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    return text.substr(0, text.find('\0'));
}

bool IsBoundary(char c) { return c == ' ' || c == ',' || c == ';'; }

bool WordInListReference(const std::string& list, const std::string& name) {
    if (name.empty()) return false;
    for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || IsBoundary(list[at - 1])) && (end == list.size() || IsBoundary(list[end]))) return true;
    }
    return false;
}

// Empty tokens between separators count; a separator that ends the text opens no token.
std::vector<std::string> SplitReference(const std::string& text, const std::string& separator) {
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        const size_t next = text.find(separator, start);
        tokens.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos) break;
        start = next + separator.size();
        if (start == text.size()) break;
    }
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t separator_size = 1 + data[0] % 4;
    if (size < 1 + separator_size) return 0;
    const std::string separator = CString(data + 1, separator_size);
    const std::string text = CString(data + 1 + separator_size, size - 1 - separator_size);
    const char* t = text.c_str();
    const char* s = separator.c_str();

    FuzzCheck(BXI_IsWordInList(t, s) == WordInListReference(text, separator));

    const int count = BXI_CountTokens(t, s);
    std::vector<char> buffer(text.size() + 1);
    const int buffer_size = static_cast<int>(buffer.size());
    if (separator.empty()) {
        FuzzCheck(count == 0 && !BXI_GetToken(buffer.data(), buffer_size, t, s, 0));
        return 0;
    }
    const std::vector<std::string> tokens = SplitReference(text, separator);
    // The empty text has no tokens to count, yet token 0 is the empty token.
    FuzzCheck(count == (text.empty() ? 0 : static_cast<int>(tokens.size())));

    BXTokenList list(t, s);
    const BXString owner(t);
    FuzzCheck(list.Count() == count);
    const int last = static_cast<int>(tokens.size());
    const int indices[] = {0, 1, 2, last / 3, last / 2, last - 2, last - 1, last, last + 1};
    for (int i : indices) {
        if (i < 0) continue;
        const char* expected = i < last ? tokens[i].c_str() : nullptr;
        const char* token = BXI_GetToken(buffer.data(), buffer_size, t, s, i);
        FuzzCheck(expected ? token && std::strcmp(token, expected) == 0 : !token);
        const char* temp = BXI_GetTokenTemp(t, s, i);
        const char* listed = list.GetToken(i);
        const BXString owned = owner.GetToken(i, s);
        if (!expected) {
            FuzzCheck(!temp && !listed && !owned.text);
            continue;
        }
        const size_t length = std::strlen(expected);
        FuzzCheck(length < BX_TOKEN_BUFFER_SIZE ? temp && std::strcmp(temp, expected) == 0 : !temp);
        FuzzCheck(length < BX_TOKEN_BUFFER_SIZE ? listed && std::strcmp(listed, expected) == 0 : !listed);
        FuzzCheck(length < 1023 ? owned.text && std::strcmp(owned.text, expected) == 0 : !owned.text);
        // One byte short of room is no token.
        FuzzCheck(!BXI_GetToken(buffer.data(), static_cast<int>(length), t, s, i));
    }
    return 0;
}
