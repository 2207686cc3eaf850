// The OpenGL-family translators: whole texts for the sprite stages on every target, the forms
// that differ between the four languages, and their refusals with the exact messages.
#include <gtest/gtest.h>

#include <string>

#include "shadertool/descriptions/shader_types.h"
#include "translation_fixture.h"

using namespace ShaderTool;
using namespace translator_test;

namespace {

const char* const kSpriteVertex =
    "void main() { output.position = input.position; output.color = input.color; output.uv = input.uv; }";
const char* const kSpritePixel =
    "void main() { output.color = input.color * sampleTexture(texture.diffuse, input.uv); }";

class GLSLFamilyTest : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so translator state lasts from one Run to the next
    // within a test but not between tests.
    Translation translation_;
};

// The comparison takes in the entire text, so declaration order, blank lines and tabs count too:
// vertex stages list inputs, constants, then varyings, and pixel stages list varyings, samplers,
// then the output where the target declares one. A change to the printed layout has to be repeated
// in these strings.
TEST_F(GLSLFamilyTest, SpriteStagesOnEveryTarget) {
    auto sprite = SpriteDescription();
    // The sprite source doesn't read transform, yet the vertex texts expect its uniform:
    // declarations follow the description, not use. The pixel texts lack it because it is a vertex
    // constant.
    AddConstant(sprite->vertexConstants, "transform", Matrix(4));
    struct Case {
        uint32_t target;
        int kind;
        const char* text;
    };
    // GLSL21 and ESSL20 use varying, gl_FragColor and texture2D, while GLSL31 and ESSL30 use in,
    // out, a named output and texture. The ES pixel texts also begin with precision statements;
    // ESSL20 must ask the preprocessor whether highp exists in this stage, and ESSL30 can state it
    // outright.
    const Case cases[] = {
        {GLSL21, SHADER_KIND_PIXEL,
         "varying vec4 _vary_color;\nvarying vec2 _vary_uv;\n\nuniform sampler2D _tex_diffuse;\n\nvoid main()\n{\n"
         "\tgl_FragColor = _vary_color * texture2D(_tex_diffuse, _vary_uv);\n}\n"},
        {GLSL21, SHADER_KIND_VERTEX,
         "attribute vec4 _in_position;\nattribute vec4 _in_color;\nattribute vec2 _in_uv;\n\nuniform mat4 "
         "_const_transform;\n\nvarying vec4 _vary_color;\nvarying vec2 _vary_uv;\n\nvoid main()\n{\n\tgl_Position = "
         "_in_position;\n\t_vary_color = _in_color;\n\t_vary_uv = _in_uv;\n}\n"},
        {ESSL20, SHADER_KIND_PIXEL,
         "#if defined(GL_FRAGMENT_PRECISION_HIGH)\n\nprecision highp float;\n\n#else\n\nprecision mediump float;\n\n"
         "#endif\n\nvarying vec4 _vary_color;\nvarying vec2 _vary_uv;\n\nuniform sampler2D _tex_diffuse;\n\nvoid "
         "main()\n{\n\tgl_FragColor = _vary_color * texture2D(_tex_diffuse, _vary_uv);\n}\n"},
        {GLSL31, SHADER_KIND_PIXEL,
         "in vec4 _vary_color;\nin vec2 _vary_uv;\n\nuniform sampler2D _tex_diffuse;\n\nout vec4 _out_color;\n\nvoid "
         "main()\n{\n\t_out_color = _vary_color * texture(_tex_diffuse, _vary_uv);\n}\n"},
        {GLSL31, SHADER_KIND_VERTEX,
         "in vec4 _in_position;\nin vec4 _in_color;\nin vec2 _in_uv;\n\nuniform mat4 _const_transform;\n\nout vec4 "
         "_vary_color;\nout vec2 _vary_uv;\n\nvoid main()\n{\n\tgl_Position = _in_position;\n\t_vary_color = "
         "_in_color;\n\t_vary_uv = _in_uv;\n}\n"},
        {ESSL30, SHADER_KIND_PIXEL,
         "precision highp float;\nprecision lowp sampler3D;\n\nin vec4 _vary_color;\nin vec2 _vary_uv;\n\nuniform "
         "sampler2D _tex_diffuse;\n\nlayout(location = 0) out vec4 _out_color;\n\nvoid main()\n{\n\t_out_color = "
         "_vary_color * texture(_tex_diffuse, _vary_uv);\n}\n"},
    };
    for (const Case& c : cases) {
        Output out = translation_.Run(c.target, c.kind, *sprite,
                                      c.kind == SHADER_KIND_PIXEL ? kSpritePixel : kSpriteVertex);
        ASSERT_TRUE(out.ok) << GetTargetName(c.target) << "\n" << out.log;
        EXPECT_EQ(out.text, c.text) << GetTargetName(c.target);
    }
}

