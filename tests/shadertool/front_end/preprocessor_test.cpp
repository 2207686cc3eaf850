// The preprocessor: directives and their state machine, predefined and extra symbols,
// substitution, includes with their markers, and the limits on nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shader_test_env.h"
#include "shadertool/front_end/preprocessor.h"

using namespace ShaderTool;

namespace {

// Holds copies of the texts, so a result stays valid when the next Run() clears the log and reuses
// the preprocessor.
struct Result {
    bool ok;
    std::string output;
    std::string log;
};

// Fixture with one preprocessor and one description for a whole test. Definitions and inputs
// pushed to description_ stay in force for later runs until they are popped.
class PreprocessorTest : public shader_test::ShaderToolTest {
protected:
    // The extras are a flat list of names and values in turn: {"X", "true", "Q", "1"} defines X
    // and then Q.
    Result Run(const std::string& code, int target = HLSL11, int kind = SHADER_KIND_PIXEL,
               const std::vector<std::string>& extras = {}, bool listSymbols = false) {
        ShaderSource source;
        // This path is the base for relative includes and the file name in messages.
        source.file.Set("res://s/main.bxsl");
        source.code.Set(code.c_str());
        source.line = 1;
        source.kind = kind;
        BXArray<BXString> definitions;
        for (const std::string& text : extras) definitions.Push(BXString(text.c_str()));
        log_.Clear();
        bool ok = preprocessor_.Preprocess(description_, target, source, listSymbols, definitions);
        return {ok, preprocessor_.output.text, log_.text.text};
    }
    // Whether the line "YES" survives.
    bool Active(const std::string& code, int target = HLSL11) {
        Result r = Run(code, target);
        EXPECT_TRUE(r.ok) << code << "\n" << r.log;
        return r.output.find("YES") != std::string::npos;
    }

