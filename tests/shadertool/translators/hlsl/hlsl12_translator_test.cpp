// The HLSL 12 translator: registers, support functions, the ray stages with their payloads and
// traces, the root signature, and the refusals of payload slots and shared registers. The ray
// stages and the root signature have no compiler here: their golden texts were reviewed by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hlsl_test_support.h"
#include "shadertool/translators/hlsl12_translator.h"

using namespace ShaderTool;
using namespace hlsl_test;

namespace {

// Reads a golden text in binary mode, so line ends are compared exactly as stored. A file that
// cannot be opened gives the empty text, which shows up as a mismatch in the comparing test.
std::string Golden(const char* name) {
    std::ifstream file(std::string(BRAXO_HLSL_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The expected support function reads three 16-bit indices from a byte buffer whose loads must
// start at a multiple of 4. For offset 0 the first branch applies: x and y are the halves of the
// first word, z the low half of the second. For offset 6 the aligned offset is 4, so x is the high
// half of the first word and y and z fill the second. The tab after the return statement belongs
// to the text.
const char* const kLoadIndices =
    "uint3 _loadIndices(ByteAddressBuffer buffer, uint offset)\n{\n\tconst uint aligned_offset = offset & ~3;\n\tconst "
    "uint2 packed_indices = buffer.Load2(aligned_offset);\n\tuint3 indices;\n\n\tif (offset == aligned_offset)\n\t{\n\t\t"
    "indices.x = packed_indices.x & 0xFFFF;\n\t\tindices.y = packed_indices.x >> 16;\n\t\tindices.z = packed_indices.y & "
    "0xFFFF;\n\t}\n\telse\n\t{\n\t\tindices.x = packed_indices.x >> 16;\n\t\tindices.y = packed_indices.y & 0xFFFF;\n\t\t"
    "indices.z = packed_indices.y >> 16;\n\t}\n\n\treturn indices;\t\n}\n";

// The highest byte becomes x and the lowest w, each divided by 255. The value 0xFF000000 gives (1,
// 0, 0, 0), and 7 gives 7/255 in w alone.
const char* const kUnpack =
    "float4 _unpackUnorm4ToFloat4(uint value)\n{\n\treturn float4\n\t(\n\t\tvalue >> 24,\n\t\t(value & 0xFF0000) >> "
    "16,\n\t\t(value & 0xFF00) >> 8,\n\t\tvalue & 0xFF\n\t) / 255.0f;\n}\n";

// Counts occurrences, overlapping ones included, as the search moves on by one character after
// each hit: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// As with HLSL 11, the runs of one test share a translator, so a second run in a test also shows
// that nothing is left over from the first. The log is declared first because the translator keeps
// reporting to it.
class HLSL12TranslatorTest : public ::testing::Test {
protected:
    Translation Run(const ShaderDescription& d, int kind, const std::string& code, uint32_t levels = HLSL12_DEFAULT) {
        return Translate(*translator_, d, kind, code, HLSL12, levels);
    }

    // A closest-hit description: a general constant, an index and a float4 buffer, a texture and
    // two payloads (a float4 input and a struct).
    static void ClosestHitDescription(ShaderDescription& d) {
        d.version = 0x20004;
        d.rayTracingGroup = 0;
        AddConstant(d.constants, "light", Float(4));
        TypeDescriptor index(BASE_TYPE_UINT, 3, 0, 0, true);
        index.isIndexTriple = 1;
        // The buffers take slots 0 and 1. A texture sharing a slot with a buffer is refused, which
        // the last test brings about on purpose.
        AddBuffer(d, "indices", index, 0);
        AddBuffer(d, "normals", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, true), 1);
        AddTexture(d, "albedo", TEXTURE_KIND_2D, 3);
        AddPayload(d, "color", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, false), 0, true);
        // The type is known here only by its name, so every source used with this description has
        // to define struct Shadow itself.
        AddPayload(d, "shadow", TypeDescriptor("Shadow", 0, 0), 1, false);
    }

    MessageLog log_;
    std::unique_ptr<Translator> translator_{CreateTranslator(HLSL12, &log_)};
};

// Traces once inside a nested block and once after it, so declarations placed at the first trace
// would be out of scope at the second. The last argument of trace, 1u, is the slot of the payload
// "shadow", whose amount is read afterwards. The factor 6u is the size in bytes of one triangle's
// three 16-bit indices: primitive 1 starts at offset 6.
const char* const kClosestHit =
    "struct Shadow { float amount; };\n"
    "void main()\n{\n"
    "    uint3 tri = loadIndices(buffers.indices, input.primitive_id * 6u);\n"
    "    float3 p = objectSpaceToWorld(float4(input.world_ray_origin, 1.0));\n"
    "    if (input.ray_length > 1.0)\n    {\n"
    "        trace(0u, 255u, 0u, 1u, p, 0.01, input.world_ray_direction, 100.0, 1u);\n    }\n"
    "    trace(0u, 255u, 0u, 1u, p, 0.01, constants.light.xyz, 100.0, 1u);\n"
    "    ray_payloads.color = float4(input.hit_attribute, ray_payloads.shadow.amount, 1.0) + buffers.normals[tri.x]"
    " + sampleTextureLod(texture.albedo, input.hit_attribute, 0.0);\n"
    "}\n";

TEST_F(HLSL12TranslatorTest, ClosestHitShaderMatchesItsGolden) {
    ShaderDescription d;
    ClosestHitDescription(d);
    Translation t = Run(d, SHADER_KIND_RCHIT, kClosestHit);
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.text, Golden("closest_hit.hlsl12"));
    // The ray description and the payload are declared once, before every use.
    EXPECT_EQ(Count(t.text, "RayDesc _ray_description;"), 1);
    EXPECT_EQ(Count(t.text, "Shadow _pay_shadow;"), 1);
}

TEST_F(HLSL12TranslatorTest, RayGenerationShaderMatchesItsGolden) {
    ShaderDescription d;
    d.version = 0x20004;
    d.rayTracingGroup = 0;
    ImageVariable image;
    image.name.Set("target");
    image.type.baseType = BASE_TYPE_IMAGE2D;
    image.type.vectorSize = 0;
    image.type.imageKind = 0;
    image.type.qualifiers = QUALIFIER_CONST;
    d.images.Push(image);
    // Slots need not run from 0 without gaps.
    AddPayload(d, "hit", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, false), 0, false);
    // The trace below ends in 5u and must find this payload by its slot, although it is the second
    // in the list.
    AddPayload(d, "distance", TypeDescriptor(BASE_TYPE_FLOAT, 1, 0, 0, false), 5, false);
    Translation t = Run(d, SHADER_KIND_RGEN,
                        "void main()\n{\n"
                        "    float3 origin = float3(float(input.dispatch_id.x), float(input.dispatch_id.y), 0.0);\n"
                        "    trace(0u, 255u, 0u, 0u, origin, 0.0, float3(0.0, 0.0, 1.0), 1000.0, 5u);\n"
                        "    storeImage(images.target, input.dispatch_id.xy, unpackUnorm4ToFloat4(floatBitsToUint("
                        "ray_payloads.distance)) * ray_payloads.distance);\n"
                        "}\n");
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.text, Golden("ray_generation.hlsl12"));

    // A trace naming a slot that no payload has is refused.
    Translation missing = Run(d, SHADER_KIND_RGEN,
                              "void main() { trace(0u, 255u, 0u, 0u, float3(0.0, 0.0, 0.0), 0.0, float3(0.0, 0.0, 1.0), "
                              "1.0, 3u); }");
    // Slot 3 lies between the used slots 0 and 5, so a test against the highest slot alone would
    // let it through. The log must hold this one message and nothing from the run before.
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.log, "Error: no ray payload has slot 3.\n");
}

