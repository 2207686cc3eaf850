/*
 * Cuts an XML document into blocks, one per call: a tag with its attributes, or a text under a
 * null name. Opening a source stores a buffer the reader owns, checks the declaration and leaves
 * position behind it. ReadNextBlock then tries ReadPlainTag on the raw text; if that declines,
 * ReadToken gathers a normalised token, which is split in place. Block strings point into the
 * token buffer or the document, so use them before the next read. An error moves position to the
 * end and clears loaded, which stops further reading.
 */
#include "data/xml_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/report.h"
#include "data/data_file_io.h"
#include "data/scrambled_data.h"

namespace {

// Names of text and CDATA blocks; callers only read them.
char kDataName[] = "DATA";
// Recognised by address, not by its letters: ReadToken stores this very pointer and ReadNextBlock
// compares against it.
char kCDATAName[] = "CDATA";

const char kParseError[] = "Parsing error (%s) around line %d in XML '%s'. Unexpected character '%c' (%x) at:\n'%s'";
const char kDeclarationMissing[] =
    "XML document needs to start with line like <?xml versions=... ?>. File '%s' doesn't.";
const char kFirstCharWrong[] =
    "First non-whitespace char in XML document needs to be '<'. First char in '%s' is #%d '%c'.";

constexpr int kTokenLimit = BX_XML_TOKEN_BUFFER_SIZE - 1;  // characters; the last byte is the zero
constexpr int kContextLimit = 254;
constexpr int kEncodingLimit = 511;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes that need a rule of their own in each tokenizer mode; runs of other bytes are copied
// at once. The zero byte stops every run, so a run never passes the document's terminator.
// Whitespace in text needs no rule of its own: a run only has to say whether it held anything
// else.
struct StopTable {
    bool stop[256] = {};
    constexpr explicit StopTable(const char* bytes) {
        stop[0] = true;
        // The cast matters for bytes above 127, which would be negative indexes where char is
        // signed.
        for (const char* p = bytes; *p; ++p) stop[static_cast<unsigned char>(*p)] = true;
    }
};
// '!' is a stop in every mode because "![CDATA[" is looked for everywhere, even inside quoted
// values.
constexpr char kQuotedStopBytes[] = "\"!";
constexpr char kTextStopBytes[] = "<>\"!";
constexpr StopTable kQuotedStops(kQuotedStopBytes);
constexpr StopTable kTextStops(kTextStopBytes);
// Whitespace and '=' stop here because ReadToken tidies the spaces around them, and '-' because it
// may complete "<!--".
constexpr StopTable kTagStops("<>\"! \t\r\n=-");
// Bytes that end a plain value: anything that needs decoding or a rule of its own.
constexpr char kPlainValueStopBytes[] = "\"\\&!";
constexpr StopTable kPlainValueStops(kPlainValueStopBytes);

// The first index from `from` on whose byte is a stop of the table; text[length] is the
// terminator, which always stops. Text and quoted runs are long (prose, values), so their few
// stop bytes are looked for 16 bytes at a time; the loads never pass the terminator.
template <size_t N>
int FindStop(const char* text, int from, int length, const StopTable& table, const char (&bytes)[N]) {
    int i = from;
#if defined(__SSE2__)
    __m128i needles[N];  // the stop bytes and the zero byte
    // N counts the literal's own zero byte, so this fills the needles for the stop bytes and
    // leaves the last one for zero.
    for (size_t k = 0; k + 1 < N; ++k) needles[k] = _mm_set1_epi8(bytes[k]);
    needles[N - 1] = _mm_setzero_si128();
    // A load may include the terminator at text[length] but nothing after it. With length 20, one
    // load covers bytes 0 to 15; a second would need 32 <= 21, so the loop below finishes byte by
    // byte.
    while (i + 16 <= length + 1) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hit = _mm_cmpeq_epi8(chunk, needles[0]);
        for (size_t k = 1; k < N; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, needles[k]));
        int mask = _mm_movemask_epi8(hit);
        // Bit k of the mask stands for byte k of the chunk, so the lowest set bit is the first
        // stop: mask 8 gives i + 3. The count is undefined for zero, hence the test.
        if (mask) return i + __builtin_ctz(static_cast<unsigned>(mask));
        i += 16;
    }
#else
    (void)length;
    (void)bytes;