    MessageLog log_;
    ShaderDescription description_;
    Preprocessor preprocessor_{&log_};
};

// Tokens of the preprocessed text as the parser's tokenizer sees them: text, file, line.
std::vector<std::string> Places(const std::string& output) {
    // Uses a log of its own, so messages from this second pass do not mix with those of the
    // preprocessor.
    MessageLog log;
    Tokenizer tokenizer(&log, nullptr);
    ShaderSource source;
    source.file.Set("res://s/main.bxsl");
    source.code.Set(output.c_str());
    source.line = 1;
    tokenizer.Reset();
    tokenizer.SetInput(source, false);
    std::vector<std::string> places;
    for (;;) {
        Token token;
        tokenizer.NextToken(token);
        if (token.code == TOKEN_END) break;
        // The file name is read from the tokenizer after each token, because a marker in the text
        // can change it between two tokens. The line comes from the token itself.
        places.push_back(std::string(token.text) + "@" + tokenizer.fileName.text + ":" + std::to_string(token.line));
    }
    return places;
}

TEST_F(PreprocessorTest, TargetsAndConditions) {
    struct Case {
        const char* code;
        int target;
        bool active;
    };
    // Numbers in conditions follow rules of their own: 010 equals 10, 0x10 does not equal 16, 7 /
    // 2 is 3 and 1.0 / 4 is 0.25. _PI counts as false although it has a value in the text. GLSL21
    // and GLSL31 share a target group that ESSL30 is not in, and an #if 0 also silences both
    // branches of an #if inside it.
    const Case cases[] = {
        {"#if _TARGET == _TARGET_HLSL11\nYES\n#endif\n", HLSL11, true},
        {"#if _TARGET == _TARGET_HLSL11\nYES\n#endif\n", HLSL12, false},
        {"#if _TARGET_GROUP == _TARGET_GLSL\nYES\n#endif\n", GLSL21, true},
        {"#if _TARGET_GROUP == _TARGET_GLSL\nYES\n#endif\n", GLSL31, true},
        {"#if _TARGET_GROUP == _TARGET_GLSL\nYES\n#endif\n", ESSL30, false},
        {"#if _TARGET == 128\nYES\n#endif", PSSL, true},
        {"#if _TEXTURE_COORDINATE_AXIS_V_POINTS_UP\nYES\n#endif\n", GLSL21, true},
        {"#if _TEXTURE_COORDINATE_AXIS_V_POINTS_UP\nYES\n#endif\n", SPIRV, false},
        {"#if defined(FOO)\nNO\n#else\nYES\n#endif\n", HLSL11, true},
        {"#if 0\n#if 1\nYES\n#else\nYES\n#endif\n#endif\n", HLSL11, false},
        {"#if 0\nNO\n#elif 1\nYES\n#else\nNO\n#endif\n", HLSL11, true},
        {"#if 1\nYES\n#elif 1\nNO\n#endif\n", HLSL11, true},
        {"#if 0\n#elif 0\n#else\nYES\n#endif\n", HLSL11, true},
        {"#define N 3\n#if N * 2 == 6\nYES\n#endif\n", HLSL11, true},
        {"#define F 1.5\n#if F > 1\nYES\n#endif\n", HLSL11, true},
        {"#if 0x10 == 16\nYES\n#endif\n", HLSL11, false},
        {"#if 010 == 10 && !0 && -2 < -1 && 7 / 2 == 3 && 1.0 / 4 == 0.25\nYES\n#endif\n", HLSL11, true},
        {"#if _PI\nNO\n#else\nYES\n#endif\n", HLSL11, true},
        {"  #  if 1\nYES\n#endif", HLSL11, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Active(c.code, c.target), c.active) << c.code;
}

TEST_F(PreprocessorTest, OutputKeepsOneLinePerInputLine) {
    Result r = Run("a\n#define X 2\n#if 0\nb\n#endif\nX /* c\n */ y // z\r\nX2 _X X_ (X)");
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.output, "a\n\n\n\n\n2     \n    y   \nX2 _X X_ (2)");

    // Several directives on one line, and a last line without a line feed.
    Result shared = Run("#if 1 #define Y 2\nY\n#endif");
    ASSERT_TRUE(shared.ok) << shared.log;
    EXPECT_EQ(shared.output, "\n2\n");
}

TEST_F(PreprocessorTest, Messages) {
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "#if 1\n";
    for (int i = 0; i < 8; ++i) eight += "#endif\n";
    struct Case {
        std::string code;
        const char* log;
    };
    // Most positions name the offending token: for "1/0" column 6 is the operator. An expression
    // that breaks off is reported at the token found instead, on the next line for "#if 1 +", and
    // a missing #endif at the end of the input.
    const Case cases[] = {
        {eight, "res://s/main.bxsl(8:2) error: too many nested if directives.\n"
                "res://s/main.bxsl(16:2) error: unexpected endif directive.\n"},
        {"#define A 1\n#define A 1\n", "res://s/main.bxsl(2:9) error: redefinition of 'A'.\n"},
        {"#define _X 1\n", "res://s/main.bxsl(1:9) error: identifiers must not start with an underscore.\n"},
        {"#define _TARGET 1\n", "res://s/main.bxsl(1:9) error: identifiers must not start with an underscore.\n"},
        {"#if 1\n", "res://s/main.bxsl(2:1) error: expected endif directive.\n"},
        {"#else\n#elif 1\n#endif\n",
         "res://s/main.bxsl(1:2) error: unexpected else directive.\nres://s/main.bxsl(2:2) error: unexpected elif "
         "directive.\nres://s/main.bxsl(3:2) error: unexpected endif directive.\n"},
        {"#if \"s\"\n#endif\n", "res://s/main.bxsl(1:5) error: syntax error\n"},
        {"#if 1 +\nx\n", "res://s/main.bxsl(2:1) error: syntax error\n"},
        {"#pragma once\n", "res://s/main.bxsl(1:2) error: syntax error\n"},
        {"#if 1/0\n#endif\n", "res://s/main.bxsl(1:6) error: division by zero.\n"},
        {"#if 1.5/0\n#endif\n", "res://s/main.bxsl(1:8) error: division by zero.\n"},
        {"#if f(1)\n#endif\n", "res://s/main.bxsl(1:5) error: undeclared function-like macro 'f'.\n"},
        {"#if _IS_ARRAY_NODE_DEFINED(\"vertex_input\")\n#endif\n", "res://s/main.bxsl(1:5) error: invalid arguments.\n"},
        {"#if _IS_ARRAY_NODE_DEFINED(\"images\", \"uv\")\n#endif\n", "res://s/main.bxsl(1:5) error: invalid array name.\n"},
        {"#include 5\n", "res://s/main.bxsl(1:2) error: expression must evaluate to a string literal.\n"},
        {"#include \"../../../etc/passwd\"\n", "res://s/main.bxsl(1:2) error: include file was not found.\n"},
        {"#define S \"txt\"\n#if S\n#endif\n",
         "res://s/main.bxsl(2:5) error: expression evaluating to a string literal is not allowed.\n"},
        {"#if 08\n#endif\n", "res://s/main.bxsl(1:5) error: unexpected digit in octal literal.\n"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.code);
        EXPECT_EQ(r.log, c.log) << c.code;
        // The octal message is the one case here that is logged without failing the run; the other
        // cases must return false.
        EXPECT_EQ(r.ok, std::string(c.log).find("octal") != std::string::npos) << c.code;
    }
}

TEST_F(PreprocessorTest, ArrayNodeQueries) {
    VertexInputVariable uv;
    uv.name.Set("uv");
    description_.vertexInputs.Push(uv);
    description_.pixelOutputs.Push(BXString("color"));
    EXPECT_TRUE(Active("#if _IS_ARRAY_NODE_DEFINED(\"vertex_input\", \"uv\")\nYES\n#endif\n"));
    EXPECT_FALSE(Active("#if _IS_ARRAY_NODE_DEFINED(\"vertex_input\", \"normal\")\nYES\n#endif\n"));
    // The query yields a number, so it can be combined with other operands in a condition.
    EXPECT_TRUE(Active("#if _IS_ARRAY_NODE_DEFINED(\"pixel_output\", \"color\") && 1\nYES\n#endif\n"));
}

TEST_F(PreprocessorTest, SubstitutionAndValues) {
    // One definition of each kind, as the kind decides how the value is written out: text gains
    // quotes, the int "0x10" becomes 0, the float "2.5f" becomes 2.500000 and the bool "true"
    // becomes 1.
    Definition general, count, scale, flag;
    general.name.Set("MODE");
    general.value.Set("fast");
    general.kind = DEFINITION_TEXT;
    count.name.Set("COUNT");
    count.value.Set("0x10");
    count.kind = DEFINITION_INT;
    scale.name.Set("SCALE");
    scale.value.Set("2.5f");
    scale.kind = DEFINITION_FLOAT;
    flag.name.Set("FLAG");
    flag.value.Set("true");
    flag.kind = DEFINITION_BOOL;
    for (const Definition* d : {&general, &count, &scale, &flag}) description_.definitions.Push(*d);

    Result r = Run("#define F 1.5\n#define EPS 0.0000001\n#define PI2 _PI\n#define T \"tex\"\n"
                   "_TARGET _PI F EPS PI2 T MODE COUNT SCALE FLAG RAY_FLAGS_OPAQUE",
                   HLSL11, SHADER_KIND_RGEN);
    ASSERT_TRUE(r.ok) << r.log;
    // _TARGET becomes the name of the target, not its number, and _PI keeps its digits and suffix.
    // PI2 takes its value from a directive, where _PI evaluates to 0. EPS is printed with an
    // exponent, since six decimals would turn it into 0.000000.
    EXPECT_EQ(r.output, "\n\n\n\n_TARGET_HLSL11 3.1415926536f 1.500000 1.00000001e-07 0 \"tex\" \"fast\" 0 2.500000 1 1");

    // A text definition that would break lines or not fit a value is refused.
    Definition lines;
    lines.name.Set("LINES");
    lines.value.Set("a\nb");
    lines.kind = DEFINITION_TEXT;
    description_.definitions.Push(lines);
    Result refused = Run("x");
    EXPECT_FALSE(refused.ok);
    // The source never uses LINES, so definitions are checked even when no text asks for them. The
    // message has no position because it concerns no place in the source.
    EXPECT_EQ(refused.log, "Error: definition 'LINES' has an invalid value.\n");
    // Without this the run below would be refused as well.
    description_.definitions.Pop();

    Result pixel = Run("RAY_FLAGS_OPAQUE", HLSL11, SHADER_KIND_PIXEL);
    EXPECT_EQ(pixel.output, "RAY_FLAGS_OPAQUE") << "ray flags only for rchit and rgen";
}

TEST_F(PreprocessorTest, ExtraDefinitions) {
    // Values are evaluated like directive values: N refers to W, defined before it, and gets
    // 2.500000. X is 0 because "true" has no value here, unlike in a definition of kind bool.
    Result r = Run("X Q W N", HLSL11, SHADER_KIND_PIXEL,
                   {"X", "true", "_Z", "1", "Q", "\"txt\"", "W", "2.5", "N", "W", "M", "_TARGET_HLSL9", "B", "\"open", "C", "a b", "D", "\"two\nlines\""});
    EXPECT_TRUE(r.ok) << "the extra-definition message does not fail the run";
    EXPECT_EQ(r.output, "0 \"txt\" 2.500000 2.500000");
    EXPECT_EQ(r.log,
              "Error: invalid additional preprocessor definition '_Z=1' specified.\n"
              "Error: invalid additional preprocessor definition 'M=_TARGET_HLSL9' specified.\n"
              "Error: invalid additional preprocessor definition 'B=\"open' specified.\n"
              "Error: invalid additional preprocessor definition 'C=a b' specified.\n"
              "Error: invalid additional preprocessor definition 'D=\"two\nlines\"' specified.\n");
    // The log is marked as failed although the run returned true, so the two have to be checked
    // separately.
    EXPECT_TRUE(log_.failed);
}

TEST_F(PreprocessorTest, ListSymbols) {
    Result r = Run("#define A 1\n", GLSL21, SHADER_KIND_VERTEX, {"EXTRA", "7"}, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "") << "listing produces no text";
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits at line feeds; text after the last one would be dropped, so a listed line counts here
    // when it ends in a line feed.
    for (size_t end; (end = r.log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.log.substr(start, end - start));
    ASSERT_EQ(lines.size(), 21u);
    const std::string pad(36 - 8, ' ');
    EXPECT_EQ(lines[0], "_HALF_PI" + pad + " 1.5707963268f");
    EXPECT_EQ(lines[16], "_TARGET_SPIRV" + std::string(36 - 13, ' ') + " 16");
    EXPECT_EQ(lines[17], "_TARGET" + std::string(36 - 7, ' ') + " _TARGET_GLSL21");
    EXPECT_EQ(lines[19], "_TEXTURE_COORDINATE_AXIS_V_POINTS_UP 1");
    EXPECT_EQ(lines[20], "EXTRA" + std::string(36 - 5, ' ') + " 7");
}

TEST_F(PreprocessorTest, IncludesFollowTheIncludingFile) {
    // "lib/a.bxsl" is looked up from the directory of b.bxsl, not from that of main.bxsl, and so
    // leads to lib/lib/a.bxsl.
    Put("res://s/lib/b.bxsl", "b1\n#include \"lib/a.bxsl\"\nb3 08");
    Put("res://s/lib/lib/a.bxsl", "a1\na2 // c\n");
    Put("res://s/common", "common1");
    Result r = Run("m1\n#include \"lib/b.bxsl\"\nm3\n#if 0\n#include \"lib/b.bxsl\"\n#endif\n#define NAME \"common\"\n#include NAME\nm9");
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(Places(r.output), (std::vector<std::string>{
                                    "m1@res://s/main.bxsl:1", "b1@res://s/lib/b.bxsl:1", "a1@res://s/lib/lib/a.bxsl:1",
                                    "a2@res://s/lib/lib/a.bxsl:2", "b3@res://s/lib/b.bxsl:3", "08@res://s/lib/b.bxsl:3",
                                    "m3@res://s/main.bxsl:3", "common1@res://s/common:1", "m9@res://s/main.bxsl:9"}));

    // An error in an included file names that file and its own line.
    Put("res://s/lib/bad.bxsl", "x\n#if\n#endif");
    Result bad = Run("#include \"lib/bad.bxsl\"\n");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.log, "res://s/lib/bad.bxsl(3:1) error: syntax error\n");

    // A short read is reported at the include word.
    Put("res://s/short.bxsl", "abc").shortRead = true;
    // The leading tab counts as four columns, which puts "#" in column 5 and the word in column 6.
    EXPECT_EQ(Run("\t#include \"short.bxsl\"").log, "res://s/main.bxsl(1:6) error: include file could not be read.\n");
}

TEST_F(PreprocessorTest, MacrosNeverRewriteMarkerLines) {
    // The path contains "s" and "f" as separate parts, both of them macro names below. If they
    // were replaced in a marker, the tokens would report a wrong file.
    Put("res://s/f/inc.bxsl", "f s y");
    Result r = Run("#define f 1\n#define s 2\n#include \"f/inc.bxsl\"\nf");
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(Places(r.output), (std::vector<std::string>{"1@res://s/f/inc.bxsl:1", "2@res://s/f/inc.bxsl:1",
                                                          "y@res://s/f/inc.bxsl:1", "1@res://s/main.bxsl:4"}));
}

TEST_F(PreprocessorTest, SelfIncludesEndAtTheDepthLimit) {
    Put("res://s/self.bxsl", "#include \"self.bxsl\"\n");
    // Two includes per level would double the work with each level if the run went on after the
    // limit. The single expected message shows that the first refusal ends it.
    Put("res://s/twice.bxsl", "#include \"twice.bxsl\"\n#include \"twice.bxsl\"\n");
    // G is defined before the nested include and stays defined inside it, so the inner copy skips
    // its block. Each of the two copies then adds one "ok".
    Put("res://s/guarded.bxsl", "#if !defined(G)\n#define G\n#include \"guarded.bxsl\"\n#endif\nok");
    for (const char* file : {"self.bxsl", "twice.bxsl"}) {
        Result r = Run(std::string("#include \"") + file + "\"\n");
        EXPECT_FALSE(r.ok) << file;
        EXPECT_EQ(r.log, std::string("res://s/") + file + "(1:2) error: include files are nested too deeply.\n");
    }
    Result guarded = Run("#include \"guarded.bxsl\"\n");
    EXPECT_TRUE(guarded.ok) << guarded.log;
    EXPECT_EQ(Places(guarded.output).size(), 2u) << guarded.output;
}

}  // namespace