// What a statement becomes, or the refusal it gives, per target.
TEST_F(GLSLFamilyTest, FormsAndRefusals) {
    // One description serves every case, so it holds all three texture kinds. Only vertex cases
    // can read transform, because constants belong to one stage.
    auto d = SpriteDescription();
    AddTexture(*d, "sky", TEXTURE_KIND_CUBE);
    AddTexture(*d, "volume", TEXTURE_KIND_3D);
    AddConstant(d->vertexConstants, "transform", Matrix(4));
    // A refusal does not stop the printing, so a refused case has both a message and a text to
    // check. An unsupported built-in input leaves a gap, as in "int i = ;", while refused
    // operators and unsigned types still come out as written.
    struct Case {
        uint32_t target;
        int kind;
        const char* code;
        const char* text;  // expected in the output; for a refusal, what is still printed
        const char* log;   // the whole message log; empty when the translation succeeds
    };
    // Kind 0 is the vertex stage and 1 the pixel stage. In the mod() cases each operand keeps its
    // own width, since GLSL's mod takes a vector with a scalar: for a = (7, 8, 9), mod(vec3(a),
    // float(2)) gives (1.0, 0.0, 1.0), and ivec3 turns that back into integers. The uint2 case
    // logs four messages: the declared type, the constructor and two literals.
    const Case cases[] = {
        // Level-of-detail sampling: an extension in GLSL21, the plain names from GLSL 1.30 on.
        {GLSL21, 1, "float4 c = sampleTextureLod(texture.sky, float3(0.0, 0.0, 1.0), 2.0);",
         "vec4 c = textureCubeLod(_tex_sky, vec3(0.0f, 0.0f, 1.0f), 2.0f);", ""},
        {GLSL31, 1, "float4 c = sampleTextureLod(texture.sky, float3(0.0, 0.0, 1.0), 2.0);",
         "vec4 c = textureLod(_tex_sky, vec3(0.0f, 0.0f, 1.0f), 2.0f);", ""},
        {ESSL30, 1, "float4 c = sampleTextureGrad(texture.diffuse, input.uv, input.uv, input.uv);",
         "vec4 c = textureGrad(_tex_diffuse, _vary_uv, _vary_uv, _vary_uv);", ""},
        {GLSL21, 1, "float4 c = sampleTexture(texture.volume, float3(0.0, 0.0, 1.0));",
         "vec4 c = texture3D(_tex_volume, vec3(0.0f, 0.0f, 1.0f));", ""},
        {GLSL21, 1, "float4 c = sampleTextureLodOffset(texture.diffuse, input.uv, 0.0, int2(1, 1));",
         "vec4 c = texture2DLodOffset(_tex_diffuse, _vary_uv, 0.0f, ivec2(1, 1));", ""},
        {ESSL20, 1, "float4 c = sampleTextureLod(texture.sky, float3(0.0, 0.0, 1.0), 2.0);", "vec4 c = ;",
         "Error: function 'sampleTextureLod' is not supported.\n"},
        {ESSL20, 0, "float4x4 m = transpose(constants.transform);", "mat4 m = ;",
         "Error: function 'transpose' is not supported.\n"},
        // saturate has no GLSL spelling; ESSL 1.00 has no f suffix.
        {GLSL21, 1, "float s = saturate(input.uv.x);", "float s = clamp(_vary_uv.x, 0.0f, 1.0f);", ""},
        {ESSL20, 1, "float s = saturate(input.uv.x * 2.5);", "float s = clamp(_vary_uv.x * 2.5, 0.0, 1.0);", ""},
        // Arrays: constructors where the language has them, element by element in ESSL20.
        {GLSL21, 1, "float a[2] = { 1.0, 2.0 };", "\tfloat a[2] = float[]\n\t(\n\t\t1.0f,\n\t\t2.0f\n\t);\n", ""},
        {ESSL20, 1, "float a[2] = { 1.0, 2.0 };", "\tfloat a[2];\n\ta[0] = 1.0;\n\ta[1] = 2.0;\n", ""},
        // Integer modulo through mod() where the language has no % (GLSL 1.20, ESSL 1.00).
        {GLSL21, 0, "int3 a = int3(7, 8, 9); int3 b = int3(2, 3, 4); int3 c = a % b; int d = 5; d %= 2;",
         "ivec3 c = ivec3(mod(vec3(a), vec3(b)));\n\tint d = 5;\n\td = int(mod(float(d), float(2)));", ""},
        {GLSL21, 0, "int3 a = int3(7, 8, 9); int3 c = a % 2;", "ivec3 c = ivec3(mod(vec3(a), float(2)));", ""},
        {GLSL31, 0, "int3 a = int3(7, 8, 9); int3 c = a % 2;", "ivec3 c = a % 2;", ""},
        // Bit-wise operators only where the language has them.
        {GLSL21, 0, "int x = 1; int y = ~x;", "int y = ~x;", "Error: bit-wise operations are not supported.\n"},
        {ESSL20, 0, "int x = 1; int y = x << 1;", "int y = x << 1;", "Error: bit-wise operations are not supported.\n"},
        {GLSL31, 0, "int x = 1; int y = ~x & (x << 1);", "int y = ~x & (x << 1);", ""},
        // Unsigned integers exist in none of the four.
        // (each type name and each literal is one refusal)
        {GLSL31, 0, "uint u = 7u;", "uint u = 7u;",
         "Error: unsigned integers are not supported.\nError: unsigned integers are not supported.\n"},
        {ESSL30, 0, "uint2 u = uint2(1u, 2u);", "uvec2 u = uvec2(1u, 2u);",
         "Error: unsigned integers are not supported.\nError: unsigned integers are not supported.\n"
         "Error: unsigned integers are not supported.\nError: unsigned integers are not supported.\n"},
        // Unsigned literals are refused like unsigned types.
        {GLSL31, 0, "int i = int(7u);", "int i = int(7u);", "Error: unsigned integers are not supported.\n"},
        {ESSL20, 0, "int i = int(7u);", "int i = int(7u);", "Error: unsigned integers are not supported.\n"},
        // all and any take bool vectors in GLSL.
        {GLSL31, 1, "bool b = all(input.uv) || any(input.color);", "bool b = all(bvec2(_vary_uv)) || any(bvec4(_vary_color));",
         ""},
        // Integer conditions become bool.
        {GLSL21, 0, "int k = 2; if (k) k = 0; while (k) k--;", "if (bool(k))", ""},
        // Functions no GLSL of this family has.
        {GLSL31, 0, "float4 v = unpackUnorm4ToFloat4(7);", "vec4 v = unpackUnorm4ToFloat4(7);",
         "Error: function 'unpackUnorm4ToFloat4' is not supported.\n"},
        // Built-in inputs.
        {GLSL21, 1, "float f = input.face_direction;", "float f = (gl_FrontFacing ? 1.0f : -1.0f);", ""},
        {ESSL20, 1, "float f = input.face_direction;", "float f = (gl_FrontFacing ? 1.0 : -1.0);", ""},
        {GLSL31, 1, "bool f = input.is_front_facing;", "bool f = gl_FrontFacing;", ""},
        {GLSL31, 0, "int i = input.instance_id + input.vertex_id;", "int i = gl_InstanceID + gl_VertexID;", ""},
        {ESSL30, 0, "int i = input.instance_id;", "int i = gl_InstanceID;", ""},
        // GLSL 1.20 and ESSL 1.00 have neither an instance nor a vertex index.
        {GLSL21, 0, "int i = input.instance_id;", "int i = ;", "Error: 'input.instance_id' is not supported.\n"},
        {ESSL20, 0, "int i = input.instance_id;", "int i = ;", "Error: 'input.instance_id' is not supported.\n"},
        {GLSL21, 0, "int i = input.vertex_id;", "int i = ;", "Error: 'input.vertex_id' is not supported.\n"},
    };
    for (const Case& c : cases) {
        // main is left open here and closed by the tail for its stage, so a case must not end with
        // its own brace. The tail also writes the stage's outputs.
        std::string code = std::string("void main() { ") + c.code;
        if (c.kind == SHADER_KIND_VERTEX)
            code += " output.position = input.position; output.color = input.color; output.uv = input.uv; }";
        else
            code += " output.color = input.color; }";
        Output out = translation_.Run(c.target, c.kind, *d, code);
        // A parse failure means that the snippet itself is bad BXSL, which is no translator
        // refusal, so the test stops there.
        ASSERT_TRUE(out.parsed) << c.code << "\n" << out.log;
        // Success is expected just when the expected log is empty; comparing the log in full then
        // also catches extra or repeated messages.
        EXPECT_EQ(out.ok, c.log[0] == '\0') << GetTargetName(c.target) << ": " << c.code;
        EXPECT_EQ(out.log, c.log) << GetTargetName(c.target) << ": " << c.code;
        EXPECT_NE(out.text.find(c.text), std::string::npos)
            << GetTargetName(c.target) << ": " << c.code << "\n" << out.text;
    }
}

