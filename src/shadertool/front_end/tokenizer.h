// The BXSL tokenizer: source text to tokens for the shader grammar and, through its
// preprocessor subclass, for directive lines; also the comment stripper and the literal
// classifier.
//
// Rules:
// - Scanning never fails: lexical errors are placed messages in the message log and the
//   token is still delivered.
// - A token's text holds at most TOKEN_MAX_LENGTH characters; the rest is scanned and dropped.
// - Positions: a line feed starts a new line at column 1; a tab counts as four shown columns.
// - "@f" marker lines written by the preprocessor switch the current file and line; they give
//   no token. Nothing else moves the line backwards.
// - The text read is referenced, not copied, unless comments are stripped (then the cursor
//   owns the stripped copy): the caller's text must outlive the scan.
#pragma once

#include <climits>
#include <cstdint>

#include "base/util/strings.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/descriptions/shader_description.h"

namespace ShaderTool {

constexpr int TOKEN_MAX_LENGTH = 128;

// Token codes (see the grammar files for the parsers' names).
enum TokenCode : int32_t {
    TOKEN_END = 0,
    TOKEN_BOOL = 256,  // 256-272: the type keywords in keyword-table order
    TOKEN_VOID = 272,
    TOKEN_USER_TYPE = 276,
    TOKEN_BREAK = 277,
    TOKEN_WHILE = 287,
    TOKEN_PP_DEFINE = 288,
    TOKEN_PP_ELIF = 289,
    TOKEN_PP_ELSE = 290,
    TOKEN_PP_ENDIF = 291,
    TOKEN_PP_IF = 292,
    TOKEN_PP_INCLUDE = 293,
    TOKEN_BOOL_CONSTANT = 294,
    TOKEN_FLOAT_CONSTANT = 295,
    TOKEN_IDENTIFIER = 296,
    TOKEN_INT_CONSTANT = 297,
    TOKEN_STRING_LITERAL = 298,
    TOKEN_UINT_CONSTANT = 299,
    TOKEN_PP_DEFINED = 323,
    TOKEN_HASH = 332,
    TOKEN_PP_NON_DIRECTIVE_LINE = 346,
    TOKEN_RESERVED = 347,
    TOKEN_NONE = 348,
};

struct Token {
    int32_t column = 0;
    int32_t line = 0;
    int32_t length = 0;
    char text[TOKEN_MAX_LENGTH + 4] = {};
    int32_t code = TOKEN_NONE;
};

// Exact-name lookup of keywords (or directive words).
class KeywordTable {
public:
    struct Entry {
        const char* name;
        int32_t code;
    };
    KeywordTable(const Entry* entries, int count);
    ~KeywordTable();
    KeywordTable(const KeywordTable&) = delete;
    KeywordTable& operator=(const KeywordTable&) = delete;
    // The code of the name, or -1.
    int32_t Find(const char* name) const;

private:
    struct Impl;
    Impl* impl_;
};

// Names of declared structure types, for the parse context's tokenizer.
class StructTypeTable {
public:
    virtual ~StructTypeTable() = default;
    virtual bool IsStructType(const char* name) const = 0;
};

struct InputCursor {
    const BXString* text = nullptr;
    BXString ownedText;
    int32_t column = 0;
    int32_t line = 0;
    int32_t length = 0;
    int32_t position = 0;
    int32_t tabCount = 0;
};

class Tokenizer {
public:
    Tokenizer(MessageLog* log, const StructTypeTable* structTypes);
    virtual ~Tokenizer() = default;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    virtual void SetInput(const ShaderSource& source, bool stripComments);
    virtual void Reset();
    virtual void NextToken(Token& token);
    virtual const KeywordTable& GetKeywordTable() const;

    // A placed error at the current token's start.
    void ReportError(const char* message);

    BXString fileName;
    InputCursor cursor;
    int32_t tokenColumn = 0;
    int32_t tokenLine = 0;
    bool reportFlag = true;
    MessageLog* log;
    const StructTypeTable* structTypes;

protected:
    // The next character (0-255), or -1 at the end of the text.
    int ReadChar();
    void StepBack();
    int ShownColumn() const {
        int64_t shown = static_cast<int64_t>(cursor.column) + 3 * static_cast<int64_t>(cursor.tabCount);
        return shown > INT32_MAX ? INT32_MAX : static_cast<int>(shown);
    }
    void AppendChar(Token& token, int c);
    // Scans the token that begins with c (not a blank and not '@').
    void ScanFrom(Token& token, int c);
    // After "@f": switches file name and line.
    void ReadFileMarker();
    // Moves the cursor back to an earlier position at the start of a line.
    void MoveBackToLineStart(int32_t position);

private:
    void ScanString(Token& token);
    void ScanNumber(Token& token, int first);
    void ScanFloat(Token& token, int c);
    void ScanIdentifier(Token& token, int first);
    void ScanOperator(Token& token, int c);
};

// The text with comments replaced by blanks, lines kept and carriage returns dropped.
BXString StripComments(const char* text);
// Literal class of a text's first token: 0 bool, 1 float, 3 int, 8 anything else.
int32_t ClassifyLiteral(const char* text);

}  // namespace ShaderTool