#endif
    while (!table.stop[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

int FindTagStop(const char* text, int from) {
    int i = from;
    while (!kTagStops.stop[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == ':' || c == '_'; }

// A NUL would cut the formatted message short.
char Printable(int character) { return character ? static_cast<char>(character) : ' '; }

// Index of the first occurrence of pattern in text[from, to), or -1.
int FindBytes(const char* text, int from, int to, const char* pattern) {
    int n = static_cast<int>(std::strlen(pattern));
    for (int i = from; i + n <= to; ++i) {
        // memchr jumps to the next possible first byte, and its length covers only starts where
        // the whole pattern fits. For a 2-byte pattern in [0, 5) it looks at starts 0 to 3, so
        // memcmp stays before `to`.
        const void* hit = std::memchr(text + i, pattern[0], static_cast<size_t>(to - n + 1 - i));
        if (!hit) return -1;
        i = static_cast<int>(static_cast<const char*>(hit) - text);
        if (std::memcmp(text + i, pattern, static_cast<size_t>(n)) == 0) return i;
    }
    return -1;
}

char* CopyText(const char* text) {
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// A quote closes a quoted run unless the character stored before it is a backslash that is not
// itself escaped; `end` points at the quote, `begin` is the first byte that may be looked at.
bool IsEscapedQuote(const char* begin, const char* end) {
    return end - begin >= 1 && end[-1] == '\\' && !(end - begin >= 2 && end[-2] == '\\');
}

// Replaces every reference with one character, left to right, without rescanning the output.
void ReplaceReference(char* value, const char* reference, char replacement) {
    char* hit = std::strstr(value, reference);
    if (!hit) return;
    size_t n = std::strlen(reference);
    // Works in place: the output is never longer than what has been read, so write does not
    // overtake read.
    char* write = hit;
    const char* read = hit;
    while (*read) {
        if (*read == '&' && std::strncmp(read, reference, n) == 0) {
            *write++ = replacement;
            read += n;
        } else {
            *write++ = *read++;
        }
    }
    *write = 0;
}

// Decimal character references "&#N;" (N from 1 to 255) become their byte.
void ReplaceCharacterReferences(char* value) {
    char* write = value;
    const char* read = value;
    while (*read) {
        if (read[0] == '&' && read[1] == '#') {
            // Reading digits stops once the code passes 255, so a long number cannot overflow:
            // "&#99999;" stops at 999 and is left as it is.
            int code = 0;
            const char* p = read + 2;
            while (*p >= '0' && *p <= '9' && code <= 255) code = code * 10 + (*p++ - '0');
            // "&#33;" gives 33 and becomes '!'. Zero is excluded because it would end the string
            // early.
            if (p > read + 2 && *p == ';' && code >= 1 && code <= 255) {
                *write++ = static_cast<char>(code);
                read = p + 1;
                continue;
            }
        }
        *write++ = *read++;
    }
    *write = 0;
}

void DecodeValue(char* value) {
    char* first = value;
    while (*first && *first != '\\' && *first != '&') ++first;
    if (!*first) return;  // most values hold neither escapes nor references
    char* write = first;
    const char* read = first;
    bool has_reference = false;
    while (*read) {
        char c = *read++;
        if (c == '\\') {
            char next = *read;
            // A backslash at the very end has nothing after it; read then stays on the terminator,
            // so the loop ends and the backslash is dropped.
            if (next) ++read;
            switch (next) {
                case '"': *write++ = '"'; break;
                case '\\': *write++ = '\\'; break;
                case 'n': *write++ = '\n'; break;
                case 'r': *write++ = '\r'; break;
                case 't': *write++ = '\t'; break;
                default: break;  // an unknown escape is dropped with its character
            }
            continue;
        }
        if (c == '&') has_reference = true;
        *write++ = c;
    }
    *write = 0;
    if (!has_reference) return;
    // The order matters: with &amp; replaced last, "&amp;quot;" becomes the text "&quot;" and is
    // not decoded a second time into a quote.
    ReplaceReference(value, "&quot;", '"');
    ReplaceCharacterReferences(value);
    ReplaceReference(value, "&amp;", '&');
}

bool IsValidAttributeName(const char* name) {
    if (!*name || IsDigit(*name)) return false;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (!(IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == ':' || c == '_')) return false;
    }
    return true;
}

}  // namespace

XMLReader::XMLReader() {
    ResetBlock();
    block.names[0] = nullptr;
    // If this fails, token stays null and ReadNextBlock answers null from the start.
    token = static_cast<char*>(std::malloc(BX_XML_TOKEN_BUFFER_SIZE));
    if (token) token[0] = 0;
}

XMLReader::~XMLReader() {
    std::free(text);
    std::free(token);
    std::free(encoding);
    std::free(source_name);
}

// Leaves names and values alone. ReadNextBlock relies on this, since it resets the block after
// ReadToken may have put the CDATA mark in names[0].
void XMLReader::ResetBlock() {
    block.name = nullptr;
    block.count = 0;
    block.closing = false;
}

// Takes ownership of the document, which must come from malloc and have a zero at document[size],
// because the scans run up to that byte.
void XMLReader::SetDocument(char* document, int size) {
    std::free(text);
    text = document;
    length = size;
    position = 0;
    reserved = 0;
    depth_ = 0;
    loaded = true;
}

bool XMLReader::OpenText(const char* source, int size) {
    std::free(source_name);
    source_name = CopyText("FromMem");
    if (size < 0 || (!source && size > 0)) return false;
    // The reader needs its own copy: it writes a zero into the text at the end of a CDATA section
    // and needs a terminator after the last byte.
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!copy) return false;
    if (size > 0) std::memcpy(copy, source, static_cast<size_t>(size));
    copy[size] = 0;
    SetDocument(copy, size);
    return ReadDocumentStart();
}

bool XMLReader::OpenFile(const char* path) {
    std::free(source_name);
    source_name = nullptr;
    if (!path || !*path) return false;
    // The old document goes before the new file is read, so a failed open does not leave the
    // previous text behind.
    std::free(text);
    text = nullptr;
    length = 0;
    position = 0;
    source_name = CopyText(path);
    loaded = true;

    int size = 0;
    char* document = BXI_ReadDataFile(path, &size);
    if (!document) {
        loaded = false;
        return false;
    }
    // Scrambled and plain files are told apart by content. The descrambled copy replaces the
    // file's bytes, and from here on both kinds are read alike.
    if (BXI_IsScrambledData(document, size)) {
        int plain_size = 0;
        char* plain = BXI_DescrambleData(document, size, &plain_size);
        std::free(document);
        if (!plain) {
            loaded = false;
            return false;
        }
        document = plain;
        size = plain_size;
    }
    SetDocument(document, size);
    return ReadDocumentStart();
}

bool XMLReader::ReadDocumentStart() {
    std::free(encoding);
    encoding = nullptr;
    if (!text) return false;
    const char* name = source_name ? source_name : "";

    int p = 0;
    // Skips a UTF-8 byte order mark.
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        p = 3;
    while (p < length && IsSpace(text[p])) ++p;
    // A document of nothing but whitespace passes this test and is reported below as having no
    // declaration.
    if (p < length && text[p] != '<') {
        unsigned char c = static_cast<unsigned char>(text[p]);
        BXI_Popup(BX_LOG_WARNING, kFirstCharWrong, name, c, Printable(c));
        loaded = false;
        return false;
    }
    int open = p;
    // Starting two bytes on keeps the '?' of "<?" from also serving as the '?' of "?>", so "<?>"
    // is not a complete declaration. The clamp covers documents that end sooner.
    int from = open + 2 < length ? open + 2 : length;
    int close = p < length ? FindBytes(text, from, length, "?>") : -1;
    if (close < 0) {
        BXI_Popup(BX_LOG_WARNING, kDeclarationMissing, name);
        loaded = false;
        return false;
    }
    // Reading of blocks starts right behind the declaration.
    position = close + 2;

    int at = FindBytes(text, open, close, "encoding");
    if (at >= 0) {
        int begin = at + 8;
        int end = FindBytes(text, begin, close, "encoding");
        if (end < 0) end = close;
        // The range is checked against the size of value below, so the copy and its closing zero
        // fit. A longer one is ignored and encoding stays null.
        if (end - begin <= kEncodingLimit) {
            int equals = FindBytes(text, begin, end, "=");
            if (equals >= 0) {
                int value_end = FindBytes(text, equals + 1, end, "=");
                if (value_end < 0) value_end = end;
                char value[kEncodingLimit + 1];
                int n = 0;
                // For encoding="iso-8859-1" the range after '=' is copied without whitespace and
                // the quotes are trimmed from both ends, leaving iso-8859-1. A missing or empty
                // value is no error.
                for (int i = equals + 1; i < value_end; ++i)
                    if (!IsSpace(text[i])) value[n++] = text[i];
                int first = 0;
                while (first < n && value[first] == '"') ++first;
                while (n > first && value[n - 1] == '"') --n;
                value[n] = 0;
                if (n > first) encoding = CopyText(value + first);
            }
        }
    }
    return true;
}

// Line and context are worked out from position, so a caller that wants to point somewhere else
// sets position first.
void XMLReader::ReportError(const char* what, int character) {
    int end = position < length ? position : length;
    int line = 1;
    for (int i = 0; text && i < end; ++i)
        if (text[i] == '\n') ++line;
    char context[kContextLimit + 1] = {0};
    if (text) {
        // Callers have usually stepped past the offending character, so the context begins one
        // character before position.
        int start = position > 0 ? position - 1 : 0;
        if (start > length) start = length;
        int n = length - start < kContextLimit ? length - start : kContextLimit;
        std::memcpy(context, text + start, static_cast<size_t>(n));
        context[n] = 0;
    }
    unsigned char c = static_cast<unsigned char>(character);
    BXI_Popup(BX_LOG_WARNING, kParseError, what, line, source_name ? source_name : "", Printable(c), c, context);
    // With position at the end and loaded cleared, later calls of ReadNextBlock answer null. This
    // has to come after the message, which needs the old position.
    position = length;
    loaded = false;
}

// Entered with position just past "<!--"; on success position is just past "-->". On failure the
// error has already been reported.
bool XMLReader::SkipComment() {
    // The closing "-->" may reuse the last '-' of "<!--".
    for (int i = position - 1; i + 2 < length; ++i) {
        if (text[i] == '-' && text[i + 1] == '-' && text[i + 2] == '>') {
            position = i + 3;
            return true;
        }
        if (text[i] == '<' && text[i + 1] == '!' && text[i + 2] == '-') {
            // One past the '<', so that the reported context begins with the '<' of the inner
            // comment.
            position = i + 1;
            ReportError("New comment block start within a comment block.", '<');
            return false;
        }
    }
    position = length;
    ReportError("Comment block not ended properly.", ' ');
    return false;
}

// Gathers one tag, or the text up to the next '<', into the token buffer. Each round copies a run
// of ordinary bytes, or handles a single stop byte by the rule of the current mode: quoted, in a
// tag, or text. A CDATA section is answered as a pointer into the document instead. Null means the
// end of the document or a reported error.
char* XMLReader::ReadToken(XMLBlock* into) {
    if (!token || !text) return nullptr;
    int n = 0;
    bool in_tag = false;
    bool quoted = false;
    bool only_space = true;  // text mode: nothing but whitespace stored so far
    int quote_start = 0;
    while (position < length) {
        // Quoted is tested first because '<', '>', '=' and spaces inside quotes are data, in a tag
        // as well as in text.
        int run_end = quoted   ? FindStop(text, position, length, kQuotedStops, kQuotedStopBytes)
                      : in_tag ? FindTagStop(text, position)
                               : FindStop(text, position, length, kTextStops, kTextStopBytes);
        if (run_end > position) {
            int run = run_end - position;
            if (!quoted && !in_tag) {
                for (int i = position; only_space && i < run_end; ++i)
                    if (!IsSpace(text[i])) only_space = false;
                // Text that does not fit is an error, while runs in tags and quotes are cut at the
                // limit. With n = 16380 and a run of 10, position moves 4 on, past the first
                // character without room.
                if (n + run > kTokenLimit) {
                    position += kTokenLimit - n + 1;  // just past the first character with no room
                    ReportError("buffer overrun", ' ');
                    return nullptr;
                }
            }
            // Becomes 0 once the token is full; position still moves to the end of the run, so the
            // rest is skipped.
            int keep = run < kTokenLimit - n ? run : kTokenLimit - n;
            if (keep <= 32 && n + 32 <= BX_XML_TOKEN_BUFFER_SIZE && position + 32 <= length + 1) {
                // Most runs are short names and values: one fixed-size copy, whose extra bytes
                // land past the token's end and are overwritten or ignored.
                std::memcpy(token + n, text + position, 32);
            } else if (keep > 0) {
                std::memcpy(token + n, text + position, static_cast<size_t>(keep));
            }
            n += keep;
            position = run_end;
            continue;
        }
        char c = text[position++];
        // Comes before the quote and tag rules, so a section is found in every mode. The length
        // test keeps memcmp inside the document.
        if (c == '!' && length - (position - 1) >= 8 && std::memcmp(text + position - 1, "![CDATA[", 8) == 0) {
            int begin = position - 1 + 8;
            int end = FindBytes(text, begin, length, "]]>");
            if (end < 0) {
                ReportError("'![CDATA[' does not end with ']]>' pattern.", ' ');
                return nullptr;
            }
            // Ends the section in place, over the first ']', so it needs no copy and has no size
            // limit. The '<' already in the token is simply abandoned.
            text[end] = 0;
            position = end + 3;
            into->names[0] = kCDATAName;
            return text + begin;
        }
        if (quoted) {
            // The backslash is looked for in the token, where the run before the quote has just
            // been stored.
            if (c == '"' && !IsEscapedQuote(token, token + n)) {
                char next = position < length ? text[position] : 0;
                // Refuses a value that runs straight into the next name, as in a="1"b="2".
                if (!(IsSpace(next) || next == '/' || next == '>' || next == '?')) {
                    ReportError("Unexpected character after value definition.", next);
                    return nullptr;
                }
                quoted = false;
            }
            if (n < kTokenLimit) token[n++] = c;
            continue;
        }
        if (c == '"') {
            if (n < kTokenLimit) token[n++] = c;
            quoted = true;
            only_space = false;
            // Remembered so that a quote left open to the end of the document can be reported
            // where it began.
            quote_start = position - 1;
            continue;
        }
        if (!in_tag) {
            if (c == '<') {
                // Whitespace before a tag is thrown away by restarting the token, so indentation
                // does not turn into text blocks.
                if (only_space) {
                    token[0] = '<';
                    n = 1;
                    in_tag = true;
                    continue;
                }
                --position;  // the '<' starts the next token
                token[n] = 0;
                return token;
            }
            if (c == '>') {
                ReportError("not expecting '>'", '>');
                return nullptr;
            }
            if (n >= kTokenLimit) {
                ReportError("buffer overrun", ' ');
                return nullptr;
            }
            if (!IsSpace(c)) only_space = false;
            token[n++] = c;
            continue;
        }
        // From here the tag is brought into one form for ReadAttributes: < node   a = "1" > is
        // stored as <node a="1">. Spaces after '<' or '=' are not stored, and those before '=' or
        // '>' are taken back.
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        if (c == ' ') {
            // A run of whitespace in a tag stores at most one space.
            while (position < length && IsSpace(text[position])) ++position;
            if (n == 0 || token[n - 1] == ' ' || token[n - 1] == '<' || token[n - 1] == '=') continue;
        }
        if (n == 1 && token[0] == '<') {
            if (c == '<') {
                ReportError("not expecting another '<'", '<');
                return nullptr;
            }
            if (c == '>') {
                ReportError("not expecting '<' yet", '>');
                return nullptr;
            }
        }
        if (c == '>') {
            // Turns "<node />" into "<node/>", so that the code splitting the token meets "/>"
            // with no space before it.
            if (n >= 2 && token[n - 2] == ' ' && token[n - 1] == '/') {
                token[n - 2] = '/';
                token[n - 1] = '>';
            } else if (n >= 1 && token[n - 1] == ' ') {
                token[n - 1] = '>';
            } else if (n < kTokenLimit) {
                token[n++] = '>';
            }
            token[n] = 0;
            return token;
        }
        if (c == '=' && n >= 1 && token[n - 1] == ' ') --n;
        if (n < kTokenLimit) {
            token[n++] = c;
            // The four characters are taken back and the comment is skipped, so <!-- x --><node>
            // gives the token <node>.
            if (c == '-' && n >= 4 && std::memcmp(token + n - 4, "<!--", 4) == 0) {
                n -= 4;
                if (!SkipComment()) return nullptr;
            }
        }
    }
    if (quoted) {
        // Point the report at the quote that was never closed.
        position = quote_start + 1;
        ReportError("'\"' is not closed before the end of the document.", '"');
    }
    return nullptr;
}

void XMLReader::AddAttribute(char* name, char* value) {
    // Attributes past the limit are dropped. The warning below is given when the last slot fills,
    // so at most once per block.
    if (block.count >= BX_XML_MAX_ATTRIBUTES) return;
    block.names[block.count] = name;
    block.values[block.count] = value;
    ++block.count;
    if (block.count == BX_XML_MAX_ATTRIBUTES)
        BXI_Popup(BX_LOG_WARNING, "Too many blocks (%d limit) in object '%s' in xml '%s'.", BX_XML_MAX_ATTRIBUTES,
                  block.name ? block.name : "", source_name ? source_name : "");
}

// Splits the token in place: p starts at the first attribute name, and each '=' and closing quote
// is overwritten with a zero. Names and values therefore point into the token. It depends on
// ReadToken having left at most one space between attributes.
bool XMLReader::ReadAttributes(char* p) {
    for (;;) {
        char* name = p;
        while (*p && *p != '=') ++p;
        if (*p != '=') {
            ReportError("Reading next block (case #1)", 0);
            return false;
        }
        *p++ = 0;
        // The name is whatever stood before '=', so a word without a value, as in a b="1", gives
        // "a b" and is refused for its space.
        if (!IsValidAttributeName(name)) {
            ReportError("Reading next block (case #1)", 0);
            return false;
        }
        if (*p != '"') {
            ReportError(
                "Expecting \" character to start value definition (all values must be defined name=\"value\" with "
                "quotes).",
                *p);
            ReportError("Reading next block (case #2)", 0);
            return false;
        }
        char* value = ++p;
        for (;;) {
            char* quote = std::strchr(p, '"');
            // A tag cut at the token limit can end inside a value. The value then reaches to the
            // end of the token, and after is 0, which ends the list below.
            if (!quote) {
                p += std::strlen(p);
                break;
            }
            p = quote;
            // Looking back may go as far as the opening quote at value - 1, so an empty value is
            // handled without reading before it.
            if (!IsEscapedQuote(value - 1, p)) break;
            ++p;
        }
        // Saved before the quote is overwritten, to tell a closing quote from the token's end.
        char after = *p;
        *p = 0;
        DecodeValue(value);
        AddAttribute(name, value);
        if (!after) return true;
        ++p;
        if (p[0] == '/' && p[1] == '>') {
            block.closing = true;
            return true;
        }
        if (p[0] == '>' || p[0] == 0) return true;
        if (p[0] == ' ') ++p;
    }
}

// Most tags are plain: '<' or "</", a name, attributes name="value" whose values need no
// decoding, separated by whitespace, then '>' or "/>". Such a tag is read here straight from
// the text, giving the block the general path would give. Anything else (or a limit close
// by) leaves the reader as it was and answers null: the general path reads it and reports
// what is wrong.
XMLBlock* XMLReader::ReadPlainTag() {
    constexpr int kSpaceLimit = 1024;
    constexpr int kRoom = kTokenLimit - 8;  // the token's bytes stay well inside the buffer
    const char* s = text;
    int i = position;
    // The terminator is not whitespace, so this loop also ends at the end of the document.
    while (IsSpace(s[i]))
        if (++i - position > kSpaceLimit) return nullptr;
    if (i >= length || s[i] != '<') return nullptr;
    ++i;
    // The token buffer is scratch space until the tag is accepted. Giving up midway does no harm,
    // because position and depth_ are changed only at the end and ReadToken writes the buffer
    // afresh.
    char* out = token;
    int n = 0;
    out[n++] = '<';
    const bool end_tag = s[i] == '/';
    if (end_tag) out[n++] = s[i++];
    const int name_at = n;
    while (IsNameCharacter(s[i]) && n < kRoom) out[n++] = s[i++];
    if (n == name_at || n >= kRoom) return nullptr;
    const int name_end = n;
    int count = 0;
    bool closing = end_tag;
    for (;;) {
        const int space_at = i;
        while (IsSpace(s[i]) && i - space_at <= kSpaceLimit) ++i;
        const bool spaced = i > space_at;
        if (s[i] == '>') {
            ++i;
            out[n++] = '>';
            break;
        }
        if (s[i] == '/' && s[i + 1] == '>' && !end_tag) {
            i += 2;
            out[n++] = '/';
            out[n++] = '>';
            closing = true;
            break;
        }
        // One slot is kept free so that the general path, which gives the warning, handles a block
        // that fills the table. An attribute without whitespace before it also goes there.
        if (end_tag || !spaced || count >= BX_XML_MAX_ATTRIBUTES - 1 || i - space_at > kSpaceLimit) return nullptr;
        // name="value"
        if (IsDigit(s[i])) return nullptr;
        out[n++] = count == 0 ? 0 : ' ';  // the element name's end, or the space between attributes
        char* name = out + n;
        while (IsNameCharacter(s[i]) && n < kRoom) out[n++] = s[i++];
        if (out + n == name || n >= kRoom || s[i] != '=' || s[i + 1] != '"') return nullptr;
        out[n++] = 0;
        out[n++] = '"';
        i += 2;
        // A backslash, '&', '!' or the terminator stops the search before the closing quote, and
        // the test below then leaves the tag to the path that decodes values.
        const int value_end = FindStop(s, i, length, kPlainValueStops, kPlainValueStopBytes);
        const int value_length = value_end - i;
        if (s[value_end] != '"' || value_length > kRoom - n) return nullptr;
        const char after = s[value_end + 1];
        if (!(IsSpace(after) || after == '/' || after == '>')) return nullptr;
        char* value = out + n;
        std::memcpy(value, s + i, static_cast<size_t>(value_length));
        n += value_length;
        out[n++] = 0;  // the closing quote
        block.names[count] = name;
        block.values[count] = value;
        ++count;
        i = value_end + 1;
    }
    // Tested before anything is committed, so the general path sees the same depth and reports the
    // error.
    if (!end_tag && !closing && depth_ + 1 > BX_XML_MAX_DEPTH) return nullptr;
    out[n] = 0;
    if (count == 0) {
        // With attributes, the name was already ended by the zero written before the first of
        // them; without any, '>' or "/>" still follows it.
        out[name_end] = 0;
        block.names[0] = nullptr;  // as the general path leaves it
    }
    block.name = out + name_at;
    block.count = count;
    block.closing = closing;
    if (end_tag) {
        if (depth_ > 0) --depth_;
    } else if (!closing) {
        ++depth_;
    }
    // Accepting the tag ends with this: the next read starts behind its '>'.
    position = i;
    return &block;
}

XMLBlock* XMLReader::ReadNextBlock() {
    if (!token || !loaded || position >= length) return nullptr;
    if (XMLBlock* tag = ReadPlainTag()) return tag;
    // Clears a CDATA mark left by the previous block, which would make the next token look like a
    // section.
    block.names[0] = nullptr;
    char* t = ReadToken(&block);
    if (!t) return nullptr;
    ResetBlock();
    // The mark is tested before the characters, since a section's own text may begin with '<'. A
    // token starting with "<!" is handed out as text too.
    if (block.names[0] == kCDATAName || t[0] != '<' || t[1] == '!') {
        if (block.names[0] != kCDATAName) block.names[0] = kDataName;
        block.count = 1;
        block.values[0] = t;
        return &block;
    }
    char* p = t + 1;
    bool end_tag = *p == '/';
    if (end_tag) {
        block.closing = true;
        ++p;
    }
    block.name = p;
    while (*p && *p != ' ' && *p != '>') ++p;
    char stop = *p;
    // In "<node/>" the scan stops at '>' with the '/' still attached to the name, so it is cut off
    // here. The first test keeps p[-1] inside the name.
    if (stop == '>' && p > block.name && p[-1] == '/') {
        block.closing = true;
        p[-1] = 0;
    }
    *p = 0;
    if (stop == ' ' && !ReadAttributes(p + 1)) return nullptr;

    if (end_tag) {
        // The reader counts depth without matching names, and a surplus end tag does not take the
        // count below zero. Pairing start and end tags is left to the caller.
        if (depth_ > 0) --depth_;
    } else if (!block.closing && ++depth_ > BX_XML_MAX_DEPTH) {
        char what[64];
        std::snprintf(what, sizeof what, "elements nested deeper than %d levels", BX_XML_MAX_DEPTH);
        ReportError(what, '<');
        return nullptr;
    }
    return &block;
}