TEST_F(GLSLFamilyTest, ExtensionsGoFirstOnceEach) {
    auto d = SpriteDescription();
    AddTexture(*d, "sky", TEXTURE_KIND_CUBE);
    // Both calls need the extension in GLSL21, so adding a line per use would print it twice.
    const char* code =
        "void main() { float4 a = sampleTextureLod(texture.sky, float3(0.0, 0.0, 1.0), 2.0); "
        "float4 b = sampleTextureGrad(texture.diffuse, input.uv, input.uv, input.uv); output.color = a + b; }";
    Output out = translation_.Run(GLSL21, SHADER_KIND_PIXEL, *d, code);
    ASSERT_TRUE(out.ok) << out.log;
    // rfind from position 0 can match only at the start, so this is a starts-with check. The place
    // matters because GLSL wants #extension ahead of any declaration.
    EXPECT_EQ(out.text.rfind("#extension GL_EXT_gpu_shader4 : require\n\nvarying vec4 _vary_color;\n", 0), 0u) << out.text;
    // Starting at 1 skips the directive at index 0, so a match would be a second one.
    EXPECT_EQ(out.text.find("#extension", 1), std::string::npos) << out.text;
    // The next translation starts without the extension.
    out = translation_.Run(GLSL21, SHADER_KIND_PIXEL, *d, kSpritePixel);
    // The same Translation runs again, so an extension kept from the first run would show up in
    // this text.
    EXPECT_EQ(out.text.find("#extension"), std::string::npos) << out.text;
    // GLSL 1.30 and later need none.
    out = translation_.Run(GLSL31, SHADER_KIND_PIXEL, *d, code);
    EXPECT_EQ(out.text.find("#extension"), std::string::npos) << out.text;
}

