/*
 * Runs the directive lines of one shader source and produces text in which the defined names are
 * replaced by their values. Preprocess resets the run state, fills the macro table, then hands
 * control to ParseDirectives, which pulls tokens through Lex and calls back into the If, Define,
 * Include and PlainLine actions. Those actions pass values as indices into values_, append to out_
 * and share branchStates, which decides whether a line or directive takes effect. An include is
 * spliced into the text being read, right at the cursor, so its lines go through the same loop.
 * Macro names in plain lines are replaced only after the parse has succeeded, in one sweep over
 * out_.
 */
#include "shadertool/front_end/preprocessor.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/util/paths.h"
#include "filesystem/file_api.h"

namespace ShaderTool {

// Drives the whole parse by calling Lex and the action methods; Preprocess takes a non-zero result
// as failure.
int ParseDirectives(Preprocessor* pp);
int DirectiveTokenKind(int code);

namespace {

// These codes come back in token.code and go through DirectiveTokenKind in Lex, so they have to
// stay in step with what that function expects.
const KeywordTable::Entry kDirectives[] = {{"define", 288}, {"elif", 289},    {"else", 290},   {"endif", 291},
                                           {"if", 292},     {"include", 293}, {"defined", 323}};

// A function-local static is built on first use, so the table is ready even if a Preprocessor is
// constructed during static initialization.
const KeywordTable& Directives() {
    static const KeywordTable table(kDirectives, static_cast<int>(sizeof(kDirectives) / sizeof(kDirectives[0])));
    return table;
}

bool IsWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Checks names passed in from outside. Refusing a leading underscore keeps them apart from
// built-in names such as _PI and _TARGET.
bool IsValidName(const char* name) {
    if (!name || !*name || name[0] == '_') return false;
    for (const char* p = name; *p; ++p)
        if (!IsWordCharacter(*p)) return false;
    return true;
}

// Maps a target to the suffix of its group macro. These strings have to match the group names in
// AddPredefinedMacros, or the text of _TARGET_GROUP would no longer name a macro.
const char* GroupName(int target) {
    switch (target) {
        case ESSL20:
        case ESSL30: return "ESSL";
        case GLSL21:
        case GLSL31: return "GLSL";
        case HLSL9:
        case HLSL11:
        case HLSL12: return "HLSL";
        case PSSL: return "PSSL";
        case SPIRV: return "SPIRV";
        default: return "";
    }
}

// The marker counts only in the first two characters of the line. lineStart may equal the text
// size, where the comparison is simply false, but must not exceed it.
bool IsMarkerLine(const std::string& text, size_t lineStart) { return text.compare(lineStart, 2, "@f") == 0; }

}  // namespace

PreprocessorValue PreprocessorValue::Int(int32_t value) {
    PreprocessorValue result;
    result.type = VALUE_INT;
    result.number.i = value;
    return result;
}

PreprocessorValue PreprocessorValue::Float(float value) {
    PreprocessorValue result;
    result.type = VALUE_FLOAT;
    result.number.f = value;
    return result;
}

// Exactly 127 characters still fit and 128 fail. The type becomes text in both cases, so a failed
// call leaves an empty text value and not the earlier number. Null counts as empty text.
bool PreprocessorValue::SetText(const char* value) {
    size_t length = value ? std::strlen(value) : 0;
    type = VALUE_TEXT;
    if (length > static_cast<size_t>(PREPROCESSOR_TEXT_MAX)) {
        text[0] = 0;
        number.length = 0;
        return false;
    }
    if (length) std::memcpy(text, value, length);
    text[length] = 0;
    number.length = static_cast<int32_t>(length);
    return true;
}

// Text is never true, so callers that must refuse text have to check the type themselves, as If,
// Elif and Binary do.
bool PreprocessorValue::IsTrue() const {
    if (type == VALUE_INT) return number.i != 0;
    if (type == VALUE_FLOAT) return number.f != 0.0f;
    return false;
}

void PreprocessorTokenizer::Reset() {
    Tokenizer::Reset();
    lineState = 0;
    lineStart = 0;
    directiveLineEnds = 0;
}

const KeywordTable& PreprocessorTokenizer::GetKeywordTable() const { return Directives(); }

// Works as a small state machine over lineState. At a line start it decides between a directive
// line and a plain line; inside a directive line it returns ordinary tokens; after a plain line it
// first skips the rest of that line. One call may pass through several states before it has a
// token to return.
void PreprocessorTokenizer::NextToken(Token& token) {
    Directives();
    reportFlag = true;
    token.length = 0;
    token.text[0] = 0;
    for (;;) {
        // Taken again on each round, so the token's position is that of its first character and
        // not of the blanks before it.
        tokenColumn = ShownColumn();
        tokenLine = cursor.line;
        token.column = tokenColumn;
        token.line = tokenLine;
        if (lineState == 0) {
            int c = ReadChar();
            if (c == ' ' || c == '\t') continue;
            if (c == '#') {
                lineState = 1;
                token.code = TOKEN_HASH;
                return;
            }
            if (c < 0) {
                // State 1 makes a further call read the end of input again and return TOKEN_END
                // once more.
                lineState = 1;
                token.code = TOKEN_END;
                return;
            }
            if (c == '@' && ReadChar() == 'f') ReadFileMarker();
            // The cursor goes back so that PlainLine can copy the line from its first character,
            // including the leading blanks and the characters read here to recognise it.
            MoveBackToLineStart(lineStart);
            lineState = 2;
            token.code = TOKEN_PP_NON_DIRECTIVE_LINE;
            return;
        }
        if (lineState == 1) {
            int c = ReadChar();
            if (c == ' ' || c == '\t') continue;
            if (c == '\n') {
                lineState = 0;
                lineStart = cursor.position;
                // Lex turns this count into line feeds in the output. It is a count and not a flag
                // because several directive lines can end before the next token is found, for
                // example when empty lines follow a lone '#'.
                ++directiveLineEnds;
                continue;
            }
            if (c < 0) {
                token.code = TOKEN_END;
                return;
            }
            return ScanFrom(token, c);
        }
        // State 2: the parser has already dealt with this line through PlainLine, so its
        // characters are read only to reach the next line start.
        int c = ReadChar();
        while (c >= 0 && c != '\n') c = ReadChar();
        if (c < 0) {
            token.code = TOKEN_END;
            return;
        }
        lineState = 0;
        lineStart = cursor.position;
    }
}

Preprocessor::Preprocessor(MessageLog* log) : log(log), tokenizer(log) { AddPredefinedMacros(); }

// Appends without looking for an existing entry of the same name. Define checks that beforehand;
// for the other callers FindMacro settles duplicates in favour of the earlier entry.
void Preprocessor::AddMacro(const char* name, const PreprocessorValue& value, bool literal) {
    PreprocessorMacro macro;
    macro.name.Set(name);
    macro.value = value;
    macro.literal = literal;
    macros.Push(macro);
}

// Runs once, from the constructor. These entries stay at the front of the table for the life of
// the object, and Reset cuts the table back to them.
void Preprocessor::AddPredefinedMacros() {
    PreprocessorValue text;
    text.SetText("1.5707963268f");
    AddMacro("_HALF_PI", text, false);
    text.SetText("3.1415926536f");
    AddMacro("_PI", text, false);
    text.SetText("6.2831853072f");
    AddMacro("_TWO_PI", text, false);
    char name[64];
    for (int i = 0; i < TARGET_COUNT; ++i) {
        // Each target gets its own bit, the one that its enumerator value holds, so a shader can
        // compare _TARGET with these names.
        std::snprintf(name, sizeof(name), "_TARGET_%s", GetTargetName(1u << i));
        AddMacro(name, PreprocessorValue::Int(1 << i), false);
    }
    // Group values are numbered from bit 0 again: HLSL is entry 2, so _TARGET_HLSL is 1 << 2 = 4.
    // They are meant to be compared with _TARGET_GROUP, not mixed with the per-target bits.
    const char* const groups[] = {"ESSL", "GLSL", "HLSL", "PSSL", "SPIRV"};
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof(name), "_TARGET_%s", groups[i]);
        AddMacro(name, PreprocessorValue::Int(1 << i), false);
    }
    predefinedCount = macros.Count();
}

