// Strings: BXString, the BXI_ helpers on C strings, and BXTokenList.
//
// Rules:
// - BXString owns one malloc'd copy of its text; every change builds the new text first and
//   frees the old one afterwards, so a string may be set or appended from its own text.
// - A failed malloc leaves the null string (Append keeps the old text); nothing throws.
// - Formatting uses C99 vsnprintf into a BX_FORMAT_BUFFER_SIZE buffer and falls back to a
//   new[] array for longer texts, so texts are never cut.
// - Token functions: empty tokens between adjacent separators count, a separator that ends
//   the text opens no token. A null or empty separator means no tokens at all (an empty one
//   would otherwise never advance).
#include "base/util/strings.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Size of the buffer behind BXString::GetToken.
constexpr int kStringTokenBufferSize = 1023;

char* CopyBytes(const char* source, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, source, length);
    copy[length] = '\0';
    return copy;
}

// Formats into buffer (BX_FORMAT_BUFFER_SIZE bytes) or a new[] array for longer texts.
// On a formatting error, or when the long text cannot be allocated, buffer holds the empty
// text and the result is null.
char* FormatText(char* buffer, const char* format, va_list args) {
    buffer[0] = '\0';
    if (!format) return nullptr;
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(buffer, BX_FORMAT_BUFFER_SIZE, format, args);
    if (needed < BX_FORMAT_BUFFER_SIZE) {
        va_end(again);
        if (needed >= 0) return buffer;
        buffer[0] = '\0';
        return nullptr;
    }
    const size_t size = static_cast<size_t>(needed) + 1;
    char* heap = new (std::nothrow) char[size];
    const int written = heap ? std::vsnprintf(heap, size, format, again) : -1;
    va_end(again);
    buffer[0] = '\0';
    if (written < 0) {
        delete[] heap;
        return nullptr;
    }
    return heap;
}

// The position of token `index` and its length, following the rules in BXI_GetToken.
const char* FindToken(const char* text, const char* separator, int index, size_t* length) {
    if (!text || !separator || !*separator) return nullptr;
    const size_t separator_length = std::strlen(separator);
    const char* start = text;
    const char* next = std::strstr(start, separator);
    for (int i = 0; i < index; ++i) {
        if (!next) return nullptr;
        start = next + separator_length;
        if (!*start) return nullptr;
        next = std::strstr(start, separator);
    }
    *length = next ? static_cast<size_t>(next - start) : std::strlen(start);
    return start;
}

bool IsWordBoundary(char c) { return c == ' ' || c == ',' || c == ';'; }

}  // namespace

int BXI_GetStringLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

char* BXI_DuplicateString(const char* text) {
    if (!text) text = "";
    return CopyBytes(text, std::strlen(text));
}