TEST_F(GLSLFamilyTest, InterfaceDeclarations) {
    auto d = NewDescription();
    AddVertexInput(*d, "position", 1, Float(4));
    AddVertexInput(*d, "bones", 128, Int(4));
    AddVertexOutput(*d, "tint", Float(3), VERTEX_OUTPUT_COLOR);
    // The position output is second in the list, so taking the first output for gl_Position would
    // fail the test.
    AddVertexOutput(*d, "where", Float(4), VERTEX_OUTPUT_POSITION);
    AddConstant(d->vertexConstants, "palette", TypeDescriptor(4, 0, 8, false));
    // An integer constant can be a real ivec4 uniform, unlike the bones input, because GLSL 1.20
    // has no integer attributes.
    AddConstant(d->vertexConstants, "index", Int(4));
    AddPixelOutput(*d, "first");
    AddPixelOutput(*d, "second");
    AddConstant(d->pixelConstants, "scale", Float(4));
    // b.x indexes the palette through a local, so the conversion to ivec4 is printed once, where
    // input.bones is read. float3 around an int vector is a conversion that has to survive as
    // vec3.
    const char* vertex =
        "void main() { int4 b = input.bones; output.where = input.position * constants.palette[b.x]; "
        "output.tint = float3(constants.index.xyz); }";
    // Bone indices are float attributes converted where they are read; POSITION, wherever it
    // stands in the list, is gl_Position and never a varying.
    Output out = translation_.Run(GLSL21, SHADER_KIND_VERTEX, *d, vertex);
    ASSERT_TRUE(out.ok) << out.log;
    EXPECT_EQ(out.text,
              "attribute vec4 _in_position;\nattribute vec4 _in_bones;\n\nuniform mat4 _const_palette[8];\nuniform ivec4 "
              "_const_index;\n\nvarying vec3 _vary_tint;\n\nvoid main()\n{\n\tivec4 b = ivec4(_in_bones);\n\tgl_Position "
              "= _in_position * _const_palette[b.x];\n\t_vary_tint = vec3(_const_index.xyz);\n}\n");
    // Two pixel outputs: one gl_FragColor in GLSL21, named and located outputs from GLSL 1.30 on.
    const char* pixel = "void main() { output.first = input.tint.xyzx; output.second = constants.scale; }";
    out = translation_.Run(GLSL21, SHADER_KIND_PIXEL, *d, pixel);
    ASSERT_TRUE(out.ok) << out.log;
    EXPECT_EQ(out.text,
              "varying vec3 _vary_tint;\n\nuniform vec4 _const_scale;\n\nvoid main()\n{\n\tgl_FragColor = "
              "_vary_tint.xyzx;\n\tgl_FragColor = _const_scale;\n}\n");
    out = translation_.Run(ESSL30, SHADER_KIND_PIXEL, *d, pixel);
    ASSERT_TRUE(out.ok) << out.log;
    // Locations follow the order in which the description lists the outputs: first is 0, second is
    // 1. Searching for both lines as one string requires them to be adjacent.
    EXPECT_NE(out.text.find("\nlayout(location = 0) out vec4 _out_first;\nlayout(location = 1) out vec4 _out_second;\n"),
              std::string::npos)
        << out.text;
}