// Makes the object reusable for another run. Clearing values_ and calls_ invalidates the indices
// handed out before, so it must not be called while a parse is going on.
void Preprocessor::Reset() {
    while (macros.Count() > predefinedCount) macros.Pop();
    output.Set("");
    out_.clear();
    tokenizer.Reset();
    ifDepth = 0;
    for (int32_t& state : branchStates) state = 0;
    // Entry 0 stands for the file outside any #if and stays active. Because of it, IsActive and
    // the parent lookups need no special case at depth 0.
    branchStates[0] = 1;
    newestSourceTime = 0;
    success = true;
    values_.clear();
    calls_.clear();
    includeEnds_.clear();
    includedBytes_ = 0;
    skipLineEnd_ = false;
}

// Adds the macros that depend on this run's target, shader kind and description. They come after
// the predefined ones and before the extra definitions, so an extra definition may refer to them.
void Preprocessor::AddRunMacros(int target, int kind) {
    const char* targetName = GetTargetName(static_cast<uint32_t>(target));
    std::string text = std::string("_TARGET_") + (targetName ? targetName : "");
    PreprocessorValue value;
    value.SetText(text.c_str());
    // Stored as a name and not as a literal, so Resolve follows it to the number of the predefined
    // macro. With an HLSL11 target, _TARGET_GROUP holds "_TARGET_HLSL", which resolves to 4.
    AddMacro("_TARGET", value, false);
    value.SetText((std::string("_TARGET_") + GroupName(target)).c_str());
    AddMacro("_TARGET_GROUP", value, false);
    bool vUp = target == ESSL20 || target == ESSL30 || target == GLSL21 || target == GLSL31;
    AddMacro("_TEXTURE_COORDINATE_AXIS_V_POINTS_UP", PreprocessorValue::Int(vUp ? 1 : 0), false);

    if (description) {
        for (int i = 0; i < description->definitions.Count(); ++i) {
            const Definition& definition = description->definitions[i];
            const char* name = definition.name.text ? definition.name.text : "";
            // Include records of definition files are not values.
            if (std::strcmp(name, "_file") == 0) continue;
            const char* text = definition.value.text ? definition.value.text : "";
            switch (definition.kind) {
                case DEFINITION_BOOL:
                    // Text that does not begin with "true" counts as false.
                    AddMacro(name, PreprocessorValue::Int(std::strncmp(text, "true", 4) == 0 ? 1 : 0), false);
                    break;
                case DEFINITION_INT: AddMacro(name, PreprocessorValue::Int(ParseDecimal(text)), false); break;
                case DEFINITION_FLOAT: AddMacro(name, PreprocessorValue::Float(std::strtof(text, nullptr)), false); break;
                case DEFINITION_MISSING: AddMacro(name, PreprocessorValue::Float(0.0f), false); break;
                default: {
                    // Substituted into code, a literal must keep to one line and fit a value.
                    PreprocessorValue literal;
                    if (!std::strchr(text, '\n') && literal.SetText(text)) {
                        AddMacro(name, literal, true);
                    } else {
                        log->Error("definition '%s' has an invalid value.", name);
                        success = false;
                    }
                }
            }
        }
    }

    if (kind == SHADER_KIND_RCHIT || kind == SHADER_KIND_RGEN) {
        const char* const flags[] = {"RAY_FLAGS_NONE",
                                     "RAY_FLAGS_OPAQUE",
                                     "RAY_FLAGS_NO_OPAQUE",
                                     "RAY_FLAGS_TERMINATE_ON_FIRST_HIT",
                                     "RAY_FLAGS_SKIP_CLOSEST_HIT_SHADER",
                                     "RAY_FLAGS_CULL_BACK_FACING_TRIANGLES",
                                     "RAY_FLAGS_CULL_FRONT_FACING_TRIANGLES",
                                     "RAY_FLAGS_CULL_OPAQUE",
                                     "RAY_FLAGS_CULL_NO_OPAQUE"};
        // The position in the list sets the value: entry 0 is 0, entry 1 is 1, entry 3 is 4 and
        // entry 8 is 128. Reordering or inserting names would change the flag values that shaders
        // see.
        for (int i = 0; i < 9; ++i) AddMacro(flags[i], PreprocessorValue::Int(i == 0 ? 0 : 1 << (i - 1)), false);
    }
}

