// Built-in declarations, signature keys and type spellings.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shadertool/front_end/builtins.h"

using namespace ShaderTool;

namespace {

// A set drops duplicates, so the result answers whether an overload is declared, not how often.
std::set<std::string> Keys(const BXArray<FunctionNode*>& list) {
    std::set<std::string> keys;
    for (int i = 0; i < list.Count(); ++i) keys.insert(list[i]->signatureKey.text);
    return keys;
}

// Pins the sizes of the lists, so adding or removing a built-in means changing the numbers here
// too.
TEST(BuiltinTableTest, GeneralAndStageLists) {
    BuiltinFunctionTable table;
    ASSERT_EQ(table.general.Count(), 241);
    int constructors = 0;
    for (int i = 0; i < table.general.Count(); ++i) {
        const FunctionNode* d = table.general[i];
        EXPECT_TRUE(d->isBuiltin && d->isDefined);
        EXPECT_EQ(d->nodeClass, NODE_FUNCTION);
        // Codes from BUILTIN_BOOL upwards mark the type constructors.
        if (d->code >= BUILTIN_BOOL) {
            // Compares the position with the number of constructors seen so far, which holds only
            // while they sit at the front without a gap. If another function stood at index 10,
            // the next constructor would be at 11 with a count of 10 and fail.
            EXPECT_EQ(i, constructors++) << "constructors come first";
            EXPECT_EQ(GetTypeName(d->type, false), d->name.text) << "a constructor returns its own type";
        }
    }
    EXPECT_EQ(constructors, 88);

    // Indexed by shader kind. The first kind, vertex, gets no functions of its own.
    const int stageCounts[SHADER_KIND_COUNT] = {0, 11, 11, 11, 8};
    for (int kind = 0; kind < SHADER_KIND_COUNT; ++kind) {
        // The table is reused for all kinds, so the list is emptied first; otherwise the functions
        // of the kind before would be counted again.
        table.ClearList(table.stage);
        table.AddStageBuiltins(kind);
        EXPECT_EQ(table.stage.Count(), stageCounts[kind]) << GetShaderKindName(kind);
    }
}

// A key is the function name followed by the short names of its parameters, so "float3,f2,f" is
// float3(float2, float).
TEST(BuiltinTableTest, DeclaredAndMissingOverloads) {
    BuiltinFunctionTable table;
    std::set<std::string> general = Keys(table.general);
    struct Case {
        const char* key;
        bool declared;
    };
    // The pairs mark the limits of the language. A longer vector may be cut ("float2,f4"), but
    // joined parts must fit exactly: f2 and f make a float3, f2 and f2 do not. Scalars convert
    // between base types ("float,i"), vectors do not ("int2,f2"). lerp takes a scalar last
    // argument, clamp does not.
    const Case cases[] = {
        {"float2,f4", true},      {"float3,f4", true},      {"int2,f2", false},       {"float3,i3", false},
        {"float,i", true},        {"int,f", true},          {"uint,b", true},         {"bool,f", true},
        {"float3,f2,f", true},    {"float3,f,f2", true},    {"float3,f2,f2", false},  {"float4,f2,f2", true},
        {"float2x2,fx4", true},   {"float4x4,fx3", false},  {"float3x3,f3,f3,f3", true},
        {"abs,i", false},         {"clamp,f2,f2,f2", true}, {"clamp,f2,f2,f", false}, {"lerp,f3,f3,f", true},
        {"lerp,f3,f3,f3", true},  {"all,b", false},         {"any,f", false},         {"all,u2", false},
        {"all,i3", true},         {"length,f", true},       {"distance,f,f", true},   {"transpose,fx3", true},
        {"floatBitsToUint,f", true}, {"unpackUnorm4ToFloat4,u", true}, {"cross,f3,f3", true},
    };
    for (const Case& c : cases) EXPECT_EQ(general.count(c.key) == 1, c.declared) << c.key;

    struct StageCase {
        int kind;
        const char* key;
        bool declared;
    };
    // Many keys appear twice, once for a stage that has the function and once for one that lacks
    // it. The offset sampling pair differs in texture instead: 3D has it, cube does not.
    const StageCase stageCases[] = {
        {SHADER_KIND_VERTEX, "sampleTextureLod,t2,f2,f", false},
        {SHADER_KIND_PIXEL, "sampleTexture,t2,f2", true},
        {SHADER_KIND_RCHIT, "sampleTexture,t2,f2", false},
        {SHADER_KIND_PIXEL, "sampleTextureLodOffset,t3,f3,f,i3", true},
        {SHADER_KIND_PIXEL, "sampleTextureLodOffset,tc,f3,f,i3", false},
        {SHADER_KIND_RCHIT, "objectSpaceToWorld,f4", true},
        {SHADER_KIND_RGEN, "objectSpaceToWorld,f4", false},
        {SHADER_KIND_RGEN, "storeImage,im2,u2,f4", true},
        {SHADER_KIND_RCHIT, "storeImage,im2,u2,f4", false},
        {SHADER_KIND_RCHIT, "loadIndices,b_u3,u", true},
        {SHADER_KIND_RMISS, "loadIndices,b_u3,u", false},
        {SHADER_KIND_RGEN, "trace,u,u,u,u,f3,f,f3,f,u", true},
        {SHADER_KIND_PIXEL, "trace,u,u,u,u,f3,f,f3,f,u", false},
    };
    for (const StageCase& c : stageCases) {
        table.ClearList(table.stage);
        table.AddStageBuiltins(c.kind);
        EXPECT_EQ(Keys(table.stage).count(c.key) == 1, c.declared) << GetShaderKindName(c.kind) << " " << c.key;
    }
    // Order is part of the language: the first float3 overload is the splat.
    const FunctionNode* first = nullptr;
    // The loop ends at the first match, so a later float3 overload cannot replace it.
    for (int i = 0; i < table.general.Count() && !first; ++i)
        if (std::string(table.general[i]->name.text) == "float3") first = table.general[i];
    // Must stop the test on failure, since first is dereferenced next.
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->signatureKey.text, "float3,f");
}