bool BXI_IsSameString(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

char* BXI_CopyString(char* destination, const char* source) {
    if (!destination) return nullptr;
    if (!source) source = "";
    std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

char* BXI_FindSubstring(const char* text, const char* searched) {
    if (!text || !searched) return nullptr;
    return const_cast<char*>(std::strstr(text, searched));
}

char* BXI_FormatTextV(char* buffer, const char* format, va_list args) {
    char* text = FormatText(buffer, format, args);
    return text ? text : buffer;
}

float BXI_ParseFloat(const char* text, float default_value) {
    if (!text) return default_value;
    return static_cast<float>(std::atof(text));
}

char* BXI_GetToken(char* buffer, int buffer_size, const char* text, const char* separator, int index) {
    size_t length = 0;
    const char* token = FindToken(text, separator, index, &length);
    if (!token || buffer_size < 1 || static_cast<size_t>(buffer_size) < length + 1) return nullptr;
    std::memcpy(buffer, token, length);
    buffer[length] = '\0';
    return buffer;
}

char* BXI_GetTokenTemp(const char* text, const char* separator, int index) {
    // One ring per thread: results handed to one thread are never overwritten by another.
    thread_local char ring[BX_TOKEN_RING_SIZE][BX_TOKEN_BUFFER_SIZE];
    thread_local int next_buffer = 0;
    next_buffer = (next_buffer + 1) % BX_TOKEN_RING_SIZE;
    return BXI_GetToken(ring[next_buffer], BX_TOKEN_BUFFER_SIZE, text, separator, index);
}

int BXI_CountTokens(const char* text, const char* separator) {
    if (!text || !separator || !*separator || !*text) return 0;
    const size_t separator_length = std::strlen(separator);
    int count = 1;
    for (const char* next = std::strstr(text, separator); next; next = std::strstr(next, separator)) {
        next += separator_length;
        if (!*next) break;
        ++count;
    }
    return count;
}

bool BXI_IsWordInList(const char* list, const char* name) {
    if (!list || !name || !*name) return false;
    const size_t name_length = std::strlen(name);
    for (const char* found = std::strstr(list, name); found; found = std::strstr(found + 1, name)) {
        const bool starts = found == list || IsWordBoundary(found[-1]);
        const char after = found[name_length];
        if (starts && (after == '\0' || IsWordBoundary(after))) return true;
    }
    return false;
}

char* BXI_ReplaceString(const char* text, const char* searched, const char* replacement, char* out, int out_size) {
    if (!text || !out || out_size < 1) return nullptr;
    size_t length = std::strlen(text);
    const size_t capacity = static_cast<size_t>(out_size);
    if (length + 1 > capacity) return out;
    std::memmove(out, text, length + 1);
    // An empty searched text would match forever; without a searched text or a replacement
    // there is nothing to replace.
    if (!searched || !*searched || !replacement) return out;

    const size_t searched_length = std::strlen(searched);
    const size_t replacement_length = std::strlen(replacement);
    char* position = out;
    while (char* found = std::strstr(position, searched)) {
        const size_t new_length = length - searched_length + replacement_length;
        if (new_length + 1 > capacity) break;
        const size_t tail = length - static_cast<size_t>(found - out) - searched_length + 1;
        std::memmove(found + replacement_length, found + searched_length, tail);
        std::memcpy(found, replacement, replacement_length);
        length = new_length;
        position = found + replacement_length;
    }
    return out;
}

void BXI_ReplaceChar(char* text, char from, char to) {
    if (!text) return;
    for (; *text; ++text)
        if (*text == from) *text = to;
}

BXString::BXString(const char* source) : text(source ? CopyBytes(source, std::strlen(source)) : nullptr) {}

BXString::BXString(const BXString& other) : BXString(other.text) {}

BXString::~BXString() { std::free(text); }

BXString& BXString::operator=(const BXString& other) {
    Set(other.text);
    return *this;
}

void BXString::Set(const char* source) {
    char* copy = source ? CopyBytes(source, std::strlen(source)) : nullptr;
    std::free(text);
    text = copy;
}

void BXString::Append(const char* source) {
    if (!source) return;
    if (!text) {
        text = CopyBytes(source, std::strlen(source));
        return;
    }
    const size_t old_length = std::strlen(text);
    const size_t added_length = std::strlen(source);
    char* joined = static_cast<char*>(std::malloc(old_length + added_length + 1));
    if (!joined) return;
    std::memcpy(joined, text, old_length);
    std::memcpy(joined + old_length, source, added_length + 1);
    std::free(text);
    text = joined;
}

void BXString::AppendFormat(const char* format, ...) {
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* formatted = FormatText(buffer, format, args);
    va_end(args);
    if (!formatted) return;
    Append(formatted);
    if (formatted != buffer) delete[] formatted;
}

void BXString::Format(const char* format, ...) {
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* formatted = FormatText(buffer, format, args);
    va_end(args);
    Set(formatted ? formatted : "");
    if (formatted && formatted != buffer) delete[] formatted;
}

BXString BXString::FromFormat(const char* format, ...) {
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* formatted = FormatText(buffer, format, args);
    va_end(args);
    BXString result(formatted ? formatted : "");
    if (formatted && formatted != buffer) delete[] formatted;
    return result;
}

bool BXString::Equals(const BXString& other) const { return BXI_IsSameString(text, other.text); }

BXString BXString::operator+(const BXString& other) const {
    BXString result(*this);
    result.Append(other.text);
    return result;
}

BXString operator+(const BXString& left, const char* right) {
    BXString result(left);
    result.Append(right);
    return result;
}

void BXString::RemoveLast(int count) {
    if (!text || count <= 0) return;
    const size_t length = std::strlen(text);
    text[static_cast<size_t>(count) >= length ? 0 : length - static_cast<size_t>(count)] = '\0';
}

void BXString::Replace(const char* searched, const char* replacement) {
    if (!searched || !replacement || !text || !*text || !*searched) return;
    // Room for every occurrence: at most n / s of them, each growing the text by r - s.
    const int64_t n = static_cast<int64_t>(std::strlen(text));
    const int64_t s = static_cast<int64_t>(std::strlen(searched));
    const int64_t r = static_cast<int64_t>(std::strlen(replacement));
    const int64_t size = (r > s ? r * (n / s + 1) : n) + 1;
    if (size > INT_MAX) return;
    char* scratch = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (!scratch) return;
    BXI_ReplaceString(text, searched, replacement, scratch, static_cast<int>(size));
    Set(scratch);
    std::free(scratch);
}

void BXString::ToLower() {
    if (!text) return;
    for (char* c = text; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
}

BXString BXString::GetToken(int index, const char* separator) const {
    char buffer[kStringTokenBufferSize];
    return BXString(BXI_GetToken(buffer, kStringTokenBufferSize, text, separator, index));
}

BXString BXString::Substring(int start, int length) const {
    BXString result;
    if (!text || start < 0) return result;
    const size_t text_length = std::strlen(text);
    if (static_cast<size_t>(start) >= text_length) return result;
    size_t taken = text_length - static_cast<size_t>(start);
    if (length < 0) length = 0;
    if (static_cast<size_t>(length) < taken) taken = static_cast<size_t>(length);
    result.text = CopyBytes(text + start, taken);
    return result;
}

BXTokenList::BXTokenList(const char* text, const char* separator) : text_(text), separator_(separator) {}

const char* BXTokenList::GetToken(int index) {
    next_buffer_ = (next_buffer_ + 1) % BX_TOKEN_RING_SIZE;
    return BXI_GetToken(buffers_[next_buffer_], BX_TOKEN_BUFFER_SIZE, text_.text, separator_.text, index);
}

int BXTokenList::Count() {
    if (token_count_ < 0) token_count_ = BXI_CountTokens(text_.text, separator_.text);
    return token_count_;
}