// Turns name and value pairs into macros, choosing the type from how the value is written: a
// number, a quoted string, or the name of another macro. A last name without a value is ignored.
void Preprocessor::AddExtraDefinitions(const BXArray<BXString>& extraDefinitions) {
    BXArray<BXString> pairs(extraDefinitions);  // the run's own copy
    for (int i = 0; i + 1 < pairs.Count(); i += 2) {
        const char* name = pairs[i].text ? pairs[i].text : "";
        const char* value = pairs[i + 1].text ? pairs[i + 1].text : "";
        bool valid = IsValidName(name);
        PreprocessorValue result;
        bool literal = false;
        int32_t kind = ClassifyLiteral(value);
        if (kind == BASE_TYPE_FLOAT) {
            result = PreprocessorValue::Float(std::strtof(value, nullptr));
        } else if (kind == BASE_TYPE_INT) {
            result = PreprocessorValue::Int(ParseDecimal(value));
        } else if (value[0] == '"') {
            size_t length = std::strlen(value);
            // The length test is needed for a value that is a single quote character, which would
            // otherwise serve as its own closing quote. A line feed is refused because the text is
            // later substituted into a line of code.
            valid = valid && length >= 2 && value[length - 1] == '"' && !std::strchr(value, '\n');
            if (valid) {
                std::string inner(value + 1, length - 2);
                valid = result.SetText(inner.c_str());
                literal = true;
            }
        } else if (IsValidName(value)) {
            // The other macro's value is copied now, so only entries added earlier can be found.
            // With the pairs A=1, B=A the macro B becomes 1; in the opposite order B becomes 0, as
            // an unknown name does.
            const PreprocessorMacro* macro = FindMacro(value);
            result = macro ? macro->value : PreprocessorValue::Int(0);
            literal = macro && macro->literal;
        } else {
            valid = false;
        }
        if (!valid) {
            log->Error("invalid additional preprocessor definition '%s=%s' specified.", name, value);
            continue;
        }
        AddMacro(name, result, literal);
    }
}