// ESSL 1.00 has no array constructor, and the element-by-element form used inside functions needs
// assignment statements, which can't stand at global scope.
TEST_F(GLSLFamilyTest, GlobalArraysInESSL20AreRefused) {
    auto d = SpriteDescription();
    Output out = translation_.Run(ESSL20, SHADER_KIND_PIXEL, *d,
                                  "float weights[2] = { 0.25, 0.75 }; void main() { output.color = input.color * "
                                  "weights[0]; }");
    ASSERT_TRUE(out.parsed) << out.log;
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.log, "Error: array declarations in global scope are not supported.\n");
    out = translation_.Run(GLSL21, SHADER_KIND_PIXEL, *d,
                           "float weights[2] = { 0.25, 0.75 }; void main() { output.color = input.color * "
                           "weights[0]; }");
    ASSERT_TRUE(out.ok) << out.log;
    // Equal positions require the first mention of float weights to open the complete declaration.
    // At global scope the parentheses have no leading tab, unlike those of the local array in
    // FormsAndRefusals.
    EXPECT_EQ(out.text.find("float weights[2] = float[]\n(\n\t0.25f,\n\t0.75f\n);\n\nvoid main()"),
              out.text.find("float weights"))
        << out.text;
}

TEST_F(GLSLFamilyTest, VersionTwoPointTwoConstantsArePlainNames) {
    auto d = SpriteDescription();
    // Set before Run, because the source below names tint alone, without the constants. prefix
    // that the other tests use. The printed name keeps its _const_ prefix either way.
    d->version = 0x20002;
    AddConstant(d->pixelConstants, "tint", Float(4));
    Output out = translation_.Run(GLSL31, SHADER_KIND_PIXEL, *d, "void main() { output.color = input.color * tint; }");
    ASSERT_TRUE(out.ok) << out.log;
    EXPECT_NE(out.text.find("uniform vec4 _const_tint;\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("_out_color = _vary_color * _const_tint;"), std::string::npos) << out.text;
}

TEST_F(GLSLFamilyTest, FactoryMakesEachTargetWithItsSettings) {
    // lod is the rename expected for sampleTextureLod. In GLSL21 "texture" is only a stem, which
    // FormsAndRefusals shows printed as textureCubeLod, while "textureLod" is already whole. A
    // rename does not mean support: ESSL20 has one and still refuses the call.
    struct Case {
        uint32_t target;
        bool bitwise;
        const char* lod;
    };
    const Case cases[] = {
        {ESSL20, false, "texture"}, {ESSL30, true, "textureLod"}, {GLSL21, false, "texture"}, {GLSL31, true, "textureLod"}};
    // Each translator is given this one log, which is declared outside the loop and so outlives
    // them.
    MessageLog log;
    for (const Case& c : cases) {
        Translator* translator = CreateTranslator(c.target, &log);
        ASSERT_NE(translator, nullptr) << GetTargetName(c.target);
        EXPECT_EQ(translator->bitwiseAllowed, c.bitwise) << GetTargetName(c.target);
        EXPECT_STREQ(translator->FindRename("sampleTextureLod"), c.lod) << GetTargetName(c.target);
        // GLSL has no atan2, but its atan also takes two arguments, so changing the name is
        // enough.
        EXPECT_STREQ(translator->FindRename("atan2"), "atan");
        EXPECT_EQ(translator->shaderKind, SHADER_KIND_INVALID);
        EXPECT_TRUE(translator->ok);
        // The caller owns what the factory returns. A failed EXPECT still gets here, because it
        // doesn't leave the function.
        delete translator;
    }
    // A value that isn't exactly one supported target gives null, not a default translator: 0 has
    // no bit set, 3 has two, and 512 has one for which the factory makes nothing.
    EXPECT_EQ(CreateTranslator(0, &log), nullptr);
    EXPECT_EQ(CreateTranslator(3, &log), nullptr);
    EXPECT_EQ(CreateTranslator(512, &log), nullptr);
}

}  // namespace
