// The run-time HLSL compiler under Wine, against the system's compiler library: profiles as the
// compiler sees them, compiled code, warnings and errors in the message log, the library search
// and the set-up. BRAXO_EXPECT_COMPILER names the library the search should settle on ("none"
// when every version is switched off).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shadertool/descriptions/shader_types.h"
#include "shadertool/driver/translation_context.h"
#include "shadertool/hlsl_compiler/hlsl_compiler.h"

namespace {

using namespace ShaderTool;

// Compiles tiny shaders with HLSLCompiler and checks the resulting bytes, the message log and what
// happens to the output buffer. The fixture gives each of its tests a fresh log, compiler and
// buffer, and skips them when no library is expected. The set-up and library tests go through the
// shared TranslationContext instead, so each ends by destroying it, which lets the next one start
// without a compiler.
const char kVertex[] = "float4 main(float4 position : POSITION) : SV_POSITION { return position; }\n";
const char kPixel[] = "float4 main() : SV_TARGET { return float4(1.0, 0.0, 0.0, 1.0); }\n";
// Used for the case that compiles to vs_3_0: the output carries the Direct3D 9 semantic POSITION
// where kVertex has SV_POSITION.
const char kVertex3[] = "float4 main(float4 position : POSITION) : POSITION { return position; }\n";

// Falls back to d3dcompiler_47.dll when the variable is unset. A name set there must be in lower
// case, because ModuleName lowers the one it is compared with.
std::string ExpectedLibrary() {
    const char* name = std::getenv("BRAXO_EXPECT_COMPILER");
    return name ? name : "d3dcompiler_47.dll";
}

// Reduces the full path of a loaded module to its file name in lower case, so neither the system
// directory nor the spelling of the name matters to the comparison.
std::string ModuleName(void* module) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(static_cast<HMODULE>(module), path, sizeof(path));
    const char* base = std::strrchr(path, '\\');
    std::string name = base ? base + 1 : path;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

class HLSLCompilerTest : public testing::Test {
protected:
    // Skipping or failing an assertion here keeps the test body from running, so the tests can
    // rely on an initialized compiler.
    void SetUp() override {
        if (ExpectedLibrary() == "none") GTEST_SKIP() << "no compiler library in this run";
        ASSERT_TRUE(compiler.Initialize(0));
    }
    // Built from the length and not as a C string, since compiled code contains zero bytes. A
    // buffer without data gives an empty string.
    std::string Code() const { return output.data ? std::string(output.data, output.length) : ""; }

