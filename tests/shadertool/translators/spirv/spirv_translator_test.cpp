// The Vulkan-style translator: bindings and locations of the stage interface, the ray-tracing
// call forms, the factory's settings, and acceptance of every text by the Vulkan reference
// compiler and validator (coverage sources and the shared corpus).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coverage_sources.h"
#include "shadertool/descriptions/shader_types.h"
#include "shadertool/translators/spirv_translator.h"
#include "support/translate_for_test.h"
#include "translation_fixture.h"

using namespace ShaderTool;
using namespace translator_test;

namespace {

// The kind is the index into the table, so the names have to stand in the order of the shader kind
// values; a new kind needs its name at the matching place. The names are the stage names
// glslangValidator takes.
std::string Stage(int kind) {
    static const char* const stages[] = {"vert", "frag", "rchit", "rgen", "rmiss"};
    return stages[kind];
}

// GL_NV_ray_tracing builds on GLSL 4.60, so ray stages ask for 460 and the others for 450. The
// translated texts carry no version line, which is why the version travels beside them in a
// CheckJob.
std::string Version(int kind) { return IsRayTracingKind(kind) ? "460" : "450"; }

class SPIRVTranslatorTest : public ::testing::Test {
protected:
    Translation translation_;
};

// Translates both stages of one description, so the locations written by the vertex stage can be
// compared with those read by the pixel stage: color is 1 and uv is 2 on both sides.
TEST_F(SPIRVTranslatorTest, SpriteStagesWithLocationsAndBindings) {
    auto d = SpriteDescription();
    AddTexture(*d, "mask", TEXTURE_KIND_CUBE);
    AddConstant(d->vertexConstants, "transform", Matrix(4));
    // An array of two vectors; the pixel shader reads the second as constants.tints[1].
    AddConstant(d->pixelConstants, "tints", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 2, false));
    // Payloads listed by the file belong to ray stages only: neither stage below declares one.
    AddPayload(*d, "unused", Float(4), 0, false);
    // The position output becomes gl_Position and gets no location of its own, and the vertex
    // constants land in set 0.
    Output out = translation_.Run(SPIRV, SHADER_KIND_VERTEX, *d,
                                  "void main() { output.position = input.position * constants.transform; output.color "
                                  "= input.color; output.uv = input.uv; }");
    ASSERT_TRUE(out.ok) << out.log;
    // Locations keep the gap where POSITION stands in the output list.
    EXPECT_EQ(out.text,
              "layout(location = 0) in vec4 _in_position;\nlayout(location = 1) in vec4 _in_color;\nlayout(location = 2) "
              "in vec2 _in_uv;\n\nlayout(set = 0, binding = 0) uniform Uniforms\n{\n\tmat4 _const_transform;\n};\n\n"
              "layout(location = 1) out vec4 _vary_color;\nlayout(location = 2) out vec2 _vary_uv;\n\nvoid main()\n{\n"
              "\tgl_Position = _in_position * _const_transform;\n\t_vary_color = _in_color;\n\t_vary_uv = _in_uv;\n}\n");
    out = translation_.Run(SPIRV, SHADER_KIND_PIXEL, *d,
                           "void main() { output.color = input.color * sampleTexture(texture.diffuse, input.uv) * "
                           "sampleTextureLod(texture.mask, float3(input.uv, 1.0), 0.0) * constants.tints[1]; }");
    ASSERT_TRUE(out.ok) << out.log;
    // The pixel constants are in set 1, apart from the vertex constants in set 0. A texture is
    // split into a sampler in set 2 and an image in set 3, both bound at the texture's place in
    // the list: diffuse at 0, mask at 1. The two are joined again at the call, as sampler2D or
    // samplerCube after the kind of the texture.
    EXPECT_EQ(out.text,
              "layout(location = 1) in vec4 _vary_color;\nlayout(location = 2) in vec2 _vary_uv;\n\nlayout(set = 1, "
              "binding = 0) uniform Uniforms\n{\n\tvec4 _const_tints[2];\n};\n\nlayout(set = 2, binding = 0) uniform "
              "sampler _smp_diffuse;\nlayout(set = 3, binding = 0) uniform texture2D _tex_diffuse;\nlayout(set = 2, "
              "binding = 1) uniform sampler _smp_mask;\nlayout(set = 3, binding = 1) uniform textureCube _tex_mask;\n\n"
              "layout(location = 0) out vec4 _out_color;\n\nvoid main()\n{\n\t_out_color = _vary_color * "
              "texture(sampler2D(_tex_diffuse, _smp_diffuse), _vary_uv) * textureLod(samplerCube(_tex_mask, _smp_mask), "
              "vec3(_vary_uv, 1.0f), 0.0f) * _const_tints[1];\n}\n");
}