// The order of the steps matters: Reset removes the last run's macros before new ones are added,
// and the table must be filled before parsing because directives look names up in it. The
// description is kept by pointer and has to stay alive during the run.
bool Preprocessor::Preprocess(const ShaderDescription& source_description, int target, const ShaderSource& source,
                              bool listSymbols, const BXArray<BXString>& extraDefinitions) {
    Reset();
    description = &source_description;
    tokenizer.SetInput(source, true);
    if (recordTimes) {
        newestSourceTime = description->fileTime;
        BX_FileInfo info;
        if (source.file.text && BX_FileSystem_GetFileInfo(source.file.text, &info) &&
            info.modification_time > newestSourceTime)
            newestSourceTime = info.modification_time;
    }
    AddRunMacros(target, source.kind);
    AddExtraDefinitions(extraDefinitions);
    if (listSymbols) {
        // Listing stops before the source is parsed, so output stays empty and names defined by
        // the source are not listed.
        ListSymbols();
        return true;
    }
    if (ParseDirectives(this) != 0) success = false;
    // Remembers the result before the endif check, so a source whose only error is a missing endif
    // still gets its macros replaced. After other parse errors the output holds the text gathered
    // so far, with the names left in place.
    bool parsed = success;
    if (success && ifDepth > 0) {
        tokenizer.ReportError("expected endif directive.");
        success = false;
    }
    if (parsed) SubstituteMacros();
    output.Set(out_.c_str());
    return success;
}

// Answers whether the description has an entry of that name in the given array. An unknown array
// name is reported at the given position and gives false.
bool Preprocessor::IsArrayNodeDefined(const char* arrayName, const char* nodeName, const PreprocessorValue& at) {
    // A generic lambda, so one loop serves arrays with different element types as long as they
    // have a name. The pixel outputs are plain strings and need their own loop below.
    auto inList = [nodeName](const auto& list) {
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].name.text && std::strcmp(list[i].name.text, nodeName) == 0) return true;
        return false;
    };
    const ShaderDescription* d = description;
    std::string array = arrayName ? arrayName : "";
    if (!d || !nodeName) return false;
    if (array == "buffers") return inList(d->buffers);
    if (array == "constants") return inList(d->constants.constants);
    if (array == "definitions") return inList(d->definitions);
    if (array == "pixel_constants") return inList(d->pixelConstants.constants);
    if (array == "pixel_textures") return inList(d->pixelTextures);
    if (array == "vertex_constants") return inList(d->vertexConstants.constants);
    if (array == "vertex_input") return inList(d->vertexInputs);
    if (array == "vertex_output") return inList(d->vertexOutputs);
    if (array == "pixel_output") {
        for (int i = 0; i < d->pixelOutputs.Count(); ++i)
            if (d->pixelOutputs[i].text && std::strcmp(d->pixelOutputs[i].text, nodeName) == 0) return true;
        return false;
    }
    ReportAt(at, "invalid array name.");
    return false;
}

// Reports against the tokenizer's current file, so the value must come from that file. The parse
// is not stopped; the cleared success flag makes Preprocess fail at the end. Messages are cut at
// 511 characters.
void Preprocessor::ReportAt(const PreprocessorValue& at, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    log->PlacedError(tokenizer.fileName.text, at.line, at.column, message);
    success = false;
}

void Preprocessor::SyntaxError(const char* message) {
    tokenizer.ReportError(message);
    success = false;
}

// Growing the arena can move its values, so a reference obtained from V must not be used after
// this call. Methods that still need an operand afterwards take a copy or go back to the index.
int Preprocessor::NewValue(const PreprocessorValue& value) {
    values_.push_back(value);
    return static_cast<int>(values_.size() - 1);
}

// The first match wins, so when a name was added twice the earlier entry gives the value.
const PreprocessorMacro* Preprocessor::FindMacro(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < macros.Count(); ++i)
        if (macros[i].name.text && std::strcmp(macros[i].name.text, name) == 0) return &macros[i];
    return nullptr;
}

// Follows a text value from macro to macro until it reaches a number or a string literal. Text in
// the result therefore means a literal; a name that is not defined counts as 0.
PreprocessorValue Preprocessor::Resolve(const PreprocessorValue& value) const {
    PreprocessorValue current = value;
    // Values only name earlier macros, so a chain ends within the table's length.
    for (int steps = 0; steps <= macros.Count() && current.type == VALUE_TEXT; ++steps) {
        const PreprocessorMacro* macro = FindMacro(current.text);
        if (!macro) return PreprocessorValue::Int(0);
        current = macro->value;
        if (macro->literal) return current;
    }
    return current.type == VALUE_TEXT ? PreprocessorValue::Int(0) : current;
}

// Fetches the next token for the parser and stores its text and position as a value. The token
// code is kept in number.i, which is how Binary later knows the operator. Tokens without a value,
// such as plain lines and the end of input, give index -1, which must not be passed to V.
int Preprocessor::Lex(int* value) {
    Token token;
    token.code = TOKEN_NONE;
    tokenizer.NextToken(token);
    // Each directive line (however many directives it holds) leaves one empty line.
    for (; tokenizer.directiveLineEnds > 0; --tokenizer.directiveLineEnds) {
        if (skipLineEnd_) {
            skipLineEnd_ = false;
        } else {
            out_ += '\n';
        }
    }
    int kind = DirectiveTokenKind(token.code);
    if (token.code == TOKEN_PP_NON_DIRECTIVE_LINE || token.code <= 0) {
        *value = -1;
        return kind;
    }
    PreprocessorValue v = PreprocessorValue::Int(token.code);
    v.line = token.line;
    v.column = token.column;
    if (token.length > PREPROCESSOR_TEXT_MAX) {
        // The token still goes to the parser, with empty text, so that parsing can continue and
        // report further errors.
        ReportAt(v, "text is too long (maximum is %i characters).", PREPROCESSOR_TEXT_MAX);
    } else {
        std::memcpy(v.text, token.text, static_cast<size_t>(token.length) + 1);
    }
    *value = NewValue(v);
    return kind;
}