// The ray description and the payload belong at the top of the function that traces. Here the
// first trace sits inside an if, and a declaration there would be invisible to the loop and to the
// last trace.
TEST_F(HLSL12TranslatorTest, TracingFunctionDeclaresAtItsTop) {
    ShaderDescription d;
    d.version = 0x20004;
    d.rayTracingGroup = 0;
    AddPayload(d, "hit", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, false), 2, false);
    Translation t = Run(d, SHADER_KIND_RGEN,
                        "void shoot(float3 origin)\n{\n"
                        "    if (origin.x > 0.0)\n"
                        "        trace(0u, 255u, 0u, 0u, origin, 0.0, float3(0.0, 0.0, 1.0), 10.0, 2u);\n"
                        "    for (int i = 0; i < 2; i++)\n"
                        "        trace(0u, 255u, 0u, 0u, origin, 0.0, float3(0.0, 1.0, 0.0), 10.0, 2u);\n"
                        "    trace(0u, 255u, 0u, 0u, origin, 0.0, float3(0.0, 1.0, 0.0), 10.0, 2u);\n"
                        "}\n"
                        "void main() { shoot(float3(1.0, 0.0, 0.0)); ray_payloads.hit = float4(0.0, 0.0, 0.0, 0.0); }\n");
    ASSERT_TRUE(t.ok) << t.log;
    // The source has no braces around the traces, but the output must: one trace becomes four
    // assignments and a TraceRay call, and without braces only the first assignment would depend
    // on the condition.
    EXPECT_NE(t.text.find("struct _Pay_hit\n{\n\tfloat4 hit;\n};\n\n"
                          "void shoot(float3 origin)\n{\n\t_Pay_hit _pay_hit;\n\tRayDesc _ray_description;\n\n"
                          "\tif (origin.x > 0.0f)\n\t{\n\t\t_ray_description.Origin = origin;\n"
                          "\t\t_ray_description.TMin = 0.0f;\n\t\t_ray_description.Direction = float3(0.0f, 0.0f, 1.0f);\n"
                          "\t\t_ray_description.TMax = 10.0f;\n"
                          "\t\tTraceRay(_acceleration_structure, 0u, 255u, 0u, 0, 0u, _ray_description, _pay_hit);\n\t}\n\n"
                          "\tfor (int i = 0; i < 2; i++)\n"),
              std::string::npos)
        << t.text;
    // main uses the payload but does not trace itself, so it declares its own _pay_hit and no ray
    // description.
    EXPECT_NE(t.text.find("[shader(\"raygeneration\")]\nvoid main()\n{\n\t_Pay_hit _pay_hit;\n\n"
                          "\tshoot(float3(1.0f, 0.0f, 0.0f));\n\t_pay_hit.hit = float4(0.0f, 0.0f, 0.0f, 0.0f);\n}\n"),
              std::string::npos)
        << t.text;
    // The loop body needs braces for the same reason as the if.
    EXPECT_NE(t.text.find("\tfor (int i = 0; i < 2; i++)\n\t{\n\t\t_ray_description.Origin = origin;\n"), std::string::npos)
        << t.text;
    // Three traces share a single declaration.
    EXPECT_EQ(Count(t.text, "RayDesc _ray_description;"), 1);
}

