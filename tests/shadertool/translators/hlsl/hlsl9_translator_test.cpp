// The HLSL 9 translator: the interface structures, casts, matrix products, constants, offset
// sampling and its refusals, on sources parsed from text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlsl_test_support.h"
#include "shadertool/translators/hlsl9_translator.h"

using namespace ShaderTool;
using namespace hlsl_test;

namespace {

// Tests the HLSL 9 translator on small shaders held in strings. Each test fills a description of
// inputs, outputs, constants and textures, passes it with a source to the fixture's one entry
// point, and checks the resulting flag, text and log. Two tests compare whole texts, so layout and
// order count; the table of expressions looks only for fragments, and the refusals compare the log
// exactly. The translator and its log are new for each test but are reused by all the cases of a
// table.
class HLSL9TranslatorTest : public ::testing::Test {
protected:
    // Fixes the target to HLSL9, so a case gives only its description, stage and source. The
    // description must be complete before the call, because the declarations in the expected texts
    // follow from it.
    Translation Run(const ShaderDescription& d, int kind, const std::string& code) {
        return Translate(translator_, d, kind, code, HLSL9);
    }
    // Declared before the translator, which takes its address: members are constructed in this
    // order and destroyed in reverse, so the log outlives its user.
    MessageLog log_;
    HLSL9Translator translator_{&log_};
};

// Pins the order of the parts: input structure, sampler, output structure, entry point. The
// sampler has to precede main, which names it.
TEST_F(HLSL9TranslatorTest, PixelShaderWithTextureIsWrittenWholly) {
    ShaderDescription d;
    BasicDescription(d);
    AddTexture(d, "diffuse", TEXTURE_KIND_2D);
    Translation t = Run(d, SHADER_KIND_PIXEL,
                        "void main() { output.color = sampleTexture(texture.diffuse, input.color.xy) * input.color; }");
    ASSERT_TRUE(t.ok) << t.log;
    // An exact comparison: a changed tab or blank line in the translator's output fails here even
    // where the HLSL means the same.
    EXPECT_EQ(t.text,
              "struct PixelInput\n{\n\tfloat4 pos : POSITION;\n\tfloat4 color : COLOR0;\n};\n\n"
              "sampler _tex_diffuse : register(s0);\n\n"
              "struct PixelOutput\n{\n\tfloat4 color : COLOR0;\n};\n\n"
              "PixelOutput main(PixelInput input)\n{\n\tPixelOutput output;\n"
              "\toutput.color = tex2D(_tex_diffuse, input.color.xy) * input.color;\n\n\treturn output;\n}\n");
    // A successful translation must also be silent, so a message that leaves the ok flag set is
    // still caught.
    EXPECT_EQ(t.log, "");
}

TEST_F(HLSL9TranslatorTest, VertexShaderWithConstantsIsWrittenWholly) {
    ShaderDescription d;
    BasicDescription(d);
    // The 4 makes a square matrix, which the expected text declares as float4x4.
    AddConstant(d.vertexConstants, "wvp", TypeDescriptor(4, QUALIFIER_CONST, 0, false));
    Translation t = Run(d, SHADER_KIND_VERTEX,
                        "void main() { output.pos = input.position * constants.wvp; output.color = float4(1.0); }");
    ASSERT_TRUE(t.ok) << t.log;
    // The product must become mul with the vector first, since * in HLSL multiplies component by
    // component. The one-argument float4(1.0) becomes a cast that copies 1 to the four components.
    EXPECT_EQ(t.text,
              "struct VertexInput\n{\n\tfloat4 position : POSITION;\n};\n\n"
              "float4x4 _const_wvp;\n\n"
              "struct VertexOutput\n{\n\tfloat4 pos : POSITION;\n\tfloat4 color : COLOR0;\n};\n\n"
              "VertexOutput main(VertexInput input)\n{\n\tVertexOutput output;\n"
              "\toutput.pos = mul(input.position, _const_wvp);\n\toutput.color = (float4)(1.0f);\n\n"
              "\treturn output;\n}\n");
}

TEST_F(HLSL9TranslatorTest, ExpressionsAndDeclarations) {
    ShaderDescription v24;
    BasicDescription(v24);
    AddConstant(v24.vertexConstants, "wvp", TypeDescriptor(4, QUALIFIER_CONST, 0, false));
    AddTexture(v24, "diffuse", TEXTURE_KIND_2D);
    AddTexture(v24, "sky", TEXTURE_KIND_CUBE);
    ShaderDescription v22;
    BasicDescription(v22);
    // Set before the constants are added and before any translation. The cases that use this
    // description expect the names _const_k and _const_tint.
    v22.version = 0x20002;
    AddConstant(v22.vertexConstants, "k", TypeDescriptor(BASE_TYPE_INT, 4, QUALIFIER_CONST, 0, false));
    // Four components and three elements: declared as float4 _const_tint[3], so the index 1 used
    // below is in range.
    AddConstant(v22.vertexConstants, "tint", Float(4, 3));
    // Put at the start of vertex bodies so that both outputs are written and each case adds only
    // the statements it is about.
    const std::string set = "output.pos = input.position; output.color = input.position; ";
    // The description is held by pointer, so both descriptions must outlive the table. Kind 0 is
    // the vertex stage and 1 the pixel stage. Fragments may appear in any order, and text around
    // them is ignored.
    struct Case {
        const ShaderDescription* d;
        int kind;
        std::string code;
        std::vector<std::string> fragments;
    };
    // The check after the loop picks the offset sampling case by its position, 8 counting from 0;
    // a case inserted before it shifts that index.
    const Case cases[] = {
        // A constructor of one argument of another size is a cast; same sizes keep the constructor.
        {&v24, 0, "void main() { " + set + "float x = 2.0; float4 a = float4(x); float4 b = float4(x, x, x, x); "
                  "float3 v = float3(1.0, 2.0, 3.0); float3 w = float3(v); int4 i = int4(1); float2 n = float2(v); "
                  "float4x4 m4 = float4x4(v.x, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0); "
                  "float3x3 m3 = float3x3(m4); float4x4 k = float4x4(m4); }",
         {"float4 a = (float4)(x);", "float4 b = float4(x, x, x, x);", "float3 w = float3(v);", "int4 i = (int4)(1);",
          "float2 n = (float2)(v);", "float3x3 m3 = (float3x3)(m4);", "float4x4 k = float4x4(m4);"}},
        // An int vector converted implicitly gets a real cast, not an empty type name.
        {&v24, 0, "void main() { " + set + "int3 i = int3(1, 2, 3); float3 f = i; float s = 1; }",
         {"float3 f = (float3)(i);", "float s = 1.000000f;"}},
        {&v24, 0, "void main() { output.pos = input.position * constants.wvp; float4 v = input.position; "
                  "v *= constants.wvp; float4x4 m = constants.wvp * constants.wvp; output.color = v * 2.0; }",
         {"output.pos = mul(input.position, _const_wvp);", "v = mul(v, _const_wvp);", "float4x4 m = _const_wvp * _const_wvp;",
          "output.color = v * 2.0f;"}},
        // Version 2.2 constants are plain names; an int4 constant is stored as float4.
        {&v22, 0, "void main() { " + set + "int4 j = k; float4 c = tint[1]; }",
         {"float4 _const_k;\nfloat4 _const_tint[3];\n", "int4 j = int4(_const_k);", "float4 c = _const_tint[1];"}},
        {&v24, 0, "float g = 1.0; const float h = 2.0; float twice(float a) { return a * 2.0; } void main() { " + set + "}",
         {"static float g = 1.0f;\nstatic const float h = 2.0f;\n\nfloat twice(float a)\n{\n\treturn a * 2.0f;\n}\n"}},
        {&v24, 1, "void main() { output.color = input.color * input.face_direction; }",
         {"\tfloat4 color : COLOR0;\n\tfloat _facing : VFACE;\n};", "output.color = input.color * input._facing;"}},
        {&v24, 1, "void main() { if (input.is_front_facing) { output.color = input.color; } }",
         {"float _facing : VFACE;", "if ((input._facing > 0.0f))"}},
        {&v24, 1, "void main() { output.color = sampleTextureGrad(texture.diffuse, input.color.xy, input.color.zw, "
                  "input.color.zw) + sampleTexture(texture.sky, input.color.xyz) + sampleTextureLod(texture.sky, "
                  "input.color.xyz, 2.0) + sampleTextureLod(texture.diffuse, input.color.xy, 1.0); }",
         {"tex2Dgrad(_tex_diffuse, input.color.xy, input.color.zw, input.color.zw)", "texCUBE(_tex_sky, input.color.xyz)",
          "texCUBElod(_tex_sky, float4(input.color.xyz, 2.0f))", "tex2Dlod(_tex_diffuse, float4(input.color.xy, 0.0f, 1.0f))"}},
        // Offset sampling steps by the reciprocal size, declared once per texture.
        {&v24, 1, "void main() { output.color = sampleTextureLodOffset(texture.diffuse, input.color.xy, 0.0, int2(1, 0)) "
                  "+ sampleTextureLodOffset(texture.diffuse, input.color.xy, 1.0, int2(0, 1)); }",
         {"float2 _const_reciprocal_texture_dimensions_0;\n\nstruct PixelInput\n",
          "tex2Dlod(_tex_diffuse, float4(input.color.xy + _const_reciprocal_texture_dimensions_0 * int2(1, 0), 0.0f, 0.0f)) "
          "+ tex2Dlod(_tex_diffuse, float4(input.color.xy + _const_reciprocal_texture_dimensions_0 * int2(0, 1), 0.0f, 1.0f))"}},
        {&v24, 1, "void main() { }", {"PixelOutput main(PixelInput input)\n{\n\tPixelOutput output;\n\treturn output;\n}\n"}},
    };
    // A refused translation ends the test at once, while a missing fragment is reported and the
    // remaining ones are still looked for.
    for (const Case& c : cases) {
        Translation t = Run(*c.d, c.kind, c.code);
        ASSERT_TRUE(t.ok) << c.code << "\n" << t.log;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(t.text.find(fragment), std::string::npos) << c.code << "\nmissing: " << fragment << "\nin:\n" << t.text;
    }
    // Declared once although sampled twice.
    Translation twice = Run(v24, 1, cases[8].code);
    // The first and last occurrence coincide only if there is one or none, and none has already
    // failed in the loop, which looks for the declaration. For a texture 256 wide, the offset
    // int2(1, 0) times the reciprocal size moves u by 1/256, one texel.
    EXPECT_EQ(twice.text.find("float2 _const_reciprocal"), twice.text.rfind("float2 _const_reciprocal"));
}

// Translation goes on after a refusal: the source with ~ and & logs the same message twice, once
// per operation, and two unsupported functions are each named in source order.
TEST_F(HLSL9TranslatorTest, RefusalsAreLoggedAndClearOk) {
    ShaderDescription d;
    BasicDescription(d);
    const std::string set = "output.pos = input.position; output.color = input.position; ";
    const struct {
        int kind;
        std::string code;
        const char* log;
    } cases[] = {
        {0, "void main() { " + set + "int i = input.vertex_id; }", "Error: 'input.vertex_id' is not supported.\n"},
        {0, "void main() { " + set + "int i = input.instance_id; }", "Error: 'input.instance_id' is not supported.\n"},
        {0, "void main() { " + set + "int a = 1; int b = ~a; int c = a & b; }",
         "Error: bit-wise operations are not supported.\nError: bit-wise operations are not supported.\n"},
        {0, "void main() { " + set + "uint u = floatBitsToUint(1.0); float4 c = unpackUnorm4ToFloat4(u); }",
         "Error: function 'floatBitsToUint' is not supported.\nError: function 'unpackUnorm4ToFloat4' is not supported.\n"},
    };
    for (const auto& c : cases) {
        Translation t = Run(d, c.kind, c.code);
        EXPECT_FALSE(t.ok) << c.code;
        // The whole log is compared, so a message left over from the previous case would fail as
        // surely as a missing or additional one.
        EXPECT_EQ(t.log, c.log) << c.code;
    }
}

}  // namespace