// Converts the text of a token into the wanted type and stores the result as a new value with the
// same position. The token's own value is left unchanged.
int Preprocessor::TokenValue(int tokenValue, int32_t type) {
    PreprocessorValue v = V(tokenValue);
    if (type == VALUE_FLOAT) {
        float f = std::strtof(v.text, nullptr);
        v.type = VALUE_FLOAT;
        v.number.f = f;
    } else if (type == VALUE_INT) {
        v.type = VALUE_INT;
        v.number.i = ParseDecimal(v.text);
    } else {
        v.type = VALUE_TEXT;
        v.number.length = static_cast<int32_t>(std::strlen(v.text));
    }
    return NewValue(v);
}

// A value that is already a number keeps its index. A name is replaced by what it resolves to, at
// the place where it was used and not where it was defined, so later errors point to the
// expression. A string literal is reported and continues as 0.
int Preprocessor::ResolveConstant(int constant) {
    PreprocessorValue v = V(constant);
    if (v.type != VALUE_TEXT) return constant;
    PreprocessorValue resolved = Resolve(v);
    resolved.line = v.line;
    resolved.column = v.column;
    if (resolved.type == VALUE_TEXT) {
        ReportAt(v, "expression evaluating to a string literal is not allowed.");
        resolved = PreprocessorValue::Int(0);
        resolved.line = v.line;
        resolved.column = v.column;
    }
    return NewValue(resolved);
}

int Preprocessor::BeginCall(int name) {
    calls_.push_back(Call{name, 0, {-1, -1}});
    return static_cast<int>(calls_.size() - 1);
}

// Only two arguments are stored, but counting goes on, so a call with three arguments reaches
// EvaluateCall with a count of 3 and is refused there.
int Preprocessor::AddArgument(int call, int argument, bool isString) {
    Call& c = calls_[static_cast<size_t>(call)];
    if (c.count < 2) c.arguments[c.count] = isString ? TokenValue(argument, VALUE_TEXT) : argument;
    if (c.count < INT_MAX) ++c.count;
    return call;
}

// _IS_ARRAY_NODE_DEFINED is the one function-like macro known here. On an error the result is 0,
// so the surrounding expression can still be evaluated.
int Preprocessor::EvaluateCall(int call) {
    Call c = calls_[static_cast<size_t>(call)];
    PreprocessorValue name = V(c.name);
    PreprocessorValue result = PreprocessorValue::Int(0);
    result.line = name.line;
    result.column = name.column;
    if (std::strcmp(name.text, "_IS_ARRAY_NODE_DEFINED") != 0) {
        ReportAt(name, "undeclared function-like macro '%s'.", name.text);
    } else if (c.count != 2 || V(c.arguments[0]).type != VALUE_TEXT || V(c.arguments[1]).type != VALUE_TEXT) {
        ReportAt(name, "invalid arguments.");
    } else {
        std::string array = V(c.arguments[0]).text;
        std::string node = V(c.arguments[1]).text;
        result.number.i = IsArrayNodeDefined(array.c_str(), node.c_str(), name) ? 1 : 0;
    }
    return NewValue(result);
}

// Looks only at whether the name exists: a macro whose value is 0 counts as defined.
int Preprocessor::Defined(int name) {
    PreprocessorValue result = PreprocessorValue::Int(FindMacro(V(name).text) ? 1 : 0);
    result.line = V(name).line;
    result.column = V(name).column;
    return NewValue(result);
}

int Preprocessor::Negate(int op, int operand) {
    PreprocessorValue v = V(operand);
    PreprocessorValue result = PreprocessorValue::Int(0);
    if (v.type == VALUE_TEXT) {
        ReportAt(V(op), "operands must be of numeric type.");
    } else if (v.type == VALUE_FLOAT) {
        result = PreprocessorValue::Float(-v.number.f);
    } else {
        // Negation goes through unsigned arithmetic because negating the smallest int32_t
        // overflows as a signed operation; here it wraps back to itself.
        result = PreprocessorValue::Int(static_cast<int32_t>(0u - static_cast<uint32_t>(v.number.i)));
    }
    result.line = V(op).line;
    result.column = V(op).column;
    return NewValue(result);
}

int Preprocessor::LogicalNot(int op, int operand) {
    PreprocessorValue v = V(operand);
    PreprocessorValue result = PreprocessorValue::Int(0);
    if (v.type == VALUE_TEXT) {
        ReportAt(V(op), "operands must be of numeric type.");
    } else {
        result.number.i = v.IsTrue() ? 0 : 1;
    }
    result.line = V(op).line;
    result.column = V(op).column;
    return NewValue(result);
}