// An input payload becomes the inout parameter of main instead of a local variable. The
// acceleration structure is declared even though this shader never traces.
TEST_F(HLSL12TranslatorTest, MissShaderTakesItsInputPayload) {
    ShaderDescription d;
    d.version = 0x20004;
    d.rayTracingGroup = 0;
    AddPayload(d, "sky", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, false), 0, true);
    Translation t = Run(d, SHADER_KIND_RMISS,
                        "void main() { ray_payloads.sky = float4(input.world_ray_direction * input.ray_length, 1.0); }");
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.text,
              "RaytracingAccelerationStructure _acceleration_structure : register(t0, space0);\n\n"
              "struct _Pay_sky\n{\n\tfloat4 sky;\n};\n\n"
              "[shader(\"miss\")]\nvoid main(inout _Pay_sky _pay_sky)\n{\n"
              "\t_pay_sky.sky = float4(WorldRayDirection() * RayTCurrent(), 1.0f);\n}\n");

    // A closest-hit shader without an input payload keeps a well-formed parameter list.
    d.rayPayloads[0].input = 0;
    Translation hit = Run(d, SHADER_KIND_RCHIT, "void main() { ray_payloads.sky = float4(input.hit_attribute, 0.0, 1.0); }");
    ASSERT_TRUE(hit.ok) << hit.log;
    // With the input flag cleared the payload turns into a local, and the hit attributes are left
    // as the only parameter, with no stray comma beside them. The two barycentrics and the two
    // literals make up the four components.
    EXPECT_NE(hit.text.find("void main(BuiltInTriangleIntersectionAttributes _hit_attributes)\n{\n\t_Pay_sky _pay_sky;\n\n"
                            "\t_pay_sky.sky = float4(_hit_attributes.barycentrics, 0.0f, 1.0f);\n}\n"),
              std::string::npos)
        << hit.text;
}

