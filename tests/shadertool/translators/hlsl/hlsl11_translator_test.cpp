// The HLSL 11 translator: constant buffers, system values, sampling methods, the level-dependent
// refusal of bit-wise operators.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hlsl_test_support.h"
#include "shadertool/translators/hlsl11_translator.h"

using namespace ShaderTool;
using namespace hlsl_test;

namespace {

// Each test gets a fresh translator, but all runs within one test share it. log_ is declared
// before translator_ because the translator is created with its address; members are destroyed in
// reverse order, so the log also outlives it.
class HLSL11TranslatorTest : public ::testing::Test {
protected:
    Translation Run(const ShaderDescription& d, int kind, const std::string& code, uint32_t levels = HLSL11_DEFAULT) {
        return Translate(*translator_, d, kind, code, HLSL11, levels);
    }
    MessageLog log_;
    std::unique_ptr<Translator> translator_{CreateTranslator(HLSL11, &log_)};
};

// Compares the entire text, so tabs, blank lines and the order of the declarations all count. The
// one texture of the description becomes a sampler and a texture object with the same register
// number, s0 and t0.
TEST_F(HLSL11TranslatorTest, PixelShaderWithTextureIsWrittenWholly) {
    ShaderDescription d;
    BasicDescription(d);
    AddTexture(d, "diffuse", TEXTURE_KIND_2D);
    Translation t = Run(d, SHADER_KIND_PIXEL,
                        "void main() { output.color = sampleTexture(texture.diffuse, input.color.xy) * input.color; }");
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.text,
              "#pragma warning(disable : 3078)\n\n"
              "struct PixelInput\n{\n\tfloat4 pos : SV_POSITION;\n\tfloat4 color : COLOR0;\n};\n\n"
              "SamplerState _smp_diffuse : register(s0);\nTexture2D _tex_diffuse : register(t0);\n\n"
              "struct PixelOutput\n{\n\tfloat4 color : SV_TARGET0;\n};\n\n"
              "PixelOutput main(PixelInput input)\n{\n\tPixelOutput output;\n"
              "\toutput.color = _tex_diffuse.Sample(_smp_diffuse, input.color.xy) * input.color;\n\n\treturn output;\n}\n");
}

TEST_F(HLSL11TranslatorTest, InterfaceAndExpressions) {
    ShaderDescription d;
    BasicDescription(d);
    // Vertex and pixel constants are separate lists, yet both come out as a buffer named
    // Constants. The vertex case must show only wvp, the pixel case only tint and offsets.
    AddConstant(d.vertexConstants, "wvp", TypeDescriptor(4, QUALIFIER_CONST, 0, false));
    AddConstant(d.pixelConstants, "tint", Float(4));
    // The 2 is the array size, which the expected text shows as int4 _const_offsets[2].
    AddConstant(d.pixelConstants, "offsets", TypeDescriptor(BASE_TYPE_INT, 4, QUALIFIER_CONST, 2, false));
    // Registers follow the order of these calls: diffuse gets 0, volume 1 and sky 2, as the
    // expected t1, s2 and t2 below rely on. Inserting a texture in between shifts them.
    AddTexture(d, "diffuse", TEXTURE_KIND_2D);
    AddTexture(d, "volume", TEXTURE_KIND_3D);
    AddTexture(d, "sky", TEXTURE_KIND_CUBE);
    struct Case {
        int kind;
        std::string code;
        std::vector<std::string> fragments;
    };
    // Kind 0 is the vertex stage and 1 the pixel stage. A case lists only the fragments it cares
    // about. The matrix product must become mul with its operands in the written order. In the
    // last case a conversion from int3 to float3 and a float4 made from one scalar both become
    // casts, since an HLSL constructor wants a value for every component.
    const Case cases[] = {
        {0, "void main() { output.pos = input.position * constants.wvp; output.color = input.position; "
            "int i = input.instance_id + input.vertex_id; }",
         {"struct VertexInput\n{\n\tfloat4 position : POSITION;\n\tuint _instance_id : SV_InstanceID;\n"
          "\tuint _vertex_id : SV_VertexID;\n};\n",
          "cbuffer Constants\n{\n\tfloat4x4 _const_wvp;\n};\n", "int i = input._instance_id + input._vertex_id;",
          "output.pos = mul(input.position, _const_wvp);"}},
        // The facing is a bool here; face_direction still reads +1 or -1.
        {1, "void main() { output.color = input.color * input.face_direction; if (input.is_front_facing) "
            "{ output.color = constants.tint; } }",
         {"\tfloat4 color : COLOR0;\n\tbool _facing : SV_IsFrontFace;\n};",
          "output.color = input.color * (input._facing ? 1.0f : -1.0f);", "if ((input._facing > 0.0f))",
          "cbuffer Constants\n{\n\tfloat4 _const_tint;\n\tint4 _const_offsets[2];\n};\n"}},
        {1, "void main() { output.color = sampleTextureGrad(texture.diffuse, input.color.xy, input.color.zw, "
            "input.color.zw) + sampleTextureLod(texture.sky, input.color.xyz, 1.0) + sampleTextureLodOffset("
            "texture.volume, input.color.xyz, 2.0, int3(1, 0, 0)) + sampleTexture(texture.volume, input.color.xyz); }",
         {"_tex_diffuse.SampleGrad(_smp_diffuse, input.color.xy, input.color.zw, input.color.zw)",
          "_tex_sky.SampleLevel(_smp_sky, input.color.xyz, 1.0f)",
          "_tex_volume.SampleLevel(_smp_volume, input.color.xyz, 2.0f, int3(1, 0, 0))",
          "_tex_volume.Sample(_smp_volume, input.color.xyz)", "Texture3D _tex_volume : register(t1);",
          "SamplerState _smp_sky : register(s2);\nTextureCube _tex_sky : register(t2);\n"}},
        {0, "void main() { output.pos = input.position; output.color = input.position; int3 i = int3(1, 2, 3); "
            "float3 f = i; float4 g = float4(f.x); int a = 6; int b = a & 3; }",
         {"float3 f = (float3)(i);", "float4 g = (float4)(f.x);", "int b = a & 3;"}},
    };
    for (const Case& c : cases) {
        Translation t = Run(d, c.kind, c.code);
        ASSERT_TRUE(t.ok) << c.code << "\n" << t.log;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(t.text.find(fragment), std::string::npos) << "missing: " << fragment << "\nin:\n" << t.text;
    }
}