// Both operands have been evaluated already, so && and || do not skip their right side. Two
// integers give integer arithmetic; if either side is a float, both are used as floats: 7 / 2 is
// 3, but 7 / 2.0 is 3.5. Comparisons give the integers 0 or 1 in both cases.
int Preprocessor::Binary(int op, int left, int right) {
    const PreprocessorValue at = V(op);
    const PreprocessorValue l = V(left);
    const PreprocessorValue r = V(right);
    PreprocessorValue result = PreprocessorValue::Int(0);
    int code = at.number.i;
    if (l.type == VALUE_TEXT || r.type == VALUE_TEXT) {
        ReportAt(at, "operands must be of numeric type.");
    } else if (code == 309 || code == 310) {
        result.number.i = (code == 309 ? (l.IsTrue() && r.IsTrue()) : (l.IsTrue() || r.IsTrue())) ? 1 : 0;
    } else if (l.type == VALUE_INT && r.type == VALUE_INT) {
        // The unsigned copies let + - * wrap without undefined behaviour: 2147483647 + 1 becomes
        // -2147483648. Division and comparisons need the signed values.
        uint32_t a = static_cast<uint32_t>(l.number.i), b = static_cast<uint32_t>(r.number.i);
        int32_t x = l.number.i, y = r.number.i;
        switch (code) {
            case 324: result.number.i = static_cast<int32_t>(a * b); break;
            case 333: result.number.i = static_cast<int32_t>(a + b); break;
            case 327: result.number.i = static_cast<int32_t>(a - b); break;
            case 336:
                if (y == 0) {
                    ReportAt(at, "division by zero.");
                } else {
                    // INT32_MIN / -1 does not fit an int32_t and traps on some processors, so the
                    // wrapped result is given directly.
                    result.number.i = (x == INT32_MIN && y == -1) ? INT32_MIN : x / y;
                }
                break;
            case 340: result.number.i = x < y; break;
            case 344: result.number.i = x > y; break;
            case 306: result.number.i = x <= y; break;
            case 304: result.number.i = x >= y; break;
            case 307: result.number.i = x == y; break;
            case 308: result.number.i = x != y; break;
            default: break;
        }
    } else {
        float x = l.type == VALUE_FLOAT ? l.number.f : static_cast<float>(l.number.i);
        float y = r.type == VALUE_FLOAT ? r.number.f : static_cast<float>(r.number.i);
        switch (code) {
            case 324: result = PreprocessorValue::Float(x * y); break;
            case 333: result = PreprocessorValue::Float(x + y); break;
            case 327: result = PreprocessorValue::Float(x - y); break;
            case 336:
                if (y == 0.0f) {
                    ReportAt(at, "division by zero.");
                } else {
                    result = PreprocessorValue::Float(x / y);
                }
                break;
            case 340: result.number.i = x < y; break;
            case 344: result.number.i = x > y; break;
            case 306: result.number.i = x <= y; break;
            case 304: result.number.i = x >= y; break;
            case 307: result.number.i = x == y; break;
            case 308: result.number.i = x != y; break;
            default: break;
        }
    }
    result.line = at.line;
    result.column = at.column;
    return NewValue(result);
}

// Directives in inactive regions are parsed too, so the check for an active region has to be made
// here, before errors about the name are raised.
void Preprocessor::Define(const PreprocessorValue& name, const PreprocessorValue& value, bool literal) {
    if (!IsActive()) return;
    if (name.text[0] == '_') {
        ReportAt(name, "identifiers must not start with an underscore.");
    } else if (FindMacro(name.text)) {
        ReportAt(name, "redefinition of '%s'.", name.text);
    } else {
        AddMacro(name.text, value, literal);
    }
}

// The name gets the value 0: it passes a defined test, but is false when used as a condition
// itself.
void Preprocessor::DefineInteger(int name) { Define(V(name), PreprocessorValue::Int(0), false); }

void Preprocessor::DefineLiteral(int name, int text) {
    PreprocessorValue value;
    value.SetText(V(text).text);
    Define(V(name), value, true);
}

void Preprocessor::DefineValue(int name, int value) { Define(V(name), V(value), false); }

// Opens a level in branchStates. State 0 means no branch was taken so far, 1 means the current
// branch is active, and 2 means an earlier branch was taken. A level under an inactive parent
// starts at 0 and stays there, which is why IsActive needs to look only at the innermost level.
void Preprocessor::If(int word, int expression) {
    const PreprocessorValue& at = V(word);
    if (ifDepth >= MAX_IF_DEPTH) {
        ReportAt(at, "too many nested if directives.");
        return;
    }
    bool error = false;
    if (V(expression).type == VALUE_TEXT) {
        ReportAt(at, "expression must be of numeric type.");
        error = true;
    }
    int parent = branchStates[ifDepth];
    ++ifDepth;
    branchStates[ifDepth] = (parent == 1 && !error && V(expression).IsTrue()) ? 1 : 0;
}

