// The BXSL preprocessor: strips comments, runs the directive lines (#define, #if, #elif,
// #else, #endif, #include) through the directive grammar, splices included files between
// "@f" marker lines and replaces every defined name in the result.
//
// Rules:
// - A directive line ends at its line feed. The output keeps one line per input line:
//   directive lines (even one holding several directives) and inactive lines become empty
//   lines, an include becomes its marker lines and text.
// - Every error is placed (file, line, column of the current file, which follows the markers)
//   and clears the success flag; the parse goes on, except after "syntax error", "memory
//   exhausted" and the include limits, which end the run.
// - Includes nest at most MAX_INCLUDE_DEPTH deep and splice at most MAX_INCLUDED_TEXT bytes per
//   run, so a file that includes itself ends the run quickly instead of growing the text.
// - Directive arithmetic never traps: + - * wrap around, division by zero is an error.
// - Substitution skips the "@f" marker lines, so macro names never rewrite file names.
// - Values of directive symbols live in an arena of this run; the parser stack holds indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/util/array.h"
#include "base/util/strings.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/descriptions/shader_description.h"
#include "shadertool/front_end/tokenizer.h"

namespace ShaderTool {

constexpr int MAX_IF_DEPTH = 7;
constexpr int PREDEFINED_MACRO_COUNT = 17;
constexpr int PREPROCESSOR_TEXT_MAX = 127;
constexpr int MAX_INCLUDE_DEPTH = 256;
constexpr int64_t MAX_INCLUDED_TEXT = 64 * 1024 * 1024;

enum PreprocessorValueType : int32_t { VALUE_FLOAT = 0, VALUE_INT = 1, VALUE_TEXT = 2 };

struct PreprocessorValue {
    union {
        float f;
        int32_t i;
        int32_t length;
    } number{};
    char text[PREPROCESSOR_TEXT_MAX + 5] = {};
    int32_t column = 0;
    int32_t line = 0;
    int32_t type = VALUE_INT;

    static PreprocessorValue Int(int32_t value);
    static PreprocessorValue Float(float value);
    // False when the text does not fit (more than 127 characters); the value is then empty.
    bool SetText(const char* value);
    bool IsTrue() const;  // a non-zero number
};

struct PreprocessorMacro {
    BXString name;
    PreprocessorValue value;
    bool literal = false;
};

class PreprocessorTokenizer : public Tokenizer {
public:
    explicit PreprocessorTokenizer(MessageLog* log) : Tokenizer(log, nullptr) {}
    void Reset() override;
    void NextToken(Token& token) override;
    const KeywordTable& GetKeywordTable() const override;

    int32_t lineState = 0;  // 0 start of a line, 1 directive line, 2 plain line
    int32_t lineStart = 0;  // position of the current line's first character
    int32_t directiveLineEnds = 0;  // line feeds that ended directive lines, not yet written
};

class Preprocessor {
public:
    explicit Preprocessor(MessageLog* log);
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = delete;

    // extraDefinitions: names and values alternating.
    bool Preprocess(const ShaderDescription& description, int target, const ShaderSource& source, bool listSymbols,
                    const BXArray<BXString>& extraDefinitions);
    void Reset();
    bool IsArrayNodeDefined(const char* arrayName, const char* nodeName, const PreprocessorValue& at);

    const ShaderDescription* description = nullptr;
    BXArray<PreprocessorMacro> macros;
    MessageLog* log;
    BXString output{""};
    PreprocessorTokenizer tokenizer;
    int32_t predefinedCount = PREDEFINED_MACRO_COUNT;
    int32_t ifDepth = 0;
    int32_t branchStates[MAX_IF_DEPTH + 1] = {1};
    int32_t newestSourceTime = 0;
    bool success = true;
    bool recordTimes = false;

    // Used by the directive grammar's actions; values are indices into the run's arena.
    int Lex(int* value);
    void SyntaxError(const char* message);
    int TokenValue(int tokenValue, int32_t type);
    int ResolveConstant(int constant);
    int BeginCall(int name);
    int AddArgument(int call, int argument, bool isString);
    int EvaluateCall(int call);
    int Defined(int name);
    int Negate(int op, int operand);
    int LogicalNot(int op, int operand);
    int Binary(int op, int left, int right);
    void DefineInteger(int name);
    void DefineLiteral(int name, int text);
    void DefineValue(int name, int value);
    void If(int word, int expression);
    void Elif(int word, int expression);
    void Else(int word);
    void Endif(int word);
    // False ends the run (an include limit was reached).
    bool IncludeString(int word, int name);
    bool IncludeConstant(int word, int constant);
    void PlainLine();

private:
    struct Call {
        int name;
        int count;
        int arguments[2];
    };

    PreprocessorValue& V(int index) { return values_[static_cast<size_t>(index)]; }
    int NewValue(const PreprocessorValue& value);
    void ReportAt(const PreprocessorValue& at, const char* format, ...) BX_PRINTF_LIKE(3, 4);
    const PreprocessorMacro* FindMacro(const char* name) const;
    PreprocessorValue Resolve(const PreprocessorValue& value) const;
    void AddMacro(const char* name, const PreprocessorValue& value, bool literal);
    void AddPredefinedMacros();
    void AddRunMacros(int target, int kind);
    void AddExtraDefinitions(const BXArray<BXString>& extraDefinitions);
    void Define(const PreprocessorValue& name, const PreprocessorValue& value, bool literal);
    bool Include(const PreprocessorValue& word, const char* name);
    bool IsActive() const { return branchStates[ifDepth] == 1; }
    void ListSymbols();
    void SubstituteMacros();
    static std::string ReplacementText(const PreprocessorMacro& macro, bool quoted);

    std::vector<PreprocessorValue> values_;
    std::vector<Call> calls_;
    std::string out_;
    std::vector<int32_t> includeEnds_;  // end positions of the spliced texts still being read
    int64_t includedBytes_ = 0;
    bool skipLineEnd_ = false;  // an include's markers replace its line
};

}  // namespace ShaderTool