TEST_F(SPIRVTranslatorTest, VertexBuiltInsAndBoneIndices) {
    auto d = NewDescription();
    AddVertexInput(*d, "position", 1, Float(4));
    AddVertexInput(*d, "bones", 128, Int(4));
    AddVertexOutput(*d, "position", Float(4), VERTEX_OUTPUT_POSITION);
    AddVertexOutput(*d, "index", Float(1), VERTEX_OUTPUT_TEXTURE_COORDINATE);
    // The instance and vertex ids are read without an entry among the vertex inputs.
    Output out = translation_.Run(SPIRV, SHADER_KIND_VERTEX, *d,
                                  "void main() { int4 b = input.bones; output.position = input.position; output.index "
                                  "= float(input.instance_id + input.vertex_id + b.x); }");
    ASSERT_TRUE(out.ok) << out.log;
    // Bone indices are unsigned bytes in the vertex: declared uvec4, read as the BXSL int4.
    EXPECT_NE(out.text.find("layout(location = 1) in uvec4 _in_bones;\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("ivec4 b = ivec4(_in_bones);"), std::string::npos) << out.text;
    // These are the built-in names of Vulkan GLSL; OpenGL's gl_InstanceID and gl_VertexID would
    // not compile for this target.
    EXPECT_NE(out.text.find("float(gl_InstanceIndex + gl_VertexIndex + b.x)"), std::string::npos) << out.text;
}

// Describes a ray-tracing file with one resource of each form the ray generation test prints. The
// buffer slots 0, 3 and 4 leave a gap on purpose of the check: the binding has to follow the slot,
// while the block name counts list places, so colors is Buffer1 at binding 3.
std::unique_ptr<ShaderDescription> RayDescription() {
    auto d = NewDescription();
    d->rayTracingGroup = 0;
    AddConstant(d->constants, "eye", Float(4));
    TypeDescriptor index(BASE_TYPE_UINT, 3, 0, 0, true);
    // Marks the buffer as one of index triples: its elements are declared uint16_t although the
    // type says uint, and loadIndices reads three of them.
    index.isIndexTriple = 1;
    AddBuffer(*d, "indices", index, 0);
    AddBuffer(*d, "colors", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, true), 3);
    // The array size of -1 makes this an array of buffers, declared with empty brackets and
    // indexed twice, first for the buffer and then for the element.
    AddBuffer(*d, "lists", TypeDescriptor(BASE_TYPE_UINT, 1, 0, -1, true), 4);
    AddImage(*d, "target");
    AddTexture(*d, "materials", TEXTURE_KIND_2D, -1, 1);
    AddPayload(*d, "hit", Float(4), 0, false);
    // Slot 2 in second place shows that the payload's location comes from the slot and not from
    // the list position. The trace call in the test passes the same 2 to select it.
    AddPayload(*d, "shadow", Float(1), 2, false);
    return d;
}

TEST_F(SPIRVTranslatorTest, RayGenerationText) {
    auto d = RayDescription();
    Output out = translation_.Run(
        SPIRV, SHADER_KIND_RGEN, *d,
        "float3 direction() { return float3(0.0, 0.0, 1.0); }\n"
        "void main() { uint3 id = input.dispatch_id + input.dispatch_size; uint3 tri = loadIndices(buffers.indices, "
        "id.x); float4 c = buffers.colors[tri.y]; uint n = buffers.lists[1][id.y]; trace(1u, 255u, n, 0u, "
        "constants.eye.xyz, 0.01, direction(), 100.0, 2); storeImage(images.target, id.xy, c * ray_payloads.hit * "
        "ray_payloads.shadow); }");
    ASSERT_TRUE(out.ok) << out.log;
    // loadIndices turns into three reads at consecutive elements: with id.x = 6 they are 6, 7 and
    // 8. The index expression is put in parentheses before 1 or 2 is added, so a longer expression
    // keeps its meaning. The trace call gains two arguments, the acceleration structure in front
    // and a record stride of 0 after n. The function direction is printed after all declarations,
    // because its body could use them.
    const char* expected =
        "#extension GL_NV_ray_tracing : require\n#extension GL_EXT_shader_16bit_storage : require\n#extension "
        "GL_EXT_nonuniform_qualifier : require\n\n"
        "layout(set = 0, binding = 0) uniform Uniforms\n{\n\tvec4 _const_eye;\n};\n\n"
        "layout(set = 1, binding = 0) buffer Buffer0\n{\n\tuint16_t data[];\n} _buf_indices;\n\n"
        "layout(set = 1, binding = 3) buffer Buffer1\n{\n\tvec4 data[];\n} _buf_colors;\n\n"
        "layout(set = 1, binding = 4) buffer Buffer2\n{\n\tuint data[];\n} _buf_lists[];\n\n"
        "layout(set = 0, binding = 2, rgba8) uniform image2D _img_target;\n\n"
        "layout(set = 2, binding = 1) uniform sampler2D _tex_materials[];\n\n"
        "layout(set = 0, binding = 1) uniform accelerationStructureNV _acceleration_structure;\n\n"
        "layout(location = 0) rayPayloadNV vec4 _pay_hit;\nlayout(location = 2) rayPayloadNV float _pay_shadow;\n\n"
        "vec3 direction()\n{\n\treturn vec3(0.0f, 0.0f, 1.0f);\n}\n\n"
        "void main()\n{\n\tuvec3 id = gl_LaunchIDNV + gl_LaunchSizeNV;\n"
        "\tuvec3 tri = uvec3(_buf_indices.data[id.x], _buf_indices.data[(id.x) + 1], _buf_indices.data[(id.x) + 2]);\n"
        "\tvec4 c = _buf_colors.data[tri.y];\n\tuint n = _buf_lists[1].data[id.y];\n"
        "\ttraceNV(_acceleration_structure, 1u, 255u, n, 0, 0u, _const_eye.xyz, 0.01f, direction(), 100.0f, 2);\n"
        "\timageStore(_img_target, ivec2(id.xy), c * _pay_hit * _pay_shadow);\n}\n";
    EXPECT_EQ(out.text, expected);
    // The payloads are declared once per translation, and again in the next one.
    out = translation_.Run(SPIRV, SHADER_KIND_RGEN, *d, "void main() { ray_payloads.shadow = 1.0; }");
    ASSERT_TRUE(out.ok) << out.log;
    // The searched text runs from the empty line before the payloads to main, so it also fails
    // when the payload block is missing, doubled next to main or moved behind the function.
    EXPECT_NE(out.text.find("\n\nlayout(location = 0) rayPayloadNV vec4 _pay_hit;\nlayout(location = 2) rayPayloadNV "
                            "float _pay_shadow;\n\nvoid main()\n"),
              std::string::npos)
        << out.text;
}

TEST_F(SPIRVTranslatorTest, ClosestHitAndMissTexts) {
    auto d = NewDescription();
    d->rayTracingGroup = 0;
    // Array size 0 here and 1 in RayDescription give the same unsized declaration in a ray stage,
    // so the shader can index the texture in both cases.
    AddTexture(*d, "materials", TEXTURE_KIND_2D, -1, 0);
    // Marked as input, the payload is declared rayPayloadInNV, the form for a stage that receives
    // the payload of the ray that called it; RayDescription passes false and gets rayPayloadNV.
    AddPayload(*d, "hit", Float(4), 0, true);
    Output out = translation_.Run(
        SPIRV, SHADER_KIND_RCHIT, *d,
        "void main() { float3 p = objectSpaceToWorld(float4(input.world_ray_origin, 1.0)); ray_payloads.hit = "
        "sampleTextureLod(texture.materials[input.instance_custom_id], input.hit_attribute, 0.0) * input.ray_length + "
        "float4(p, float(input.primitive_id)); }");
    ASSERT_TRUE(out.ok) << out.log;
    // gl_ObjectToWorldNV has four columns and three rows, so its product with a vec4 is already
    // the vec3 the shader assigns. No buffer holds index triples here, and the 16-bit storage
    // extension is absent from the text.
    EXPECT_EQ(out.text,
              "#extension GL_NV_ray_tracing : require\n#extension GL_EXT_nonuniform_qualifier : require\n\n"
              "layout(set = 2, binding = 0) uniform sampler2D "
              "_tex_materials[];\n\nlayout(set = 0, binding = 1) uniform accelerationStructureNV "
              "_acceleration_structure;\nhitAttributeNV vec2 _hit_attribute;\n\nlayout(location = 0) rayPayloadInNV vec4 "
              "_pay_hit;\n\nvoid main()\n{\n\tvec3 p = (gl_ObjectToWorldNV * (vec4(gl_WorldRayOriginNV, 1.0f)));\n"
              "\t_pay_hit = textureLod(_tex_materials[gl_InstanceCustomIndexNV], _hit_attribute, 0.0f) * gl_RayTmaxNV + "
              "vec4(p, float(gl_PrimitiveID));\n}\n");
    // A ray stage without payloads writes neither payload lines nor the empty line after them.
    auto plain = NewDescription();
    plain->rayTracingGroup = 0;
    out = translation_.Run(SPIRV, SHADER_KIND_RMISS, *plain,
                           "void main() { float3 d = input.world_ray_direction; }");
    ASSERT_TRUE(out.ok) << out.log;
    // Without textures the nonuniform extension line is gone too, while the acceleration structure
    // is declared even though this shader traces no ray.
    EXPECT_EQ(out.text,
              "#extension GL_NV_ray_tracing : require\n\nlayout(set = 0, binding = 1) uniform accelerationStructureNV "
              "_acceleration_structure;\n\nvoid main()\n{\n\tvec3 d = gl_WorldRayDirectionNV;\n}\n");
}

TEST_F(SPIRVTranslatorTest, FactorySettings) {
    MessageLog log;
    std::unique_ptr<Translator> translator(CreateTranslator(SPIRV, &log));
    ASSERT_NE(translator, nullptr);
    // The factory returns the base type; the cast proves which class it made and gives access to
    // the fields checked below.
    auto* spirv = dynamic_cast<SPIRVTranslator*>(translator.get());
    ASSERT_NE(spirv, nullptr);
    EXPECT_TRUE(spirv->bitwiseAllowed);
    EXPECT_FALSE(spirv->payloadsDeclared);
    EXPECT_FALSE(spirv->pushConstantMode);
    EXPECT_STREQ(spirv->FindRename("unpackUnorm4ToFloat4"), "unpackUnorm4x8");
    EXPECT_STREQ(spirv->FindRename("sampleTextureLodOffset"), "textureLodOffset");
    // Null means that there is no rename: GLSL knows this function under the same name, so it is
    // printed as written.
    EXPECT_EQ(spirv->FindRename("floatBitsToUint"), nullptr);
    // Adding or removing a rename has to change this number as well.
    EXPECT_EQ(spirv->renames.Count(), 9);
    // The arguments are binding first and set second, the reverse of the printed order.
    EXPECT_STREQ(SPIRVTranslator::FormatSetBinding(3, 2, "rgba8").text, "layout(set = 2, binding = 3, rgba8)");
    // Unsigned types and bit-wise operators are allowed, and the functions the other GLSL
    // targets refuse have Vulkan forms.
    auto d = SpriteDescription();
    // A translator test object made for this one run, apart from the translator whose settings
    // were checked above.
    Output out = Translation().Run(SPIRV, SHADER_KIND_PIXEL, *d,
                                   "void main() { uint u = floatBitsToUint(input.uv.x) & 255u; output.color = "
                                   "unpackUnorm4ToFloat4(u << 2u); }");
    ASSERT_TRUE(out.ok) << out.log;
    EXPECT_NE(out.text.find("uint u = floatBitsToUint(_vary_uv.x) & 255u;\n\t_out_color = unpackUnorm4x8(u << 2u);"),
              std::string::npos)
        << out.text;
}

TEST(SPIRVReferenceCompiler, AcceptsEveryTranslatedCoverageSource) {
#ifdef _WIN32
    // The skip macro returns from the test, so nothing below it runs on Windows, though it still
    // has to compile there.
    GTEST_SKIP() << "the reference compiler runs in the native build";
#endif
    ASSERT_TRUE(HaveGlslang()) << "glslangValidator (glslang-tools) is required; scripts/setup installs it";
    Translation translation;
    // Texts are collected first and handed over in one call after the loop.
    std::vector<CheckJob> jobs;
    for (const CoverageSource& source : CoverageSources()) {
        Output out = translation.Run(SPIRV, source.kind, *source.description, source.code);
        ASSERT_TRUE(out.ok) << source.name << "\n" << out.log;
        jobs.push_back({source.name, Stage(source.kind), Version(source.kind), out.text});
    }
    // CheckVulkan answers with the complaints as text, so an empty string means every job was
    // accepted.
    EXPECT_EQ(CheckVulkan(jobs), "");
    // A control with an undeclared variable has to be rejected by name; without it, a checker that
    // never ran its tools would pass as well.
    std::string rejected = CheckVulkan({{"broken_control", "frag", "450", "void main() { x = 1; }\n"}});
    EXPECT_NE(rejected.find("broken_control"), std::string::npos) << rejected;
}

class SPIRVCorpusTest : public shader_test::TranslateForTest {};

TEST_F(SPIRVCorpusTest, EveryCorpusSourceTranslatesAndPassesTheValidator) {
#ifdef _WIN32
    GTEST_SKIP() << "the reference compiler runs in the native build";
#endif
    ASSERT_TRUE(HaveGlslang()) << "glslangValidator (glslang-tools) is required";
    std::vector<CheckJob> jobs;
    for (const std::string& file : shader_test::CorpusShaderXMLs()) {
        ASSERT_TRUE(LoadCorpus(file)) << file << "\n" << Log();
        // A corpus file whose target mask lacks the SPIRV bit is not meant for this target and is
        // passed over.
        if (!(Description().targetMask & SPIRV)) continue;
        for (int kind = SHADER_KIND_VERTEX; kind <= SHADER_KIND_RMISS; ++kind) {
            // Files rarely need every stage; a kind without a source for this target adds no job.
            if (!SourceFor(kind, SPIRV)) continue;
            // Several stages share the log, so it is cleared to keep the messages of one stage out
            // of the next one's failure text.
            log_.Clear();
            shader_test::Translation out = Translate(kind, SPIRV);
            // Cuts the four characters of the .xml ending and adds the kind, so each stage of a
            // file has a name of its own in the validator's output.
            std::string name = file.substr(0, file.size() - 4) + "_" + GetShaderKindName(kind);
            // SPIRV refuses nothing: every source the front end accepts has a text.
            EXPECT_TRUE(out.ok) << name << "\n" << out.log;
            // A failed translation is reported above and left out here, so the remaining texts
            // still reach the validator.
            if (out.ok) jobs.push_back({name, Stage(kind), Version(kind), out.text});
        }
    }
    // Guards against a corpus that is found empty or mostly skipped: with no jobs the check below
    // would have nothing to reject. At least 31 texts are needed.
    EXPECT_GT(jobs.size(), 30u);
    EXPECT_EQ(CheckVulkan(jobs), "");
}

}  // namespace
