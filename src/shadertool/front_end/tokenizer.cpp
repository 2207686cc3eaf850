/*
 * Turns source text into tokens, one for each NextToken call, while tracking the file, line and
 * column that messages refer to. NextToken skips blanks and "@f" markers, then ScanFrom chooses a
 * scanner by the token's first character. Scanners find the end of numbers, names and many
 * operators by reading one character too far and giving it back with StepBack, so ReadChar and
 * StepBack must change the cursor's position, line, column and tab count in exactly opposite ways.
 * StripComments can prepare the text beforehand, and ClassifyLiteral runs a private tokenizer over
 * a single literal.
 */
#include "shadertool/front_end/tokenizer.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ShaderTool {

struct KeywordTable::Impl {
    // The keys only view the entries' names, so those strings must outlive the table. The literals
    // in kKeywords do.
    std::unordered_map<std::string_view, int32_t> codes;
};

KeywordTable::KeywordTable(const Entry* entries, int count) : impl_(new Impl) {
    // When a name occurs twice, emplace keeps the first code.
    for (int i = 0; i < count; ++i) impl_->codes.emplace(entries[i].name, entries[i].code);
}

KeywordTable::~KeywordTable() { delete impl_; }

int32_t KeywordTable::Find(const char* name) const {
    auto found = impl_->codes.find(name);
    return found == impl_->codes.end() ? -1 : found->second;
}

