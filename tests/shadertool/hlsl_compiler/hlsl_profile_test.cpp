// The D3DCompile profiles and the message the compiler's own output becomes.
#include <gtest/gtest.h>

#include <string>

#include "shadertool/descriptions/shader_types.h"
#include "shadertool/hlsl_compiler/hlsl_compiler.h"

namespace {

using namespace ShaderTool;

// Target and level are both expected to match as whole values, not bit by bit. HLSL9 | HLSL11
// therefore gives an empty profile, while HLSL11_DEFAULT | HLSL11_LOW keeps the prefix "ps_" and
// gets no suffix. Level 0 gives 3_0 on HLSL9 and on HLSL11.
TEST(HLSLProfile, KindPrefixAndLevelSuffixForTheHLSLTargetsOnly) {
    const struct {
        uint32_t target, level;
        int32_t kind;
        const char* profile;
    } cases[] = {
        {HLSL11, HLSL11_DEFAULT, SHADER_KIND_VERTEX, "vs_4_0"},
        {HLSL11, HLSL11_DEFAULT, SHADER_KIND_PIXEL, "ps_4_0"},
        {HLSL11, HLSL11_LOW, SHADER_KIND_PIXEL, "ps_4_0_level_9_1"},
        {HLSL11, HLSL11_XBOX, SHADER_KIND_VERTEX, "vs_5_0"},
        {HLSL11, 0, SHADER_KIND_VERTEX, "vs_3_0"},
        {HLSL9, 0, SHADER_KIND_PIXEL, "ps_3_0"},
        {HLSL11, HLSL12_DEFAULT, SHADER_KIND_VERTEX, "vs_"},  // a level without a suffix
        {HLSL11, HLSL11_DEFAULT | HLSL11_LOW, SHADER_KIND_PIXEL, "ps_"},
        {HLSL11, HLSL11_DEFAULT, SHADER_KIND_RCHIT, ""},      // neither vertex nor pixel
        {HLSL11, 0, SHADER_KIND_INVALID, ""},
        {HLSL12, HLSL11_DEFAULT, SHADER_KIND_VERTEX, ""},     // other targets
        {GLSL21, 0, SHADER_KIND_VERTEX, ""},
        {HLSL9 | HLSL11, 0, SHADER_KIND_VERTEX, ""},
    };
    for (const auto& c : cases) {
        const BXString profile = GetHLSLProfile(c.target, c.level, c.kind);
        // "No profile" has to be an empty string rather than a null, so this stops the test before
        // the text is compared.
        ASSERT_NE(profile.text, nullptr);
        EXPECT_STREQ(profile.text, c.profile) << c.target << "/" << c.level << "/" << c.kind;
    }
}

TEST(HLSLCompilationOutput, TitledByLevelWithTheTrailingLineBreaksCut) {
    const struct {
        uint32_t level;
        // The 41 in the first case is 38 characters of message plus a carriage return and two line
        // feeds. The appended NUL makes size() 42, so the terminator lies inside the length that
        // is passed on. The second case has no NUL and must end at its length.
        std::string blob;  // as the compiler hands it over, NUL included
        const char* logged;
    } cases[] = {
        {HLSL11_DEFAULT, std::string("x.hlsl(3,5): warning X3206: truncation\r\n\n", 41) + '\0',
         "- Compilation output (HLSL11_DEFAULT):\nx.hlsl(3,5): warning X3206: truncation\n\n"},
        {0, "line one\nline two\n", "- Compilation output:\nline one\nline two\n\n"},
        {HLSL11_LOW, "", "- Compilation output (HLSL11_LOW):\n\n"},
    };
    for (const auto& c : cases) {
        MessageLog log;
        ReportCompilationOutput(log, c.level, c.blob.data(), c.blob.size());
        EXPECT_STREQ(log.text.text, c.logged);
        // Output alone is not a failure. Even the zero-length blob logs its title and sets
        // hasOutput, but failed stays false.
        EXPECT_TRUE(log.hasOutput);
        EXPECT_FALSE(log.failed);
    }
    // Text after a NUL inside the blob is not the compiler's message.
    MessageLog log;
    const char blob[] = "warning\0garbage";
    // sizeof counts 16 bytes: "warning", the inner NUL, "garbage" and the closing NUL. Only the
    // first 7 may reach the log.
    ReportCompilationOutput(log, 0, blob, sizeof(blob));
    EXPECT_STREQ(log.text.text, "- Compilation output:\nwarning\n\n");
}

}  // namespace
