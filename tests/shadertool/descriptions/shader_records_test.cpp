// Type records, description copies and the target/level/kind names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "shadertool/descriptions/shader_description.h"

using namespace ShaderTool;

namespace {

// Works on its own copy of the type, so a table row can set fields to a combination that no
// constructor call in the table produces, such as an int with matrixSize 3.
TypeDescriptor With(TypeDescriptor type, void (*change)(TypeDescriptor&)) {
    change(type);
    return type;
}

TEST(TypeDescriptorTest, ValidityFollowsTheOrderedRules) {
    struct Case {
        const char* what;
        TypeDescriptor type;
        bool valid;
    };
    // In the base-type rows the fourth argument is the array size and in the struct rows the
    // third, so "struct array" has four elements. Void accepts a vector size of 0 or 1 but not 2.
    // An image needs a kind: the default one is refused, while imageKind 0 is accepted.
    const Case cases[] = {
        {"default", TypeDescriptor(), false},
        {"texture without kind", TypeDescriptor(TEXTURE_KIND_NONE, 0), false},
        {"2D texture", TypeDescriptor(TEXTURE_KIND_2D, 0), true},
        {"cube texture array", TypeDescriptor(TEXTURE_KIND_CUBE, -1), true},
        {"texture buffer element", With(TypeDescriptor(TEXTURE_KIND_2D, 0), [](TypeDescriptor& t) { t.isBufferElement = 1; }), false},
        {"float4 buffer element", TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, true), true},
        {"void", TypeDescriptor(BASE_TYPE_VOID, 0, 0, 0, false), true},
        {"void vector 1", TypeDescriptor(BASE_TYPE_VOID, 1, 0, 0, false), true},
        {"void vector 2", TypeDescriptor(BASE_TYPE_VOID, 2, 0, 0, false), false},
        {"void array", TypeDescriptor(BASE_TYPE_VOID, 0, 0, 3, false), false},
        {"int with matrix", With(TypeDescriptor(BASE_TYPE_INT, 0, 0, 0, false), [](TypeDescriptor& t) { t.matrixSize = 3; }), false},
        {"bool with matrix", With(TypeDescriptor(BASE_TYPE_BOOL, 0, 0, 0, false), [](TypeDescriptor& t) { t.matrixSize = 2; }), false},
        {"float3x3", TypeDescriptor(3, 0, 0, false), true},
        {"struct vector", With(TypeDescriptor("S", 0, 0), [](TypeDescriptor& t) { t.vectorSize = 2; }), false},
        {"struct array", TypeDescriptor("S", 0, 4), true},
        {"struct without name", TypeDescriptor(static_cast<const char*>(nullptr), 0, 0), true},
        {"named float", With(TypeDescriptor(BASE_TYPE_FLOAT, 1, 0, 0, false), [](TypeDescriptor& t) { t.SetName("x"); }), false},
        {"image without kind", With(TypeDescriptor(), [](TypeDescriptor& t) { t.baseType = BASE_TYPE_IMAGE2D; }), false},
        {"image 2D", With(TypeDescriptor(), [](TypeDescriptor& t) { t.baseType = BASE_TYPE_IMAGE2D; t.imageKind = 0; }), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.type.IsValid(), c.valid) << c.what;
}

TEST(TypeDescriptorTest, CopiesOwnTheirName) {
    TypeDescriptor unnamed(BASE_TYPE_FLOAT, 2, 0, 0, false);
    TypeDescriptor copy(unnamed);
    EXPECT_EQ(copy.name, nullptr);

    TypeDescriptor named("Light", QUALIFIER_CONST, 2);
    TypeDescriptor assigned("Old", 0, 0);
    // Assignment replaces a name the target already has. Renaming the source afterwards shows that
    // the target holds its own Light and not the source's pointer.
    assigned = named;
    named.SetName("Changed");
    ASSERT_NE(assigned.name, nullptr);
    EXPECT_STREQ(assigned.name, "Light");
    EXPECT_EQ(assigned.qualifiers, QUALIFIER_CONST);
    EXPECT_EQ(assigned.arraySize, 2);
    assigned = unnamed;
    EXPECT_EQ(assigned.name, nullptr);
}

TEST(ShaderDescriptionTest, CopyIsDeepAndKeepsEveryWord) {
    ShaderDescription original;
    original.Clear();
    original.SetTags("sprite ui");
    ShaderSource source;
    source.file.Set("res://a.xml");
    source.code.Set("void main() {}");
    source.line = 12;
    source.kind = SHADER_KIND_PIXEL;
    source.targets = 44;
    original.sources.Push(source);
    Definition definition;
    definition.name.Set("COUNT");
    definition.value.Set("4");
    definition.kind = DEFINITION_INT;
    original.definitions.Push(definition);
    RayPayloadVariable payload;
    payload.name.Set("hit");
    payload.type = TypeDescriptor("HitInfo", 0, 0);
    original.rayPayloads.Push(payload);
    original.version = 0x20004;
    original.stageMask = 3;
    original.targetMask = 442;
    original.rayTracingGroup = 2;
    original.fileTime = 1234;
    // An offset of 0 is a real value and -1 is the cleared state, so 0 and 64 are set here while
    // the plain constants keep the -1 from Clear.
    original.vertexConstants.pushConstantOffset = 0;
    original.pixelConstants.pushConstantOffset = 64;

    {
        // The inner scope destroys the duplicate before the original is read again. Different
        // addresses with equal text show that the tags were copied, and the address checks go down
        // to the type name inside a ray payload.
        ShaderDescription duplicate(original);
        EXPECT_NE(duplicate.tags, original.tags);
        EXPECT_STREQ(duplicate.tags, "sprite ui");
        EXPECT_NE(duplicate.sources[0].code.text, original.sources[0].code.text);
        EXPECT_NE(duplicate.rayPayloads[0].type.name, original.rayPayloads[0].type.name);
        EXPECT_EQ(duplicate.version, original.version);
        EXPECT_EQ(duplicate.stageMask, 3u);
        EXPECT_EQ(duplicate.targetMask, 442u);
        EXPECT_EQ(duplicate.rayTracingGroup, 2);
        EXPECT_EQ(duplicate.fileTime, 1234);
        EXPECT_EQ(duplicate.vertexConstants.pushConstantOffset, 0);
        EXPECT_EQ(duplicate.pixelConstants.pushConstantOffset, 64);
        EXPECT_EQ(duplicate.constants.pushConstantOffset, -1);
    }
    // The copy is gone; the original still reads (ASan catches shared storage).
    EXPECT_STREQ(original.tags, "sprite ui");
    EXPECT_STREQ(original.sources[0].code.text, "void main() {}");
    EXPECT_STREQ(original.definitions[0].value.text, "4");
    EXPECT_STREQ(original.rayPayloads[0].type.name, "HitInfo");

    // Clear brings back the starting values, which are not all zero: the tags become an empty
    // string and not null, and the group and push constant offsets become -1.
    original.Clear();
    EXPECT_EQ(original.sources.Count(), 0);
    EXPECT_EQ(original.definitions.Count(), 0);
    EXPECT_STREQ(original.tags, "");
    EXPECT_EQ(original.rayTracingGroup, -1);
    EXPECT_EQ(original.version, 0u);
    EXPECT_EQ(original.vertexConstants.pushConstantOffset, -1);
}

TEST(ShaderDescriptionTest, CodeBuffersAreEmptiedLastFirst) {
    ShaderUploadRequest request;
    EXPECT_EQ(request.shader, nullptr);
    EXPECT_EQ(request.word, 0);
    // Only two of the buffers are filled, so the call has to cope with empty ones among them and
    // leave every buffer with null data and length 0.
    request.code[1].WriteString("pixel");
    request.code[4].WriteString("miss");
    BXI_DestroyCodeBuffers(request.code);
    for (const BXByteBuffer& buffer : request.code) {
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.length, 0);
    }
}

