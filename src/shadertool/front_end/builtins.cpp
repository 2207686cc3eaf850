/*
 * Builds the declarations that built-in calls are matched against, as short tables of calls rather
 * than parsed source. The constructor fills the general list with type constructors and then
 * intrinsics; AddStageBuiltins later appends what one shader kind may call on top of that. Each
 * declaration takes the same path: NewDeclaration makes the node and hands it to a list,
 * AddBuiltin adds the result type and the parameters, and FinishDeclaration derives the signature
 * key, which has to come last. Overloads are separate declarations that share a name and an id.
 */
#include "shadertool/front_end/builtins.h"

#include <string>

namespace ShaderTool {

namespace {

// These shorthands choose between constructor overloads by argument type and count: a BaseType
// first makes a scalar or vector, a plain int first makes a square matrix, a TextureKind first
// makes a texture. A vector of size 1 gets the same arguments as a scalar, so F(1) and
// S(BASE_TYPE_FLOAT) are interchangeable.
TypeDescriptor S(BaseType base) { return TypeDescriptor(base, 1, 0, 0, false); }
TypeDescriptor V(BaseType base, int size) { return TypeDescriptor(base, size, 0, 0, false); }
TypeDescriptor M(int size) { return TypeDescriptor(size, 0, 0, false); }
TypeDescriptor F(int size) { return V(BASE_TYPE_FLOAT, size); }
TypeDescriptor Texture(TextureKind kind) { return TypeDescriptor(kind, 0); }

// Frees a declaration by hand, two levels deep: the entries of its list children, then the
// children, then the node itself. Anything hung below a parameter would not be reached, so
// built-in parameters must stay plain leaf nodes. A null declaration is ignored.
void Destroy(FunctionNode* declaration) {
    if (!declaration) return;
    for (int i = 0; i < declaration->children.Count(); ++i) {
        SyntaxNode* child = declaration->children[i];
        if (child && child->nodeClass == NODE_LIST) {
            ListNode* list = static_cast<ListNode*>(child);
            for (int p = 0; p < list->children.Count(); ++p) delete list->children[p];
        }
        delete child;
    }
    delete declaration;
}

// Rows are float, int and uint; the column is the vector size minus 2, so kVectorNames[1][2] is
// "int4". There is no bool row, as bool has no vector constructors.
const char* const kVectorNames[3][3] = {
    {"float2", "float3", "float4"}, {"int2", "int3", "int4"}, {"uint2", "uint3", "uint4"}};

}  // namespace

// Only the general list is filled here; the stage list stays empty until AddStageBuiltins is
// called.
BuiltinFunctionTable::BuiltinFunctionTable() {
    AddConstructors();
    AddIntrinsics();
}

BuiltinFunctionTable::~BuiltinFunctionTable() {
    ClearList(stage);
    ClearList(general);
}

// Deletes the declarations and empties the list so that it can be filled again. Pointers to these
// declarations held elsewhere dangle afterwards, so syntax trees that refer to them must no longer
// be used.
void BuiltinFunctionTable::ClearList(BXArray<FunctionNode*>& list) {
    for (int i = 0; i < list.Count(); ++i) Destroy(list[i]);
    list.Clear();
}

// The list owns the node from here on. The parameter list is pushed at once because AddBuiltin
// goes straight to Parameters() to fill it. Type and signature key are still unset, so a caller
// has to supply both.
FunctionNode* BuiltinFunctionTable::NewDeclaration(const char* name, int32_t id, BXArray<FunctionNode*>& list) {
    auto* declaration = new FunctionNode(id);
    declaration->name.Set(name);
    declaration->children.Push(new ListNode(CODE_STATEMENT_LIST));
    declaration->isBuiltin = true;
    declaration->isDefined = true;
    list.Push(declaration);
    return declaration;
}

FunctionNode* BuiltinFunctionTable::AddBuiltin(BXArray<FunctionNode*>& list, const char* name, int32_t id,
                                               const TypeDescriptor& result,
                                               std::initializer_list<TypeDescriptor> parameters) {
    FunctionNode* declaration = NewDeclaration(name, id, list);
    declaration->type = result;
    ListNode* parameterList = declaration->Parameters();
    for (const TypeDescriptor& type : parameters) {
        auto* parameter = new VariableNode();
        parameter->type = type;
        parameter->name.Set("");
        parameterList->children.Push(parameter);
    }
    // The key is made from the whole declaration, so this has to follow the last parameter.
    FinishDeclaration(declaration);
    return declaration;
}

FunctionNode* BuiltinFunctionTable::AddBuiltin(BXArray<FunctionNode*>& list, const char* name, int32_t id,
                                               const TypeDescriptor& result, const TypeDescriptor& parameter,
                                               int count) {
    // Starts from a declaration without parameters and appends to it; a count of zero leaves it
    // that way.
    FunctionNode* declaration = AddBuiltin(list, name, id, result, {});
    for (int i = 0; i < count; ++i) {
        auto* node = new VariableNode();
        node->type = parameter;
        node->name.Set("");
        declaration->Parameters()->children.Push(node);
    }
    // The inner call made its key while the parameter list was still empty, so the key is made
    // again now that the list is full.
    FinishDeclaration(declaration);
    return declaration;
}

// The key is a snapshot: a later change to the declaration does not reach it unless this is called
// again.
void BuiltinFunctionTable::FinishDeclaration(FunctionNode* declaration) {
    declaration->signatureKey.Set(GetSignatureKey(*declaration).c_str());
}

// Ids run without gaps from 98 to 113, one for each constructor name, and the overloads of a name
// share its id. A new overload therefore needs no new id, while a new name must not take one from
// this range.
void BuiltinFunctionTable::AddConstructors() {
    BXArray<FunctionNode*>& g = general;
    const BaseType scalarParameters[] = {BASE_TYPE_BOOL, BASE_TYPE_INT, BASE_TYPE_UINT, BASE_TYPE_FLOAT};
    auto scalar = [&](const char* name, int32_t id, BaseType base) {
        // Four overloads per scalar type, one for each scalar it can be made from, its own type
        // included.
        for (BaseType parameter : scalarParameters) AddBuiltin(g, name, id, S(base), {S(parameter)});
    };
    // The row and the base type must name the same type, since the names come from one and the
    // descriptors from the other. Three ids are used, starting with the two-component vector:
    // vectors(1, BASE_TYPE_INT, 107) gives int2 107, int3 108 and int4 109.
    auto vectors = [&](int row, BaseType t, int32_t firstId) {
        const TypeDescriptor s = S(t), v2 = V(t, 2), v3 = V(t, 3), v4 = V(t, 4);
        const char* const* names = kVectorNames[row];
        // A single scalar is accepted for a vector of any size. Overloads with several arguments
        // have component counts that add up to the size of the result, such as 1 + 2 + 1 for {s,
        // v2, s} in a four-component vector.
        AddBuiltin(g, names[0], firstId, v2, {s});
        AddBuiltin(g, names[0], firstId, v2, {s, s});
        AddBuiltin(g, names[0], firstId, v2, {v2});
        // Longer vectors are accepted for a shorter result, but there is no overload the other
        // way: a float3 cannot be made from a float2 alone.
        AddBuiltin(g, names[0], firstId, v2, {v3});
        AddBuiltin(g, names[0], firstId, v2, {v4});
        AddBuiltin(g, names[1], firstId + 1, v3, {s});
        AddBuiltin(g, names[1], firstId + 1, v3, {s, s, s});
        AddBuiltin(g, names[1], firstId + 1, v3, {s, v2});
        AddBuiltin(g, names[1], firstId + 1, v3, {v2, s});
        AddBuiltin(g, names[1], firstId + 1, v3, {v3});
        AddBuiltin(g, names[1], firstId + 1, v3, {v4});
        AddBuiltin(g, names[2], firstId + 2, v4, {s});
        AddBuiltin(g, names[2], firstId + 2, v4, {s, s, s, s});
        AddBuiltin(g, names[2], firstId + 2, v4, {s, s, v2});
        AddBuiltin(g, names[2], firstId + 2, v4, {s, v2, s});
        AddBuiltin(g, names[2], firstId + 2, v4, {s, v3});
        AddBuiltin(g, names[2], firstId + 2, v4, {v2, s, s});
        AddBuiltin(g, names[2], firstId + 2, v4, {v2, v2});
        AddBuiltin(g, names[2], firstId + 2, v4, {v3, s});
        AddBuiltin(g, names[2], firstId + 2, v4, {v4});
    };

    scalar("bool", 98, BASE_TYPE_BOOL);
    scalar("float", 99, BASE_TYPE_FLOAT);
    vectors(0, BASE_TYPE_FLOAT, 100);
    // A matrix of size n takes n * n scalars (4, 9 or 16), n vectors of size n, or one matrix of
    // its own or a larger size.
    AddBuiltin(g, "float2x2", 103, M(2), S(BASE_TYPE_FLOAT), 4);
    AddBuiltin(g, "float2x2", 103, M(2), {F(2), F(2)});
    AddBuiltin(g, "float2x2", 103, M(2), {M(2)});
    AddBuiltin(g, "float2x2", 103, M(2), {M(3)});
    AddBuiltin(g, "float2x2", 103, M(2), {M(4)});
    AddBuiltin(g, "float3x3", 104, M(3), S(BASE_TYPE_FLOAT), 9);
    AddBuiltin(g, "float3x3", 104, M(3), {F(3), F(3), F(3)});
    AddBuiltin(g, "float3x3", 104, M(3), {M(3)});
    AddBuiltin(g, "float3x3", 104, M(3), {M(4)});
    AddBuiltin(g, "float4x4", 105, M(4), S(BASE_TYPE_FLOAT), 16);
    AddBuiltin(g, "float4x4", 105, M(4), {F(4), F(4), F(4), F(4)});
    AddBuiltin(g, "float4x4", 105, M(4), {M(4)});
    scalar("int", 106, BASE_TYPE_INT);
    vectors(1, BASE_TYPE_INT, 107);
    scalar("uint", 110, BASE_TYPE_UINT);
    vectors(2, BASE_TYPE_UINT, 111);
}

void BuiltinFunctionTable::AddIntrinsics() {
    BXArray<FunctionNode*>& g = general;
    const TypeDescriptor f = S(BASE_TYPE_FLOAT);
    // The four overloads float..float4, with n parameters and the result of that type.
    auto each = [&](const char* name, int32_t id, int parameters) {
        for (int size = 1; size <= 4; ++size) AddBuiltin(g, name, id, F(size), F(size), parameters);
    };
    // The same, with a float result.
    auto eachToFloat = [&](const char* name, int32_t id, int parameters) {
        for (int size = 1; size <= 4; ++size) AddBuiltin(g, name, id, f, F(size), parameters);
    };
    // Six overloads with a single bool result, the int vectors before the float ones. Scalars and
    // uint vectors have no overload of their own.
    auto allAny = [&](const char* name, int32_t id) {
        for (BaseType base : {BASE_TYPE_INT, BASE_TYPE_FLOAT})
            for (int size = 2; size <= 4; ++size) AddBuiltin(g, name, id, S(BASE_TYPE_BOOL), {V(base, size)});
    };

    each("abs", BUILTIN_ABS, 1);
    each("acos", BUILTIN_ACOS, 1);
    allAny("all", BUILTIN_ALL);
    allAny("any", BUILTIN_ANY);
    each("asin", BUILTIN_ASIN, 1);
    each("atan", BUILTIN_ATAN, 1);
    each("atan2", BUILTIN_ATAN2, 2);
    each("ceil", BUILTIN_CEIL, 1);
    // All three parameters have the size of the result, so scalar limits for a vector have no
    // overload of their own; the same holds for smoothstep and step.
    each("clamp", BUILTIN_CLAMP, 3);
    each("cos", BUILTIN_COS, 1);
    AddBuiltin(g, "cross", BUILTIN_CROSS, F(3), {F(3), F(3)});
    each("degrees", BUILTIN_DEGREES, 1);
    eachToFloat("distance", BUILTIN_DISTANCE, 2);
    eachToFloat("dot", BUILTIN_DOT, 2);
    each("exp", BUILTIN_EXP, 1);
    each("exp2", BUILTIN_EXP2, 1);
    AddBuiltin(g, "floatBitsToUint", BUILTIN_FLOAT_BITS_TO_UINT, S(BASE_TYPE_UINT), {f});
    each("floor", BUILTIN_FLOOR, 1);
    each("frac", BUILTIN_FRAC, 1);
    eachToFloat("length", BUILTIN_LENGTH, 1);
    // The scalar form stands outside the loop because at size 1 the two overloads below would be
    // identical.
    AddBuiltin(g, "lerp", BUILTIN_LERP, f, {f, f, f});
    for (int size = 2; size <= 4; ++size) {
        // The float weight comes before the weight per component, so it wins whenever a call would
        // fit both.
        AddBuiltin(g, "lerp", BUILTIN_LERP, F(size), {F(size), F(size), f});
        AddBuiltin(g, "lerp", BUILTIN_LERP, F(size), {F(size), F(size), F(size)});
    }
    each("log", BUILTIN_LOG, 1);
    each("log2", BUILTIN_LOG2, 1);
    each("max", BUILTIN_MAX, 2);
    each("min", BUILTIN_MIN, 2);
    each("normalize", BUILTIN_NORMALIZE, 1);
    each("pow", BUILTIN_POW, 2);
    each("radians", BUILTIN_RADIANS, 1);
    each("reflect", BUILTIN_REFLECT, 2);
    each("rsqrt", BUILTIN_RSQRT, 1);
    each("saturate", BUILTIN_SATURATE, 1);
    each("sign", BUILTIN_SIGN, 1);
    each("sin", BUILTIN_SIN, 1);
    each("smoothstep", BUILTIN_SMOOTHSTEP, 3);
    each("sqrt", BUILTIN_SQRT, 1);
    each("step", BUILTIN_STEP, 2);
    each("tan", BUILTIN_TAN, 1);
    for (int size = 2; size <= 4; ++size) AddBuiltin(g, "transpose", BUILTIN_TRANSPOSE, M(size), {M(size)});
    AddBuiltin(g, "unpackUnorm4ToFloat4", BUILTIN_UNPACK_UNORM4_TO_FLOAT4, F(4), {S(BASE_TYPE_UINT)});
}

// Appends without clearing, so the stage list must be emptied first or the functions of the
// previous kind stay callable.
void BuiltinFunctionTable::AddStageBuiltins(int32_t kind) {
    BXArray<FunctionNode*>& s = stage;
    const TypeDescriptor f = S(BASE_TYPE_FLOAT), u = S(BASE_TYPE_UINT), result = F(4);
    const TypeDescriptor t2 = Texture(TEXTURE_KIND_2D), t3 = Texture(TEXTURE_KIND_3D), tc = Texture(TEXTURE_KIND_CUBE);
    auto sampling = [&](bool implicitLod) {
        // sampleTexture has neither a level nor gradients among its parameters, so it relies on
        // the derivatives between neighbouring pixels, which only a pixel shader has. The other
        // stages must pass one or the other.
        if (implicitLod) {
            AddBuiltin(s, "sampleTexture", BUILTIN_SAMPLE_TEXTURE, result, {t2, F(2)});
            AddBuiltin(s, "sampleTexture", BUILTIN_SAMPLE_TEXTURE, result, {t3, F(3)});
            AddBuiltin(s, "sampleTexture", BUILTIN_SAMPLE_TEXTURE, result, {tc, F(3)});
        }
        // Both gradients have the size of the coordinates: two components for 2D, three for 3D and
        // cube textures.
        AddBuiltin(s, "sampleTextureGrad", BUILTIN_SAMPLE_TEXTURE_GRAD, result, {t2, F(2), F(2), F(2)});
        AddBuiltin(s, "sampleTextureGrad", BUILTIN_SAMPLE_TEXTURE_GRAD, result, {t3, F(3), F(3), F(3)});
        AddBuiltin(s, "sampleTextureGrad", BUILTIN_SAMPLE_TEXTURE_GRAD, result, {tc, F(3), F(3), F(3)});
        AddBuiltin(s, "sampleTextureLod", BUILTIN_SAMPLE_TEXTURE_LOD, result, {t2, F(2), f});
        AddBuiltin(s, "sampleTextureLod", BUILTIN_SAMPLE_TEXTURE_LOD, result, {t3, F(3), f});
        AddBuiltin(s, "sampleTextureLod", BUILTIN_SAMPLE_TEXTURE_LOD, result, {tc, F(3), f});
        // Offsets are int vectors of the size of the coordinates. Cube textures get no such
        // overload, so an offset cannot be used with them.
        AddBuiltin(s, "sampleTextureLodOffset", BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET, result,
                   {t2, F(2), f, V(BASE_TYPE_INT, 2)});
        AddBuiltin(s, "sampleTextureLodOffset", BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET, result,
                   {t3, F(3), f, V(BASE_TYPE_INT, 3)});
    };
    const TypeDescriptor none(BASE_TYPE_VOID, 1, 0, 0, false);
    // Differs from a plain uint3 in its last constructor argument, which is true only here.
    TypeDescriptor indexBuffer(BASE_TYPE_UINT, 3, 0, 0, true);
    TypeDescriptor image;
    image.baseType = BASE_TYPE_IMAGE2D;
    image.vectorSize = 0;
    image.imageKind = 0;
    image.qualifiers = QUALIFIER_CONST;
    auto loadIndices = [&] { AddBuiltin(s, "loadIndices", BUILTIN_LOAD_INDICES, V(BASE_TYPE_UINT, 3), {indexBuffer, u}); };
    // Nine parameters matched by position: four uints, a float3 and a float twice over, and a
    // closing uint. The result is void, so a call has no value to use.
    auto trace = [&] { AddBuiltin(s, "trace", BUILTIN_TRACE, none, {u, u, u, u, F(3), f, F(3), f, u}); };

    switch (kind) {
        case SHADER_KIND_PIXEL: sampling(true); break;
        case SHADER_KIND_RCHIT:
            sampling(false);
            AddBuiltin(s, "objectSpaceToWorld", BUILTIN_OBJECT_SPACE_TO_WORLD, F(3), {F(4)});
            loadIndices();
            trace();
            break;
        case SHADER_KIND_RGEN:
            sampling(false);
            loadIndices();
            trace();
            AddBuiltin(s, "storeImage", BUILTIN_STORE_IMAGE, none, {image, V(BASE_TYPE_UINT, 2), F(4)});
            break;
        case SHADER_KIND_RMISS: sampling(false); break;
        // Other kinds add nothing and have just the general list to call.
        default: break;
    }
}

}  // namespace ShaderTool