// Translates both stages from one description. The vertex constants sit in register b0 and the
// pixel constants in b1, so neither stage's buffer takes the other's place.
TEST_F(HLSL12TranslatorTest, RegistersSupportFunctionsAndStageInputs) {
    ShaderDescription d;
    BasicDescription(d);
    AddConstant(d.vertexConstants, "wvp", TypeDescriptor(4, QUALIFIER_CONST, 0, false));
    AddConstant(d.pixelConstants, "tint", Float(4));
    AddTexture(d, "diffuse", TEXTURE_KIND_2D);
    Translation vertex = Run(d, SHADER_KIND_VERTEX,
                             "void main() { output.pos = input.position * constants.wvp; output.color = input.position; "
                             "uint u = floatBitsToUint(output.pos.x); int i = input.instance_id; }");
    ASSERT_TRUE(vertex.ok) << vertex.log;
    EXPECT_NE(vertex.text.find("cbuffer Constants : register(b0)\n{\n\tfloat4x4 _const_wvp;\n};\n"), std::string::npos);
    // HLSL 12 renames this function, while the HLSL 11 translator refuses it.
    EXPECT_NE(vertex.text.find("uint u = asuint(output.pos.x);"), std::string::npos);
    // A vertex shader's instance id is the system value, not the ray-tracing intrinsic.
    EXPECT_NE(vertex.text.find("\tuint _instance_id : SV_InstanceID;\n};"), std::string::npos);
    EXPECT_NE(vertex.text.find("int i = input._instance_id;"), std::string::npos);
    EXPECT_EQ(vertex.text.find("#pragma"), std::string::npos);

    Translation pixel = Run(d, SHADER_KIND_PIXEL,
                            "void main() { float4 a = unpackUnorm4ToFloat4(7u); float4 b = unpackUnorm4ToFloat4(9u); "
                            "output.color = sampleTexture(texture.diffuse, input.color.xy) * constants.tint * a * b * "
                            "input.face_direction; }");
    ASSERT_TRUE(pixel.ok) << pixel.log;
    EXPECT_NE(pixel.text.find("cbuffer Constants : register(b1)\n{\n\tfloat4 _const_tint;\n};\n"), std::string::npos);
    EXPECT_NE(pixel.text.find("bool _facing : SV_IsFrontFace;"), std::string::npos);
    EXPECT_NE(pixel.text.find("(input._facing ? 1.0f : -1.0f)"), std::string::npos);
    // Two calls, one support function, after the interface declarations.
    EXPECT_EQ(Count(pixel.text, "float4 _unpackUnorm4ToFloat4(uint value)"), 1);
    // The support function stands after the interface structures and before main, which calls it;
    // HLSL needs a function declared before its use.
    EXPECT_NE(pixel.text.find(std::string("};\n\n") + kUnpack + "\nPixelOutput main"), std::string::npos) << pixel.text;
    // A support function that is not called is left out.
    EXPECT_EQ(pixel.text.find("_loadIndices"), std::string::npos);

    // Bit-wise operators follow the level mask here too.
    Translation low = Run(d, SHADER_KIND_VERTEX,
                          "void main() { output.pos = input.position; output.color = input.position; int a = 5 ^ 3; }",
                          HLSL12_DEFAULT | HLSL11_LOW);
    // The level name in the message stays HLSL11_LOW although the target is HLSL 12. One operator,
    // ^, gives one message.
    EXPECT_EQ(low.log, "Error: bit-wise operations are not supported in level 'HLSL11_LOW'.\n");
}