    // Has to precede compiler, which is constructed with its address.
    MessageLog log;
    HLSLCompiler compiler{&log};
    BXByteBuffer output;
};

TEST_F(HLSLCompilerTest, TheProfileOfKindAndLevelReachesTheCompiler) {
    const struct {
        uint32_t level;
        int32_t kind;
        const char* source;
        bool ok;
        // A std::string because the vs_3_0 code begins with a zero byte: a plain C string would
        // end there, so that row passes the length 4 explicitly.
        std::string magic;  // the code's first bytes
    } cases[] = {
        {HLSL11_DEFAULT, SHADER_KIND_VERTEX, kVertex, true, "DXBC"},  // vs_4_0
        {HLSL11_LOW, SHADER_KIND_PIXEL, kPixel, true, "DXBC"},        // ps_4_0_level_9_1
        {HLSL11_DEFAULT, SHADER_KIND_PIXEL, kPixel, true, "DXBC"},    // ps_4_0
        {0, SHADER_KIND_VERTEX, kVertex3, true, std::string("\x00\x03\xFE\xFF", 4)},  // vs_3_0 byte code
        {HLSL12_DEFAULT, SHADER_KIND_VERTEX, kVertex, false, ""}, // "vs_": no such profile
        {HLSL11_DEFAULT, SHADER_KIND_RCHIT, kVertex, false, ""},  // the empty profile
    };
    for (const auto& c : cases) {
        log.Clear();
        // A new buffer for each row, because Compile appends and the check below looks at the
        // first four bytes.
        BXByteBuffer code;
        EXPECT_EQ(compiler.Compile(HLSL11, c.level, c.kind, BXString(c.source), code), c.ok)
            << c.level << "/" << c.kind << "\n" << log.text.text;
        EXPECT_EQ(log.failed, !c.ok) << log.text.text;
        if (c.ok) {
            // Stops the test before four bytes are read from a shorter buffer.
            ASSERT_GE(code.length, 4);
            EXPECT_EQ(std::string(code.data, 4), c.magic) << c.level << "/" << c.kind;
        } else {
            // A failed compile must leave the buffer empty, not partly filled.
            EXPECT_EQ(code.length, 0);
            EXPECT_NE(std::strstr(log.text.text, "Error: compilation failed.\n"), nullptr) << log.text.text;
        }
    }
}

TEST_F(HLSLCompilerTest, CodeIsAppendedToWhatTheOutputHolds) {
    output.WriteBytes("abc", 3);
    ASSERT_TRUE(compiler.Compile(HLSL11, HLSL11_DEFAULT, SHADER_KIND_VERTEX, BXString(kVertex), output));
    const std::string code = Code();
    // Three bytes were there before and "DXBC" takes four, so real code has to make the total
    // longer than seven.
    ASSERT_GT(code.size(), 7u);
    EXPECT_EQ(code.substr(0, 7), "abcDXBC");

    // An external buffer too small for the code is left alone and the compile fails.
    char small[8] = "1234567";
    BXByteBuffer external;
    external.data = small;
    external.capacity = sizeof(small);
    // Two of the eight bytes count as used, which leaves six, far too few for a compiled shader.
    external.length = 2;
    // The data points at a local array, so the buffer must neither grow nor free it.
    external.external_memory = true;
    log.Clear();
    EXPECT_FALSE(compiler.Compile(HLSL11, HLSL11_DEFAULT, SHADER_KIND_VERTEX, BXString(kVertex), external));
    EXPECT_EQ(external.length, 2);
    // The array still holds its old text, so nothing was written before the lack of space was
    // noticed.
    EXPECT_STREQ(small, "1234567");
    EXPECT_TRUE(log.failed);
}

TEST_F(HLSLCompilerTest, WarningsAreReportedAndTheCodeIsUsed) {
    // Implicit truncation of a vector is a warning, not an error.
    const char source[] =
        "float4 main(float4 position : POSITION) : SV_POSITION { float2 xy = position; return float4(xy, 0, 1); }\n";
    ASSERT_TRUE(compiler.Compile(HLSL11, HLSL11_DEFAULT, SHADER_KIND_VERTEX, BXString(source), output)) << log.text.text;
    EXPECT_EQ(Code().substr(0, 4), "DXBC");
    const std::string text = log.text.text;
    // With start position 0, rfind can only match at the beginning, so this tests for a prefix.
    EXPECT_EQ(text.rfind("- Compilation output (HLSL11_DEFAULT):\n", 0), 0u) << text;
    EXPECT_NE(text.find("Implicit truncation of vector type."), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    // Output and failure are separate flags: a warning sets the first and leaves the second clear,
    // so callers cannot take any output as a sign of failure.
    EXPECT_TRUE(log.hasOutput);
    EXPECT_FALSE(log.failed);
}

TEST_F(HLSLCompilerTest, AFailedCompileReportsAndLeavesTheOutputAlone) {
    output.WriteBytes("xyz", 3);
    const char source[] = "float4 main() : SV_TARGET { return undefined_name; }\n";
    EXPECT_FALSE(compiler.Compile(HLSL11, HLSL11_LOW, SHADER_KIND_PIXEL, BXString(source), output));
    EXPECT_EQ(Code(), "xyz");
    const std::string text = log.text.text;
    // On failure the error line comes before the compiler's own output; with mere warnings the log
    // starts at the output heading.
    EXPECT_EQ(text.rfind("Error: compilation failed.\n- Compilation output (HLSL11_LOW):\n", 0), 0u) << text;
    EXPECT_NE(text.find("undefined_name"), std::string::npos) << text;
    EXPECT_TRUE(log.failed);
}

// The set-up makes one compiler for HLSL11 and the translators of the targets.
TEST_F(HLSLCompilerTest, SetUpMakesTheCompilerOnceAndEndsTheOutputPathWithASlash) {
    TranslationContext& c = GetTranslationContext();
    ASSERT_TRUE(SetupTranslationContext(HLSL11 | GLSL21, HLSL11_DEFAULT, BXString("user://shaders"), true));
    Compiler* made = c.compilers[COMPILER_GROUP_HLSL];
    ASSERT_NE(dynamic_cast<HLSLCompiler*>(made), nullptr);
    // GLSL21 was requested as well, but it only gets a translator and no run-time compiler.
    EXPECT_EQ(c.compilers[COMPILER_GROUP_GLSL], nullptr);
    EXPECT_NE(c.translators[5], nullptr);
    EXPECT_NE(c.translators[2], nullptr);
    // The slot of a target that was not requested stays empty.
    EXPECT_EQ(c.translators[4], nullptr);
    EXPECT_STREQ(c.outputPath.text, "user://shaders/");
    EXPECT_TRUE(c.checkUpToDate);
    EXPECT_TRUE(c.preprocessor.recordTimes);

    const struct {
        const char* path;
        const char* kept;
    } paths[] = {{"out\\", "out\\"}, {"out/", "out/"}, {"", ""}, {nullptr, nullptr}};
    // A path that already ends in either kind of slash is kept. An empty path stays empty, because
    // an added slash would turn it into the root directory, and a null path stays null. Repeating
    // the set-up also replaces the flags of the earlier call.
    for (const auto& p : paths) {
        ASSERT_TRUE(SetupTranslationContext(HLSL11, HLSL11_LOW, BXString(p.path), false));
        EXPECT_EQ(c.compilers[COMPILER_GROUP_HLSL], made);  // never a second one
        if (p.kept) {
            EXPECT_STREQ(c.outputPath.text, p.kept);
        } else {
            EXPECT_EQ(c.outputPath.text, nullptr);
        }
        EXPECT_FALSE(c.checkUpToDate);
        EXPECT_FALSE(c.preprocessor.recordTimes);
    }
    DestroyTranslationContext();
}

// Does not use the fixture, whose SetUp would skip it when no library is expected, the very case
// that the first branch checks.
TEST(HLSLCompilerLibrary, TheSearchSettlesOnTheNewestLibraryWithD3DCompile) {
    TranslationContext& c = GetTranslationContext();
    const std::string expected = ExpectedLibrary();
    const bool ok = SetupTranslationContext(HLSL11, HLSL11_DEFAULT, BXString(), false);
    HLSLCompiler* compiler = dynamic_cast<HLSLCompiler*>(c.compilers[COMPILER_GROUP_HLSL]);
    if (expected == "none") {
        EXPECT_FALSE(ok);
        EXPECT_EQ(compiler, nullptr);
        // The failure goes to the output log, and the message log stays empty.
        EXPECT_STREQ(c.outputLog.text.text, "Failed to initialize the compiler for target 'HLSL11':\nError: unknown error.\n");
        EXPECT_TRUE(c.outputLog.failed);
        EXPECT_STREQ(c.messageLog.text.text, "");
        // Nothing is kept that could be asked to compile; a later set-up looks again.
        EXPECT_FALSE(SetupTranslationContext(HLSL11, HLSL11_DEFAULT, BXString(), false));
        EXPECT_EQ(c.compilers[COMPILER_GROUP_HLSL], nullptr);
    } else {
        // An assertion, because the lines below follow the compiler and library pointers.
        ASSERT_TRUE(ok) << c.outputLog.text.text;
        ASSERT_NE(compiler, nullptr);
        ASSERT_NE(compiler->library->module, nullptr);
        EXPECT_NE(compiler->library->compile, nullptr);
        EXPECT_EQ(ModuleName(compiler->library->module), expected);
        BXByteBuffer code;
        EXPECT_TRUE(compiler->Compile(HLSL11, HLSL11_DEFAULT, SHADER_KIND_PIXEL, BXString(kPixel), code));
        // The library stays loaded while the compiler lives and goes with it.
        HMODULE module = static_cast<HMODULE>(compiler->library->module);
        char name[MAX_PATH];
        DestroyTranslationContext();
        // The call returns 0 for a handle that is no longer loaded. This works only while nothing
        // else in the process holds the library, so a compiler left over from another test would
        // make it fail.
        EXPECT_EQ(GetModuleFileNameA(module, name, sizeof(name)), 0u);
    }
    // After the else branch this is the second call in a row, so destroying an already destroyed
    // context has to be harmless.
    DestroyTranslationContext();
}

}  // namespace
