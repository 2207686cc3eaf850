// Every vertex and pixel shader of the corpus that translates for HLSL11 compiles with the
// platform's D3DCompile at the profiles the Direct3D 11 build uses: vs_4_0/ps_4_0 at run time,
// vs_4_0_level_9_1/ps_4_0_level_9_1 for the texts translated with HLSL11_LOW, and vs_5_0/ps_5_0
// for the console level HLSL11_XBOX; the HLSL9 texts at vs_3_0/ps_3_0. Windows only (run under
// Wine here).
#include <windows.h>
#include <d3dcommon.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shadertool/translators/translator.h"
#include "support/translate_for_test.h"

using namespace ShaderTool;

namespace {

using D3DCompileFunction = HRESULT(WINAPI*)(const void* data, SIZE_T size, const char* name, const void* defines,
                                            void* include, const char* entry, const char* target, UINT flags1,
                                            UINT flags2, ID3DBlob** code, ID3DBlob** errors);

D3DCompileFunction LoadD3DCompile() {
    for (const char* name : {"d3dcompiler_47.dll", "d3dcompiler_46.dll", "d3dcompiler_43.dll"}) {
        if (HMODULE library = LoadLibraryA(name))
            if (auto compile = reinterpret_cast<D3DCompileFunction>(GetProcAddress(library, "D3DCompile"))) return compile;
    }
    return nullptr;
}

// Empty on success, else the compiler's messages.
std::string Compile(D3DCompileFunction compile, const std::string& text, const char* profile) {
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    HRESULT result = compile(text.data(), text.size(), "shader.hlsl", nullptr, nullptr, "main", profile, 0, 0, &code, &errors);
    std::string messages;
    if (errors) {
        messages.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        errors->Release();
    }
    if (code) code->Release();
    if (SUCCEEDED(result)) return "";
    return messages.empty() ? "failed without a message" : messages;
}

// Wine's compiler is not complete. Each of these rejections is of text that the HLSL front end of
// the reference GLSL/HLSL compiler accepts (the native corpus check) and that the HLSL language
// allows; file null: any corpus file.
const struct {
    const char* file;
    const char* message;
} kWineGaps[] = {
    {nullptr, "Aborting due to not yet implemented feature"},
    {nullptr, "Method 'SampleGrad' is not defined"},
    {nullptr, "Function \"acos\" is not defined"},
    {nullptr, "Function \"smoothstep\" is not defined"},
    {nullptr, "Function \"transpose\" is not defined"},
    {nullptr, "Function \"tex2D\" is not defined"},  // the shader model 3 sampling functions
    {nullptr, "Function \"tex3D\" is not defined"},
    {nullptr, "Function \"texCUBE\" is not defined"},
    {"stage_inputs.xml", "Invalid semantic 'VFACE'"},
    {"bitwise.xml", "syntax error, unexpected '='"},                  // compound bit-wise assignments
    {"global_arrays.xml", "syntax error, unexpected '[', expecting ')'"},  // array parameters
    {"language.xml", "Function \"weight\" is not defined"},          // prototypes
    {"lit_mesh.xml", "syntax error, unexpected KW_BREAK"},
    {"skinning.xml", "Array index is not scalar"},                    // a vector component as index
    {"stage_inputs.xml", "Invalid semantic 'SV_InstanceID'"},
};

bool IsWineGap(const std::string& file, const std::string& messages) {
    for (const auto& gap : kWineGaps)
        if ((!gap.file || file == gap.file) && messages.find(gap.message) != std::string::npos) return true;
    return false;
}

class HLSLD3DCompileTest : public shader_test::TranslateForTest {};

TEST_F(HLSLD3DCompileTest, TranslatedCorpusCompilesAtTheRunTimeProfiles) {
    D3DCompileFunction compile = LoadD3DCompile();
    ASSERT_NE(compile, nullptr) << "no D3DCompile";
    const struct {
        uint32_t target;
        uint32_t levels;
        const char* profile;  // after "vs_" or "ps_"
    } profiles[] = {
        {HLSL11, HLSL11_DEFAULT, "4_0"},
        {HLSL11, HLSL11_DEFAULT | HLSL11_LOW, "4_0_level_9_1"},
        {HLSL11, HLSL11_XBOX, "5_0"},
        {HLSL9, 0, "3_0"},
    };
    for (const auto& profile : profiles) {
        int compiled = 0;
        for (const std::string& name : shader_test::CorpusShaderXMLs()) {
            ASSERT_TRUE(LoadCorpus(name)) << name << "\n" << Log();
            if (!(Description().targetMask & profile.target)) continue;
            for (int kind : {SHADER_KIND_VERTEX, SHADER_KIND_PIXEL}) {
                if (!SourceFor(kind, profile.target)) continue;
                shader_test::TranslateOptions options;
                options.levelMask = profile.levels;
                shader_test::Translation t = Translate(kind, profile.target, options);
                if (!t.ok) continue;  // refused on purpose; the refusals have tests of their own
                const std::string name_of_profile = std::string(kind ? "ps_" : "vs_") + profile.profile;
                std::string messages = Compile(compile, t.text, name_of_profile.c_str());
                if (!messages.empty() && IsWineGap(name, messages)) continue;
                EXPECT_EQ(messages, "") << name << " " << name_of_profile << "\n" << t.text;
                ++compiled;
            }
        }
        std::printf("%s: %d texts compiled\n", profile.profile, compiled);
        EXPECT_GE(compiled, profile.target == HLSL9 ? 20 : 25) << profile.profile;
    }
}

}  // namespace