TEST_F(HLSL11TranslatorTest, RefusalsDependOnTheLevelMask) {
    ShaderDescription d;
    BasicDescription(d);
    const std::string set = "output.pos = input.position; output.color = input.position; ";
    // Holds four bit-wise operators: &, |=, ~ and <<. Each one logs its own message, so the low
    // level expects the message four times; translation goes on after the first refusal.
    const std::string bitwise = "void main() { " + set + "int a = 6; int b = a & 3; b |= ~a; uint c = 1u << 2u; }";
    const char* lowMessage = "Error: bit-wise operations are not supported in level 'HLSL11_LOW'.\n";
    // One set HLSL11_LOW bit is enough to refuse, alone or beside the default level, while
    // HLSL11_XBOX changes nothing. The last case is refused at the default level because the
    // functions themselves are unsupported, so its messages name no level.
    const struct {
        std::string code;
        uint32_t levels;
        std::string log;
    } cases[] = {
        {bitwise, HLSL11_DEFAULT, ""},
        {bitwise, HLSL11_DEFAULT | HLSL11_XBOX, ""},
        {bitwise, HLSL11_DEFAULT | HLSL11_LOW, std::string(lowMessage) + lowMessage + lowMessage + lowMessage},
        {bitwise, HLSL11_LOW, std::string(lowMessage) + lowMessage + lowMessage + lowMessage},
        {"void main() { " + set + "uint u = floatBitsToUint(1.0); float4 c = unpackUnorm4ToFloat4(u); }", HLSL11_DEFAULT,
         "Error: function 'floatBitsToUint' is not supported.\nError: function 'unpackUnorm4ToFloat4' is not supported.\n"},
    };
    for (const auto& c : cases) {
        Translation t = Run(d, SHADER_KIND_VERTEX, c.code, c.levels);
        // A run is good exactly when its log is empty.
        EXPECT_EQ(t.ok, c.log.empty()) << c.code << " levels " << c.levels;
        EXPECT_EQ(t.log, c.log) << c.code << " levels " << c.levels;
    }
}

TEST(HLSLTranslatorFactory, MakesTheHLSLFamilyWithItsSettings) {
    MessageLog log;
    for (uint32_t target : {HLSL9, HLSL11, HLSL12, PSSL}) {
        std::unique_ptr<Translator> translator(CreateTranslator(target, &log));
        ASSERT_NE(translator, nullptr) << target;
        EXPECT_EQ(translator->bitwiseAllowed, target != HLSL9) << target;
        // The cast must succeed for all four targets, so the later translators derive from the
        // HLSL 9 one and share its renames, such as the one checked next.
        auto* hlsl9 = dynamic_cast<HLSL9Translator*>(translator.get());
        ASSERT_NE(hlsl9, nullptr);
        EXPECT_STREQ(hlsl9->FindRename("sampleTextureLod"), "tex");
        auto* hlsl11 = dynamic_cast<HLSL11Translator*>(translator.get());
        EXPECT_EQ(hlsl11 != nullptr, target != HLSL9);
        // The HLSL 9 translator has none of the settings below.
        if (!hlsl11) continue;
        EXPECT_STREQ(hlsl11->constantBufferKeyword, target == PSSL ? "ConstantBuffer" : "cbuffer");
        // Only HLSL 12 writes registers on its constant buffers; the HLSL 11 texts above have a
        // bare cbuffer Constants.
        EXPECT_EQ(hlsl11->explicitRegisters, target == HLSL12);
        EXPECT_STREQ(hlsl11->positionSemantic, target == PSSL ? "S_POSITION" : "SV_POSITION");
        EXPECT_STREQ(hlsl11->pixelOutputSemantic, target == PSSL ? "S_TARGET_OUTPUT" : "SV_TARGET");
        // A null answer means no rename. EXPECT_STREQ accepts two null pointers as equal, so the
        // other targets are checked by the same line.
        EXPECT_STREQ(hlsl11->FindRename("floatBitsToUint"), target == HLSL12 ? "asuint" : nullptr);
    }
}

}  // namespace