namespace {

// Several names may share a code. Both "true" and "false" give 294, so only the token's text tells
// them apart, and the words with 347 are reserved: ScanIdentifier reports them.
const KeywordTable::Entry kKeywords[] = {
    {"bool", 256},     {"float", 257},   {"float2", 258},    {"float2x2", 259}, {"float3", 260},   {"float3x3", 261},
    {"float4", 262},   {"float4x4", 263}, {"int", 264},      {"int2", 265},     {"int3", 266},     {"int4", 267},
    {"uint", 268},     {"uint2", 269},   {"uint3", 270},     {"uint4", 271},    {"void", 272},     {"break", 277},
    {"const", 278},    {"continue", 279}, {"discard", 280},  {"do", 281},       {"else", 282},     {"false", 294},
    {"for", 283},      {"if", 284},      {"return", 285},    {"struct", 286},   {"true", 294},     {"while", 287},
    {"bool2", 347},    {"bool3", 347},   {"bool4", 347},     {"case", 347},     {"default", 347},  {"in", 347},
    {"inout", 347},    {"out", 347},     {"sample", 347},    {"switch", 347},   {"Texture2D", 347}, {"Texture3D", 347},
    {"TextureCube", 347}, {"triangle", 347},
};

const KeywordTable& Keywords() {
    static const KeywordTable table(kKeywords, static_cast<int>(sizeof(kKeywords) / sizeof(kKeywords[0])));
    return table;
}

const BXString& EmptyText() {
    static const BXString empty("");
    return empty;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Tokenizer::Tokenizer(MessageLog* log, const StructTypeTable* structTypes) : log(log), structTypes(structTypes) {}

// Position and tab count are not touched here, so call Reset first when the scan must start at the
// beginning of the text, as ClassifyLiteral does.
void Tokenizer::SetInput(const ShaderSource& source, bool stripComments) {
    Keywords();
    fileName.Set(source.file.text ? source.file.text : "");
    if (stripComments) {
        cursor.ownedText = StripComments(source.code.text);
        // The cursor now points into itself. A plain copy of it would still refer to this object's
        // stripped text.
        cursor.text = &cursor.ownedText;
    } else {
        cursor.text = source.code.text ? &source.code : &EmptyText();
    }
    cursor.length = BXI_GetStringLength(cursor.text->text);
    cursor.column = 1;
    cursor.line = source.line;
}

void Tokenizer::Reset() {
    cursor.text = nullptr;
    cursor.column = 0;
    cursor.line = 0;
    cursor.length = 0;
    cursor.position = 0;
    cursor.tabCount = 0;
    tokenColumn = 0;
    tokenLine = 0;
}

const KeywordTable& Tokenizer::GetKeywordTable() const { return Keywords(); }

void Tokenizer::ReportError(const char* message) {
    if (log) log->PlacedError(fileName.text, tokenLine, tokenColumn, message);
}

int Tokenizer::ReadChar() {
    if (!cursor.text || cursor.position >= cursor.length) return -1;
    // Going through unsigned char keeps bytes from 128 up positive; otherwise they could be
    // mistaken for the -1 that marks the end.
    int c = static_cast<unsigned char>(cursor.text->text[cursor.position++]);
    ++cursor.column;
    if (c == '\t') ++cursor.tabCount;
    if (c == '\n') {
        if (cursor.line < INT32_MAX) ++cursor.line;  // a marker may have set any number
        cursor.column = 1;
        cursor.tabCount = 0;
    }
    return c;
}

// Undoes one ReadChar. Column and tab count were reset at a line feed, so stepping back over one
// recounts them from the start of the line it ends. For "ab", a tab and a line feed, the cursor
// returns to position 3 with column 4 and one tab, which ShownColumn turns into 7.
void Tokenizer::StepBack() {
    if (!cursor.text || cursor.position == 0) return;
    const char* text = cursor.text->text;
    char c = text[--cursor.position];
    if (c == '\n') {
        if (cursor.line > INT32_MIN) --cursor.line;
        int start = cursor.position;
        int tabs = 0;
        while (start > 0 && text[start - 1] != '\n') {
            --start;
            if (text[start] == '\t') ++tabs;
        }
        cursor.column = 1 + (cursor.position - start);
        cursor.tabCount = tabs;
    } else {
        --cursor.column;
        if (c == '\t') --cursor.tabCount;
    }
}

void Tokenizer::AppendChar(Token& token, int c) {
    // The text array has four spare bytes, so the closing zero still fits at index 128 when the
    // token is full.
    if (token.length < TOKEN_MAX_LENGTH) {
        token.text[token.length++] = static_cast<char>(c);
        token.text[token.length] = 0;
        return;
    }
    if (reportFlag) {
        char message[96];
        std::snprintf(message, sizeof(message), "too many characters in token (maximum is %i).", TOKEN_MAX_LENGTH);
        ReportError(message);
        // Cleared so that an overlong token is reported once and not for each dropped character;
        // NextToken sets it again.
        reportFlag = false;
    }
}

void Tokenizer::NextToken(Token& token) {
    reportFlag = true;
    token.length = 0;
    token.text[0] = 0;
    for (;;) {
        // The place is noted afresh before every character, so after skipped blanks and markers it
        // is that of the token's first character. ReportError uses it too.
        tokenColumn = ShownColumn();
        tokenLine = cursor.line;
        token.column = tokenColumn;
        token.line = tokenLine;
        int c = ReadChar();
        if (c == '\t' || c == '\n' || c == ' ') continue;
        if (c == '@') {
            if (ReadChar() == 'f') ReadFileMarker();
            continue;
        }
        return ScanFrom(token, c);
    }
}

void Tokenizer::ScanFrom(Token& token, int c) {
    if (c == '"') return ScanString(token);
    if (IsDigit(c)) return ScanNumber(token, c);
    if (IsLetter(c) || c == '_') return ScanIdentifier(token, c);
    // Only peeks at the next character, so that ".5" becomes a float while the '.' in "a.x" goes
    // to ScanOperator with nothing to give back.
    if (c == '.' && cursor.position < cursor.length && IsDigit(static_cast<unsigned char>(cursor.text->text[cursor.position]))) {
        token.code = TOKEN_FLOAT_CONSTANT;
        return ScanFloat(token, c);
    }
    return ScanOperator(token, c);
}

void Tokenizer::MoveBackToLineStart(int32_t position) {
    if (!cursor.text || position < 0 || position > cursor.position) return;
    // The line is corrected by counting line feeds alone, so the stretch moved over must not
    // contain an "@f" marker, which sets the line to an arbitrary number.
    for (int32_t i = position; i < cursor.position; ++i)
        if (cursor.text->text[i] == '\n' && cursor.line > INT32_MIN) --cursor.line;
    cursor.position = position;
    cursor.column = 1;
    cursor.tabCount = 0;
}

// The quotes are not stored. There are no escapes: a backslash is an ordinary character, and a
// quote after it ends the string.
void Tokenizer::ScanString(Token& token) {
    for (;;) {
        int c = ReadChar();
        if (c == '"') {
            token.code = TOKEN_STRING_LITERAL;
            return;
        }
        if (c < 0) return;
        if (c == '\n') {
            StepBack();
            return;
        }
        AppendChar(token, c);
    }
}

// Scans hexadecimal, octal and decimal literals and hands over to ScanFloat as soon as a '.' or
// exponent shows up. The text is kept as written, prefix and suffix included: "0x1Fu" becomes an
// unsigned constant with exactly that text.
void Tokenizer::ScanNumber(Token& token, int first) {
    AppendChar(token, first);
    int c = ReadChar();
    if (first == '0' && (c == 'x' || c == 'X')) {
        AppendChar(token, c);
        c = ReadChar();
        while (IsHexDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
    } else if (first == '0') {
        while (c >= '0' && c <= '7') {
            AppendChar(token, c);
            c = ReadChar();
        }
        // An 8 or 9 after a leading zero is not an error yet, because the literal may still turn
        // out to be a float. "09.5" goes to ScanFloat without a message, while "09" is reported
        // once all its digits are read.
        bool bad = false;
        for (;;) {
            if (c == '.' || c == 'e' || c == 'E') {
                token.code = TOKEN_FLOAT_CONSTANT;
                return ScanFloat(token, c);
            }
            if (c != '8' && c != '9') break;
            AppendChar(token, c);
            bad = true;
            c = ReadChar();
        }
        if (bad) ReportError("unexpected digit in octal literal.");
    } else {
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
        if (c == '.' || c == 'e' || c == 'E') {
            token.code = TOKEN_FLOAT_CONSTANT;
            return ScanFloat(token, c);
        }
    }
    if (c == 'u' || c == 'U') {
        AppendChar(token, c);
        token.code = TOKEN_UINT_CONSTANT;
        return;
    }
    // At the end of the text ReadChar did not move, so stepping back then would deliver the last
    // digit a second time.
    if (c >= 0) StepBack();
    token.code = TOKEN_INT_CONSTANT;
}

// c is the '.', 'e' or 'E' that made the literal a float; it has been read.
void Tokenizer::ScanFloat(Token& token, int c) {
    if (c == '.') {
        AppendChar(token, c);
        c = ReadChar();
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
    }
    if (c == 'e' || c == 'E') {
        AppendChar(token, c);
        c = ReadChar();
        if (c == '+' || c == '-') {
            AppendChar(token, c);
            c = ReadChar();
        }
        // The message does not stop the scan: "1e" is still delivered as a float constant.
        if (!IsDigit(c)) ReportError("unexpected character in floating point literal.");
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
    }
    if (c == 'f' || c == 'F') {
        AppendChar(token, c);
        return;
    }
    if (c >= 0) StepBack();
}

void Tokenizer::ScanIdentifier(Token& token, int first) {
    AppendChar(token, first);
    int c = ReadChar();
    while (IsLetter(c) || IsDigit(c) || c == '_') {
        AppendChar(token, c);
        c = ReadChar();
    }
    if (c >= 0) StepBack();
    // The lookup goes through the virtual GetKeywordTable, so a subclass can supply its own words.
    // Keywords are tried before struct names, so a struct cannot take over a keyword.
    int32_t code = GetKeywordTable().Find(token.text);
    if (code >= 0) {
        token.code = code;
        if (code == TOKEN_RESERVED) {
            std::string message = "'" + std::string(token.text) + "' is a reserved word.";
            ReportError(message.c_str());
        }
        return;
    }
    token.code = structTypes && structTypes->IsStructType(token.text) ? TOKEN_USER_TYPE : TOKEN_IDENTIFIER;
}

void Tokenizer::ScanOperator(Token& token, int c) {
    // Operators whose second character may be '=' or a repeat of the first, longest first.
    struct Operator {
        char first;
        int32_t single, doubled, withEquals, doubledWithEquals;
    };
    // A code of -1 means that the form does not exist. For "<<=" the second '<' selects 305 and
    // the '=' then changes it to 316; for "<<x" the x is given back and 305 stays. "!!" has no
    // doubled form, so it gives 329 twice.
    static const Operator kOperators[] = {
        {'!', 329, -1, 308, -1},  {'%', 330, -1, 317, -1},  {'&', 300, 309, 314, -1}, {'*', 324, -1, 318, -1},
        {'+', 333, 303, 313, -1}, {'-', 327, 302, 321, -1}, {'/', 336, -1, 315, -1},  {'<', 340, 305, 306, 316},
        {'=', 328, -1, 307, -1},  {'>', 344, 311, 304, 320}, {'^', 301, -1, 322, -1}, {'|', 312, 310, 319, -1},
    };
    if (c < 0) {
        token.code = TOKEN_END;
        return;
    }
    for (const Operator& op : kOperators) {
        if (op.first != c) continue;
        int next = ReadChar();
        if (next == '=' && op.withEquals >= 0) {
            token.code = op.withEquals;
        } else if (next == c && op.doubled >= 0) {
            token.code = op.doubled;
            if (op.doubledWithEquals >= 0) {
                int third = ReadChar();
                if (third == '=') {
                    token.code = op.doubledWithEquals;
                } else if (third >= 0) {
                    StepBack();
                }
            }
        } else {
            token.code = op.single;
            if (next >= 0) StepBack();
        }
        return;
    }
    switch (c) {
        case '#': token.code = 332; return;
        case '(': token.code = 341; return;
        case ')': token.code = 345; return;
        case ',': token.code = 326; return;
        case '.': token.code = 331; return;
        case ':': token.code = 325; return;
        case ';': token.code = 335; return;
        case '?': token.code = 334; return;
        case '[': token.code = 339; return;
        case ']': token.code = 343; return;
        case '{': token.code = 338; return;
        case '}': token.code = 342; return;
        case '~': token.code = 337; return;
        // Any other character becomes its own code. These stay below 256, where the keyword and
        // operator codes begin.
        default: token.code = c; return;
    }
}

// After "@f": blank, quoted file name, blank, line number, rest of the line.
void Tokenizer::ReadFileMarker() {
    // These two reads skip the blank and the opening quote. In a marker with the name "a.fx" and
    // the number 12, the loop then collects a.fx up to the closing quote, one more read skips the
    // blank, and the digits give 12.
    ReadChar();
    ReadChar();
    std::string name;
    int c = ReadChar();
    while (c >= 0 && c != '"' && c != '\n') {
        name.push_back(static_cast<char>(c));
        c = ReadChar();
    }
    if (c == '\n') StepBack();
    fileName.Set(name.c_str());
    ReadChar();
    std::string digits;
    c = ReadChar();
    if (c >= 0 && c != '\n') {
        digits.push_back(static_cast<char>(c));
        c = ReadChar();
        while (IsDigit(c)) {
            digits.push_back(static_cast<char>(c));
            c = ReadChar();
        }
    }
    while (c >= 0 && c != '\n') c = ReadChar();
    // Set only after the line feed has been read, since ReadChar would otherwise add one. The
    // number therefore names the line that follows the marker.
    cursor.line = ParseDecimal(digits.c_str());
}

// Block comments are blanked character by character, with tabs and line feeds kept, so code after
// them stays at its line and column. A line comment shrinks to two blanks because nothing follows
// it on its line. Carriage returns must go, as NextToken does not count them as blanks.
BXString StripComments(const char* text) {
    if (!text) return BXString("");
    std::string out;
    out.reserve(std::strlen(text));
    const char* p = text;
    while (*p) {
        if (p[0] == '/' && p[1] == '*') {
            out += "  ";
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/')) {
                if (*p == '\t' || *p == '\n') {
                    out.push_back(*p);
                } else if (*p != '\r') {
                    out.push_back(' ');
                }
                ++p;
            }
            // False when the text ended inside the comment, where there is no closing mark to
            // skip.
            if (*p) {
                out += "  ";
                p += 2;
            }
        } else if (p[0] == '/' && p[1] == '/') {
            out += "  ";
            p += 2;
            while (*p && *p != '\n') ++p;
        } else {
            if (*p != '\r') out.push_back(*p);
            ++p;
        }
    }
    return BXString(out.c_str());
}

int32_t ClassifyLiteral(const char* text) {
    // Lexical errors go to this scratch log and vanish with it, so callers learn of a bad literal
    // only through the result.
    MessageLog scratch;
    Tokenizer tokenizer(&scratch, nullptr);
    ShaderSource source;
    source.code.Set(text ? text : "");
    source.line = 1;
    tokenizer.Reset();
    tokenizer.SetInput(source, false);
    Token token;
    // Set beforehand because a scanner may return without choosing a code, as ScanString does at a
    // line feed; the result is then BASE_TYPE_INVALID. So is that of "5u" or "-5", whose first
    // tokens are an unsigned constant and an operator.
    token.code = TOKEN_NONE;
    tokenizer.NextToken(token);
    switch (token.code) {
        case TOKEN_BOOL_CONSTANT: return BASE_TYPE_BOOL;
        case TOKEN_FLOAT_CONSTANT: return BASE_TYPE_FLOAT;
        case TOKEN_INT_CONSTANT: return BASE_TYPE_INT;
        default: return BASE_TYPE_INVALID;
    }
}

}  // namespace ShaderTool