TEST(SignatureKeyTest, KeysAndTypeNames) {
    FunctionNode f(CODE_USER_FUNCTION);
    f.name.Set("f");
    auto* parameters = new ListNode(CODE_STATEMENT_LIST);
    // The parameters hang below a list node that is the function's first child, not directly below
    // the function.
    f.children.Push(parameters);
    VariableNode a, s;
    a.type = TypeDescriptor(BASE_TYPE_FLOAT, 2, 0, 0, false);
    s.type = TypeDescriptor("S", 0, 4);
    parameters->children.Push(&a);
    parameters->children.Push(&s);
    // A struct is written as an underscore and its name, and an array size follows an opening
    // bracket that is never closed: S with size 4 gives "_S[4".
    EXPECT_EQ(GetSignatureKey(f), "f,f2,_S[4");
    // Freed by hand, while a and s live on the stack, so this test relies on nodes not deleting
    // their children.
    delete parameters;

    FunctionNode main(CODE_USER_FUNCTION);
    main.name.Set("main");
    // The comma after the name stays even without parameters, and a function without a parameter
    // list node is accepted.
    EXPECT_EQ(GetSignatureKey(main), "main,");

    struct Case {
        TypeDescriptor type;
        const char* shortName;
        const char* longName;
    };
    TypeDescriptor image;
    image.baseType = BASE_TYPE_IMAGE2D;
    image.imageKind = 0;
    // The short name keeps what tells overloads apart, the long name only the type's spelling: an
    // array of uint3 in a buffer is "b_u3[-1" but plain "uint3". A vector size of 1 adds no digit.
    // "b[3" is a bool array, whereas "b_" marks a buffer.
    const Case cases[] = {
        {TypeDescriptor(4, 0, 0, false), "fx4", "float4x4"},
        {TypeDescriptor(BASE_TYPE_FLOAT, 3, 0, 0, false), "f3", "float3"},
        {TypeDescriptor(BASE_TYPE_INT, 1, 0, 0, false), "i", "int"},
        {TypeDescriptor(BASE_TYPE_UINT, 3, 0, -1, true), "b_u3[-1", "uint3"},
        {TypeDescriptor(TEXTURE_KIND_CUBE, 0), "tc", "TextureCube"},
        {TypeDescriptor(TEXTURE_KIND_3D, -1), "t3[-1", "Texture3D"},
        {image, "im2", "Image2D"},
        {TypeDescriptor(BASE_TYPE_VOID, 1, 0, 0, false), "v", "void"},
        {TypeDescriptor(BASE_TYPE_BOOL, 1, 0, 3, false), "b[3", "bool"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTypeName(c.type, true), c.shortName);
        EXPECT_EQ(GetTypeName(c.type, false), c.longName);
    }
}

}  // namespace