// A condition counts only while the state is 0. With the conditions 0, 1, 1 and a final else, the
// state goes 0, 1, 2, 2, so just the second branch is kept. Under an inactive parent the call
// returns before the condition's type is checked.
void Preprocessor::Elif(int word, int expression) {
    if (ifDepth == 0) {
        ReportAt(V(word), "unexpected elif directive.");
        return;
    }
    if (branchStates[ifDepth - 1] != 1) return;
    bool error = false;
    if (V(expression).type == VALUE_TEXT) {
        ReportAt(V(word), "expression must be of numeric type.");
        error = true;
    }
    int32_t& state = branchStates[ifDepth];
    if (state == 0) {
        state = (!error && V(expression).IsTrue()) ? 1 : 0;
    } else if (state == 1) {
        state = 2;
    }
}

void Preprocessor::Else(int word) {
    if (ifDepth == 0) {
        ReportAt(V(word), "unexpected else directive.");
        return;
    }
    if (branchStates[ifDepth - 1] != 1) return;
    branchStates[ifDepth] = branchStates[ifDepth] == 0 ? 1 : 2;
}

// Going back one level brings the enclosing state back into force; it was not changed while the
// inner level was open.
void Preprocessor::Endif(int word) {
    if (ifDepth == 0) {
        ReportAt(V(word), "unexpected endif directive.");
        return;
    }
    branchStates[ifDepth] = 0;
    --ifDepth;
}

bool Preprocessor::IncludeString(int word, int name) {
    if (!IsActive()) return true;
    std::string file = V(name).text;
    return Include(V(word), file.c_str());
}

// Accepts a macro that leads to a string literal. True is returned even after the error, because
// false would end the whole run.
bool Preprocessor::IncludeConstant(int word, int constant) {
    if (!IsActive()) return true;
    PreprocessorValue v = V(constant);
    PreprocessorValue resolved = v.type == VALUE_TEXT ? Resolve(v) : v;
    if (resolved.type != VALUE_TEXT) {
        ReportAt(V(word), "expression must evaluate to a string literal.");
        return true;
    }
    return Include(V(word), resolved.text);
}

// Splices the file into the input at the cursor, between two marker lines. It has to run while the
// cursor is still on the directive's line, before the line feed is read. A file that cannot be
// opened or read is reported and spliced as empty text, so parsing goes on; false is returned only
// for the two limits.
bool Preprocessor::Include(const PreprocessorValue& word, const char* name) {
    InputCursor& cursor = tokenizer.cursor;
    // Entries whose text has been read completely are dropped first, so the size of includeEnds_
    // is the current nesting depth and files included one after another do not add up.
    int32_t position = cursor.position;
    while (!includeEnds_.empty() && includeEnds_.back() <= position) includeEnds_.pop_back();
    if (includeEnds_.size() >= static_cast<size_t>(MAX_INCLUDE_DEPTH)) {
        ReportAt(word, "include files are nested too deeply.");
        return false;
    }

    // The name is taken relative to the directory of the file holding the directive, which the
    // markers keep current inside nested includes.
    BXString directory = BXI_GetDirectoryPart(tokenizer.fileName.text);
    std::string joined = directory.text ? directory.text : "";
    if (!joined.empty()) joined += '/';
    joined += name;
    BXString collapsed = BXI_CollapseParentDirs(joined.c_str());
    std::string path = collapsed.text ? collapsed.text : "";
    // A name the marker lines cannot carry is no file name.
    if (path.find_first_of("\"\n") != std::string::npos) {
        ReportAt(word, "include file was not found.");
        return true;
    }

    std::string text;
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path.c_str(), "r");
    if (!handle) {
        ReportAt(word, "include file was not found.");
    } else {
        int32_t size = handle->size;
        bool read = false;
        if (size >= 0 && size < INT32_MAX && size <= MAX_INCLUDED_TEXT) {
            std::string bytes(static_cast<size_t>(size), '\0');
            read = size == 0 || BX_FileSystem_ReadFile(&bytes[0], size, handle) == size;
            if (read) text = StripComments(bytes.c_str()).text;
        }
        BX_FileSystem_CloseFile(handle);
        if (!read) ReportAt(word, "include file could not be read.");
        if (recordTimes) {
            BX_FileInfo info;
            if (BX_FileSystem_GetFileInfo(path.c_str(), &info) && info.modification_time > newestSourceTime)
                newestSourceTime = info.modification_time;
        }
    }

    std::string splice = "\n@f \"" + path + "\" 1\n" + text + "\n@f \"" +
                         (tokenizer.fileName.text ? tokenizer.fileName.text : "") + "\" " +
                         std::to_string(static_cast<int64_t>(word.line) + 1);
    includedBytes_ += static_cast<int64_t>(splice.size());
    if (includedBytes_ > MAX_INCLUDED_TEXT) {
        ReportAt(word, "included text is too large.");
        return false;
    }
    const char* current = cursor.text && cursor.text->text ? cursor.text->text : "";
    // The new input is built completely before ownedText is set, because the current text may be
    // that same buffer. The part before the cursor is unchanged, so the cursor position stays
    // valid.
    std::string input(current, static_cast<size_t>(position));
    input += splice;
    input.append(current + position);
    cursor.ownedText.Set(input.c_str());
    cursor.text = &cursor.ownedText;
    cursor.length = static_cast<int32_t>(input.size());
    int32_t added = static_cast<int32_t>(splice.size());
    // The enclosing texts grew by the inserted bytes. With position 100 and a splice of 50 bytes,
    // an outer end at 300 moves to 350 and the new entry ends at 150.
    for (int32_t& end : includeEnds_) end += added;
    includeEnds_.push_back(position + added);
    // The marker lines take the include line's place in the output.
    skipLineEnd_ = true;
    return true;
}