TEST_F(HLSL12TranslatorTest, LoadIndicesSupportFunctionIsWrittenOnce) {
    ShaderDescription d;
    ClosestHitDescription(d);
    // Two calls must still give one definition. It follows the register declarations and comes
    // before the shader's own code.
    Translation t = Run(d, SHADER_KIND_RCHIT,
                        "struct Shadow { float amount; };\nvoid main() { uint3 a = loadIndices(buffers.indices, 0u); "
                        "uint3 b = loadIndices(buffers.indices, 6u); ray_payloads.color = float4(0.0, 0.0, 0.0, 1.0); }");
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(Count(t.text, "uint3 _loadIndices(ByteAddressBuffer buffer, uint offset)"), 1);
    EXPECT_NE(t.text.find(std::string("register(t0, space0);\n\n") + kLoadIndices + "\nstruct Shadow"), std::string::npos)
        << t.text;
}

TEST_F(HLSL12TranslatorTest, RootSignatureForTheConsoleLevels) {
    ShaderDescription d;
    BasicDescription(d);
    AddConstant(d.vertexConstants, "wvp", TypeDescriptor(4, QUALIFIER_CONST, 0, false));
    AddConstant(d.pixelConstants, "tint", Float(4));
    AddTexture(d, "diffuse", TEXTURE_KIND_2D);
    AddTexture(d, "mask", TEXTURE_KIND_2D);
    // One vertex source serves all three level masks, so any difference between the texts comes
    // from the mask alone.
    const std::string code = "void main() { output.pos = input.position * constants.wvp; output.color = input.position; }";
    Translation t = Run(d, SHADER_KIND_VERTEX, code, HLSL12_DEFAULT | HLSL12_XBOX_ONE);
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.text, Golden("xbox_vertex.hlsl12"));
    Translation sx = Run(d, SHADER_KIND_VERTEX, code, HLSL12_XBOX_SX);
    // Either console level brings in the same root signature, with or without the default level
    // beside it.
    EXPECT_EQ(sx.text, t.text);
    Translation plain = Run(d, SHADER_KIND_VERTEX, code, HLSL12_DEFAULT);
    // The default level alone writes no root signature.
    EXPECT_EQ(plain.text.find("ROOT_SIGNATURE"), std::string::npos);

    // Pixel constants without vertex constants are still at b1, where the pixel shader has them.
    d.vertexConstants.constants.Clear();
    d.pixelTextures.Clear();
    // This is a vertex shader, yet the signature must list the pixel constants: it is built from
    // the whole description, not from the stage being translated.
    Translation pixelOnly = Run(d, SHADER_KIND_VERTEX, "void main() { output.pos = input.position; output.color = input.position; }",
                                HLSL12_XBOX_ONE);
    ASSERT_TRUE(pixelOnly.ok) << pixelOnly.log;
    // The cast holds because the fixture creates its translator for HLSL12. The signature is read
    // from the translator itself, so it belongs to the latest run.
    auto* hlsl12 = static_cast<HLSL12Translator*>(translator_.get());
    // With the vertex constants and the textures cleared, one constant buffer entry remains. It
    // keeps register b1 rather than moving up to b0, and only the pixel stage sees it.
    EXPECT_STREQ(hlsl12->rootSignature.text,
                 "#define ROOT_SIGNATURE \\\n\t\"RootFlags(\" \\\n\t\t\"ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |\" \\\n\t\t"
                 "\"DENY_DOMAIN_SHADER_ROOT_ACCESS |\" \\\n\t\t\"DENY_GEOMETRY_SHADER_ROOT_ACCESS |\" \\\n\t\t"
                 "\"DENY_HULL_SHADER_ROOT_ACCESS),\" \\\n\t\"CBV(b1, flags = DATA_STATIC, visibility = "
                 "SHADER_VISIBILITY_PIXEL)\"\n");
}

TEST_F(HLSL12TranslatorTest, BufferAndTextureOnOneSlotAreRefused) {
    ShaderDescription d;
    ClosestHitDescription(d);
    d.pixelTextures[0].slot = 1;  // the slot of the buffer "normals": both would be t0 in space 2
    // The source uses neither the buffer nor the texture, so the refusal has to come from the
    // description alone.
    Translation t = Run(d, SHADER_KIND_RCHIT,
                        "struct Shadow { float amount; };\nvoid main() { ray_payloads.color = float4(0.0, 0.0, 0.0, 1.0); }");
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.log, "Error: buffer 'normals' and texture 'albedo' use the same slot 1.\n");
}

}  // namespace
