// The engine's text layer: the owning string BXString, helpers on NUL-terminated C strings,
// and the token reader BXTokenList.
//
// Text is 8-bit bytes: no character-set conversion, byte-wise comparison, and case folding
// of 'A'-'Z' only. Every text argument may be null ("no text"); the null string is distinct
// from the empty text where noted. Output buffers must be valid.
#pragma once

#include <cstdarg>
#include <cstddef>

// mingw's plain "printf" archetype checks the Microsoft runtime's formats; the engine builds
// with the C99 formatter there (__USE_MINGW_ANSI_STDIO), whose archetype is gnu_printf.
#if defined(__MINGW32__)
#define BX_PRINTF_LIKE(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define BX_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

// Size of the buffers that formatting uses before it falls back to the heap.
constexpr int BX_FORMAT_BUFFER_SIZE = 4096;
// Size of each buffer of the token rings.
constexpr int BX_TOKEN_BUFFER_SIZE = 512;
constexpr int BX_TOKEN_RING_SIZE = 8;

int BXI_GetStringLength(const char* text);
// malloc'd copy (the empty text for null); the caller frees it. Null when out of memory.
char* BXI_DuplicateString(const char* text);
bool BXI_IsSameString(const char* a, const char* b);
// Unbounded: the destination must have been sized from the source.
char* BXI_CopyString(char* destination, const char* source);
char* BXI_FindSubstring(const char* text, const char* searched);
// Formats into buffer (BX_FORMAT_BUFFER_SIZE bytes). Returns buffer, or for a text of 4096
// characters or more a new[] array that the caller releases with delete[]. A formatting
// error (or a null format) gives the empty text in buffer.
char* BXI_FormatTextV(char* buffer, const char* format, va_list args);
float BXI_ParseFloat(const char* text, float default_value);
// Tokens: empty tokens between adjacent separators count; a separator that ends the text
// opens no token; the empty text has no tokens to count, yet its token 0 is the empty token.
// A token that does not fit the buffer is reported as absent (null). Separators are
// non-empty; a null or empty one gives no tokens.
char* BXI_GetToken(char* buffer, int buffer_size, const char* text, const char* separator, int index);
// BXI_GetToken into the next buffer of a ring of BX_TOKEN_RING_SIZE; a result stays valid
// until that many further calls on the same thread.
char* BXI_GetTokenTemp(const char* text, const char* separator, int index);
int BXI_CountTokens(const char* text, const char* separator);
bool BXI_IsWordInList(const char* list, const char* name);
// Copies text into out and replaces occurrences left to right, never searching a replacement
// again, until the next one would not fit out_size; a text that does not fit leaves out
// untouched. Null for a null text or out, or an out_size below 1.
char* BXI_ReplaceString(const char* text, const char* searched, const char* replacement, char* out, int out_size);
void BXI_ReplaceChar(char* text, char from, char to);

class BXString {
public:
    char* text = nullptr;  // malloc'd and owned; null is "no string"

    BXString() = default;
    BXString(const char* source);  // NOLINT: implicit by design, strings are passed as C text
    BXString(const BXString& other);
    ~BXString();
    BXString& operator=(const BXString& other);

    void Set(const char* source);
    void Append(const char* source);
    void AppendFormat(const char* format, ...) BX_PRINTF_LIKE(2, 3);
    void Format(const char* format, ...) BX_PRINTF_LIKE(2, 3);
    static BXString FromFormat(const char* format, ...) BX_PRINTF_LIKE(1, 2);

    bool Equals(const BXString& other) const;
    BXString operator+(const BXString& other) const;

    void RemoveLast(int count);
    void Replace(const char* searched, const char* replacement);
    void ToLower();
    BXString GetToken(int index, const char* separator) const;
    BXString Substring(int start, int length) const;
};

// A copy of left with right appended, as Append does.
BXString operator+(const BXString& left, const char* right);

class BXTokenList {
public:
    BXTokenList(const char* text, const char* separator);
    ~BXTokenList() = default;
    BXTokenList(const BXTokenList&) = delete;
    BXTokenList& operator=(const BXTokenList&) = delete;

    const char* GetToken(int index);
    int Count();

private:
    char buffers_[BX_TOKEN_RING_SIZE][BX_TOKEN_BUFFER_SIZE];
    int next_buffer_ = 0;
    int token_count_ = -1;
    BXString text_;
    BXString separator_;
};