// Copies the line at the cursor with its line feed. It relies on NextToken having moved back to
// the line start and has to run before the next token is read. An inactive line becomes an empty
// one, so line numbers still match.
void Preprocessor::PlainLine() {
    const InputCursor& cursor = tokenizer.cursor;
    const char* text = cursor.text && cursor.text->text ? cursor.text->text : "";
    const char* start = text + cursor.position;
    const char* end = std::strchr(start, '\n');
    size_t length = end ? static_cast<size_t>(end - start) + 1 : std::strlen(start);
    // Marker lines always pass, so files and lines stay right in inactive regions too.
    if (IsActive() || (start[0] == '@' && start[1] == 'f')) {
        out_.append(start, length);
    } else {
        out_ += '\n';
    }
}

// Gives the text that stands for a macro in the output. String literals get their quotes back when
// substituted into code, while the symbol list shows them bare.
std::string Preprocessor::ReplacementText(const PreprocessorMacro& macro, bool quoted) {
    const PreprocessorValue& value = macro.value;
    char buffer[64];
    if (value.type == VALUE_FLOAT) {
        // "%f" keeps six decimals, so the text is read back to see whether it still gives the same
        // float. 0.5 passes as 0.500000, but 1e-7 would become 0.000000 and takes the second form,
        // 1.00000001e-07. Nine significant digits are enough to restore a float exactly.
        std::snprintf(buffer, sizeof(buffer), "%f", value.number.f);
        if (std::strtof(buffer, nullptr) == value.number.f) return buffer;
        // "%f" would change the value (tiny or precise constants): the shortest exact form.
        std::snprintf(buffer, sizeof(buffer), "%.9g", value.number.f);
        // A number with neither a point nor an exponent would be read as an integer in the shader
        // code. The letters n and i leave nan and inf as they are.
        if (!std::strpbrk(buffer, ".eEni")) std::strcat(buffer, ".0");
        return buffer;
    }
    if (value.type == VALUE_INT) {
        std::snprintf(buffer, sizeof(buffer), "%i", value.number.i);
        return buffer;
    }
    if (macro.literal && quoted) return std::string("\"") + value.text + "\"";
    return value.text;
}

// The first loop finds the longest name so that the values line up in one column.
void Preprocessor::ListSymbols() {
    int width = 0;
    for (int i = 0; i < macros.Count(); ++i) width = std::max(width, BXI_GetStringLength(macros[i].name.text));
    for (int i = 0; i < macros.Count(); ++i)
        log->Append("%-*s %s\n", width, macros[i].name.text, ReplacementText(macros[i], false).c_str());
}

// Makes one pass over the output per macro, in table order. Text inserted for one macro is
// therefore searched for the macros after it in the table, but not again for itself or for earlier
// ones.
void Preprocessor::SubstituteMacros() {
    for (int m = 0; m < macros.Count(); ++m) {
        const std::string name = macros[m].name.text ? macros[m].name.text : "";
        // An empty name would match at each position without moving forward, so the loop below
        // would not end. The search skips the rebuild for names that do not occur.
        if (name.empty() || out_.find(name) == std::string::npos) continue;
        const std::string replacement = ReplacementText(macros[m], true);
        std::string result;
        result.reserve(out_.size());
        size_t from = 0;
        for (;;) {
            size_t at = out_.find(name, from);
            if (at == std::string::npos) break;
            size_t lineStart = out_.rfind('\n', at);
            lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
            // The rest of a marker line is copied untouched and the search resumes at its line
            // feed, so one match is enough to step over the whole line.
            if (IsMarkerLine(out_, lineStart)) {
                size_t lineEnd = out_.find('\n', at);
                lineEnd = lineEnd == std::string::npos ? out_.size() : lineEnd;
                result.append(out_, from, lineEnd - from);
                from = lineEnd;
                continue;
            }
            size_t after = at + name.size();
            // A name is replaced only as a whole word: MAX is replaced in MAX+1 but not in MAX_X
            // or xMAX. The neighbours are read from out_, which does not change during the pass,
            // and not from the partly built result.
            bool whole = (at == 0 || !IsWordCharacter(out_[at - 1])) && (after >= out_.size() || !IsWordCharacter(out_[after]));
            result.append(out_, from, at - from);
            if (whole) {
                result += replacement;
            } else {
                result.append(name);
            }
            from = after;
        }
        result.append(out_, from, std::string::npos);
        out_.swap(result);
    }
}

}  // namespace ShaderTool