TEST(ShaderNamesTest, TargetsLevelsAndKinds) {
    struct TargetCase {
        const char* name;
        uint32_t mask;
    };
    // Each single target is one bit and a family name is the union of its members: GLSL is 4 + 8 =
    // 12, HLSL is 16 + 32 + 64 = 112. Matching is exact, so lower case or a trailing space gives
    // 0.
    const TargetCase targets[] = {{"ESSL", 3},   {"ESSL20", 1},  {"ESSL30", 2},  {"GLSL", 12},   {"GLSL21", 4},
                                  {"GLSL31", 8}, {"HLSL", 112},  {"HLSL9", 16},  {"HLSL11", 32}, {"HLSL12", 64},
                                  {"PSSL", 128}, {"SPIRV", 256}, {"ALL", 511},   {"all", 0},     {"HLSL11 ", 0},
                                  {"", 0}};
    for (const TargetCase& c : targets) EXPECT_EQ(ParseTargetName(c.name), c.mask) << c.name;
    EXPECT_EQ(ParseTargetName(nullptr), 0u);
    // Name, mask and index must agree for each bit: at i = 3 the mask is 8, its name parses back
    // to 8 and its index is 3.
    for (int i = 0; i < TARGET_COUNT; ++i) {
        ASSERT_NE(GetTargetName(1u << i), nullptr);
        EXPECT_EQ(ParseTargetName(GetTargetName(1u << i)), 1u << i);
        EXPECT_EQ(GetTargetIndex(1u << i), i);
    }
    // Only a single known bit has a name or index. 3 has two bits set, and 512 is the first bit
    // above the 511 of ALL.
    EXPECT_EQ(GetTargetName(3), nullptr);
    EXPECT_EQ(GetTargetName(512), nullptr);
    EXPECT_EQ(GetTargetIndex(3), -1);
    EXPECT_EQ(GetTargetIndex(0), -1);
    EXPECT_STREQ(GetLevelName(HLSL11_LOW), "HLSL11_LOW");
    EXPECT_STREQ(GetLevelName(HLSL12_XBOX_SX), "HLSL12_XBOX_SX");
    // An unknown level gives an empty string, where an unknown target or kind gives null.
    EXPECT_STREQ(GetLevelName(3), "");
    EXPECT_STREQ(GetShaderKindName(SHADER_KIND_RMISS), "rmiss");
    EXPECT_EQ(GetShaderKindName(5), nullptr);
    EXPECT_EQ(GetShaderKindName(-1), nullptr);
}

TEST(ShaderNamesTest, DecimalReadingClampsToInt32) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading spaces and a sign are accepted and reading stops at the first character that isn't a
    // digit, so "  -7x" gives -7 and "abc" gives 0. Values outside the range stop at its ends:
    // 99999999999 becomes 2147483647.
    const Case cases[] = {{"42", 42},          {"  -7x", -7},         {"+3", 3},
                          {"abc", 0},          {"", 0},               {"2147483647", 2147483647},
                          {"99999999999", 2147483647}, {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    EXPECT_EQ(ParseDecimal(nullptr), 0);
}

}  // namespace
