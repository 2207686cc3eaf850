// GLSL21Translator: the stage interface as attributes, varyings and uniforms, gl_FragColor for
// the pixel output, the texture2D family of sampling functions, and the forms GLSL 1.20 lacks
// (saturate, the integer modulo, all and any of non-bool vectors).
#include "shadertool/translators/glsl_translator.h"

#include <cstring>

#include "shadertool/front_end/operator_table.h"

namespace ShaderTool {

namespace {

// A BXString may hold a null pointer; this turns it into an empty string so that it can go to a %s
// format or a comparison.
const char* Safe(const BXString& text) { return text.text ? text.text : ""; }

// Null on either side counts as unequal, even null against null, so callers may pass raw node text
// without checking it first.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The suffix serves both function names and sampler types: TEXTURE_KIND_2D gives texture2D in a
// call and sampler2D in a declaration. Any other kind adds nothing.
const char* TextureKindSuffix(int32_t kind) {
    switch (kind) {
        case TEXTURE_KIND_2D: return "2D";
        case TEXTURE_KIND_3D: return "3D";
        case TEXTURE_KIND_CUBE: return "Cube";
        default: return "";
    }
}

// The arguments sit in the first child, provided it is a NODE_LIST. A call without such a child
// gives null, which Argument treats as having no arguments.
const ListNode* Arguments(const CallNode& call) {
    const SyntaxNode* list = call.children.Count() > 0 ? call.children[0] : nullptr;
    return list && list->nodeClass == NODE_LIST ? static_cast<const ListNode*>(list) : nullptr;
}

// Null when the call has no argument at this position. The index is checked against the upper end
// only, so it must not be negative.
const SyntaxNode* Argument(const CallNode& call, int index) {
    const ListNode* list = Arguments(call);
    return list && index < list->children.Count() ? list->children[index] : nullptr;
}

// Scalars, matrices and nodes without a type all count as 1, so the result can be used as a width
// directly.
int32_t VectorSizeOf(const SyntaxNode* node) {
    const TypeDescriptor* type = NodeType(node);
    return type && type->vectorSize > 1 ? type->vectorSize : 1;
}

}  // namespace

// The four sampling functions share the stem "texture"; TranslateFunctionName then appends the
// texture kind and the variant, so sampleTextureLod on a cube texture ends up as textureCubeLod.
GLSL21Translator::GLSL21Translator(MessageLog* messageLog) : Translator(messageLog) {
    AddRename("atan2", "atan");
    AddRename("frac", "fract");
    AddRename("lerp", "mix");
    AddRename("rsqrt", "inversesqrt");
    AddRename("sampleTexture", "texture");
    AddRename("sampleTextureGrad", "texture");
    AddRename("sampleTextureLod", "texture");
    AddRename("sampleTextureLodOffset", "texture");
    // GLSL takes nothing but a bool as a condition and does not convert an integer to one
    // implicitly.
    integerConditionsNeedBool = true;
}

GLSL21Translator::~GLSL21Translator() = default;

// Both members describe a single shader. Extensions left over from the previous one would appear
// in the next header, and an old position name would turn an unrelated output into gl_Position.
void GLSL21Translator::Reset() {
    Translator::Reset();
    requiredExtensions.Clear();
    positionOutputName.Set("");
}

// Has to run before the vertex body is translated, because TranslateOutputMember compares each
// output member with the name stored here. The first output with the position semantic is taken;
// other stages leave the name alone.
void GLSL21Translator::PrepareShaderInterface(const ShaderDescription& shader) {
    if (shaderKind != SHADER_KIND_VERTEX) return;
    for (int i = 0; i < shader.vertexOutputs.Count(); ++i) {
        if (shader.vertexOutputs[i].semantic == VERTEX_OUTPUT_POSITION) {
            positionOutputName.Set(Safe(shader.vertexOutputs[i].name));
            return;
        }
    }
}

// Called once for each use found in the body, so a name already in the list is skipped and
// WriteHeader emits one #extension line for it.
void GLSL21Translator::RequireExtension(const char* name) {
    for (int i = 0; i < requiredExtensions.Count(); ++i)
        if (Is(requiredExtensions[i], name)) return;
    requiredExtensions.Push(name);
}

// ---------------------------------------------------------------------------------------------
// Names

BXString GLSL21Translator::TranslateTypeName(const TypeDescriptor& type) {
    // The array size is not part of the name; declarations append it themselves. Vector size is
    // tested before matrix size: a float with vector size 3 gives vec3, one with matrix size 4
    // gives mat4, and one with neither in 2..4 gives float.
    BXString result;
    switch (type.baseType) {
        case BASE_TYPE_FLOAT:
            if (type.vectorSize >= 2 && type.vectorSize <= 4)
                result.Format("vec%i", type.vectorSize);
            else if (type.matrixSize >= 2 && type.matrixSize <= 4)
                result.Format("mat%i", type.matrixSize);
            else
                result.Set("float");
            return result;
        case BASE_TYPE_INT:
            if (type.vectorSize >= 2 && type.vectorSize <= 4)
                result.Format("ivec%i", type.vectorSize);
            else
                result.Set("int");
            return result;
        case BASE_TYPE_UINT:
            // The refusal does not end the translation: a type name is still returned, so the
            // caller can go on and later problems are reported too.
            if (target != SPIRV) Refuse("unsigned integers are not supported.");
            if (type.vectorSize >= 2 && type.vectorSize <= 4)
                result.Format("uvec%i", type.vectorSize);
            else
                result.Set("uint");
            return result;
        default: return Translator::TranslateTypeName(type);
    }
}

BXString GLSL21Translator::TranslateFunctionName(const CallNode& call) {
    BXString name = Translator::TranslateFunctionName(call);
    // Relies on the sampling builtins being contiguous in the enumeration, from
    // BUILTIN_SAMPLE_TEXTURE to BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET. A builtin inserted between them
    // would get a texture suffix as well.
    if (call.code < BUILTIN_SAMPLE_TEXTURE || call.code > BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET) return name;
    // The kind comes from the type of the first argument, the texture. The order of the appends
    // matters: kind first, then variant, as in texture2DGrad.
    const TypeDescriptor* texture = NodeType(Argument(call, 0));
    name.Append(TextureKindSuffix(texture ? texture->textureKind : TEXTURE_KIND_NONE));
    if (call.code == BUILTIN_SAMPLE_TEXTURE_GRAD) name.Append("Grad");
    if (call.code == BUILTIN_SAMPLE_TEXTURE_LOD) name.Append("Lod");
    if (call.code == BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET) name.Append("LodOffset");
    return name;
}

// ---------------------------------------------------------------------------------------------
// Calls

void GLSL21Translator::TranslateCallGLSL21(const CallNode& call) {
    switch (call.code) {
        case BUILTIN_ALL:
        case BUILTIN_ANY: {
            // GLSL defines all and any for bool vectors alone, so the argument is converted first:
            // all(v) with a three-component v becomes all(bvec3(v)).
            BXString name = TranslateFunctionName(call);
            const SyntaxNode* argument = Argument(call, 0);
            body.AppendFormat("%s(bvec%i(", Safe(name), VectorSizeOf(argument));
            TranslateNode(argument);
            body.Append("))");
            return;
        }
        case BUILTIN_FLOAT_BITS_TO_UINT:
        case BUILTIN_LOAD_INDICES:
        case BUILTIN_OBJECT_SPACE_TO_WORLD:
        case BUILTIN_STORE_IMAGE:
        case BUILTIN_TRACE:
        case BUILTIN_UNPACK_UNORM4_TO_FLOAT4:
            // After the refusal the call still goes through the base class, so the walk over the
            // tree continues as for any other call.
            Refuse("function '%s' is not supported.", Safe(call.name));
            Translator::TranslateFunctionCall(call);
            return;
        case BUILTIN_SAMPLE_TEXTURE_GRAD:
        case BUILTIN_SAMPLE_TEXTURE_LOD:
        case BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET:
            // The Grad, Lod and LodOffset forms of the texture functions come from this extension.
            // It is recorded while the body is being translated, hence the header preamble can be
            // completed only afterwards.
            RequireExtension("GL_EXT_gpu_shader4");
            Translator::TranslateFunctionCall(call);
            return;
        case BUILTIN_SATURATE: TranslateSaturate(call); return;
        default: Translator::TranslateFunctionCall(call); return;
    }
}

void GLSL21Translator::TranslateFunctionCall(const CallNode& call) { TranslateCallGLSL21(call); }

// Writes clamp(x, 0.0f, 1.0f). The bounds may stay scalar for a vector x, since clamp has an
// overload with float limits. They go through TranslateConstant so that they are spelled like
// every other float constant of the target.
void GLSL21Translator::TranslateSaturate(const CallNode& call) {
    body.Append("clamp(");
    TranslateNode(Argument(call, 0));
    body.Append(", ");
    ConstantNode bound;
    bound.type = TypeDescriptor(BASE_TYPE_FLOAT, 1, 0, 0, false);
    bound.text.Set("0.0f");
    TranslateConstant(bound);
    body.Append(", ");
    bound.text.Set("1.0f");
    TranslateConstant(bound);
    body.AppendChar(')');
}

void GLSL21Translator::RefuseUnsignedLiteral(const ConstantNode& constant) {
    if (constant.type.baseType == BASE_TYPE_UINT && target != SPIRV) Refuse("unsigned integers are not supported.");
}

// An unsigned literal is refused but still written, which keeps the surrounding expression
// complete.
void GLSL21Translator::TranslateConstant(const ConstantNode& constant) {
    RefuseUnsignedLiteral(constant);
    Translator::TranslateConstant(constant);
}

// ---------------------------------------------------------------------------------------------
// Operators and member access

void GLSL21Translator::TranslateMember(const OperatorNode& node) {
    // Member accesses outside the shader interface, such as a swizzle on a local variable, take
    // the general operator path. This works because TranslateMemberAccess appends nothing when it
    // answers false.
    if (!TranslateMemberAccess(node)) Translator::TranslateOperator(node);
}

void GLSL21Translator::TranslateOperator(const OperatorNode& node) {
    if (node.code == OPERATOR_MODULO || node.code == OPERATOR_ASSIGN_MODULO)
        TranslateModulo(node);
    else if (node.code == OPERATOR_MEMBER)
        TranslateMember(node);
    else
        Translator::TranslateOperator(node);
}

// GLSL 1.20 has no % operator, so the operands go through the float function mod and the result is
// converted back. For scalars a % b becomes int(mod(float(a), float(b))), and a %= b becomes a =
// int(mod(float(a), float(b))), with the left side written twice.
void GLSL21Translator::TranslateModulo(const OperatorNode& node) {
    if (node.code == OPERATOR_ASSIGN_MODULO) {
        TranslateNode(node.left);
        body.Append(" = ");
    }
    // The left operand sets the width of the result. With a three-component a and a scalar b this
    // gives ivec3(mod(vec3(a), float(b))); b can stay scalar because mod accepts a float divisor
    // for a vector.
    int32_t n = VectorSizeOf(node.left), m = VectorSizeOf(node.right);
    BXString integer = n == 1 ? BXString("int") : BXString::FromFormat("ivec%i", n);
    BXString leftFloat = n == 1 ? BXString("float") : BXString::FromFormat("vec%i", n);
    BXString rightFloat = m == 1 ? BXString("float") : BXString::FromFormat("vec%i", m);
    body.AppendFormat("%s(mod(%s(", Safe(integer), Safe(leftFloat));
    TranslateNode(node.left);
    body.AppendFormat("), %s(", Safe(rightFloat));
    TranslateNode(node.right);
    // Closes, from the inside out, the conversion of the right operand, mod, and the conversion
    // back to integer.
    body.Append(")))");
}

// True means the access is dealt with, either written or refused; false means nothing was appended
// and the caller must translate it. Both sides have to be plain names: in input.uv.xy the outer
// access has an operator on its left and is not matched, while the inner input.uv is.
bool GLSL21Translator::TranslateMemberAccess(const OperatorNode& access) {
    if (!access.left || access.left->nodeClass != NODE_VARIABLE) return false;
    if (!access.right || access.right->nodeClass != NODE_VARIABLE) return false;
    // Left as a raw pointer because it is only compared, and Is copes with null. The member name
    // is also formatted into the body, so it goes through Safe.
    const char* variable = static_cast<const VariableNode*>(access.left)->name.text;
    const char* member = Safe(static_cast<const VariableNode*>(access.right)->name);
    if (Is(variable, "input")) return TranslateInputMember(member, access.type);
    if (Is(variable, "output")) return TranslateOutputMember(member);
    if (Is(variable, "buffers")) return TranslateBufferName(member);
    if (Is(variable, "constants")) return TranslateConstantName(member);
    if (Is(variable, "images")) return TranslateImageName(member);
    if (Is(variable, "texture")) return TranslateTextureName(member);
    return false;
}

bool GLSL21Translator::TranslateBuiltInInput(const char* member) {
    if (Is(member, "face_direction")) {
        // gl_FrontFacing is a bool, whereas face_direction is read as a signed number: 1 for a
        // front face, -1 for a back face. The parentheses keep the conditional whole inside a
        // larger expression.
        body.Append("(gl_FrontFacing ? 1.0f : -1.0f)");
        return true;
    }
    if (Is(member, "is_front_facing")) {
        body.Append("gl_FrontFacing");
        return true;
    }
    // GLSL 1.20, the language of this target, has no instance index.
    static const char* const unsupported[] = {"dispatch_id",        "dispatch_size", "hit_attribute", "instance_custom_id",
                                              "instance_id",        "primitive_id",  "ray_length",    "vertex_id",
                                              "world_ray_direction", "world_ray_origin"};
    for (const char* name : unsupported) {
        if (Is(member, name)) {
            Refuse("'input.%s' is not supported.", member);
            // True although nothing was written: answering false would let TranslateInputMember go
            // on and emit the name as an ordinary attribute or varying.
            return true;
        }
    }
    return false;
}

bool GLSL21Translator::TranslateInputMember(const char* member, const TypeDescriptor& accessType) {
    // Built-in names are tested before the stage, so they take precedence over a declared input of
    // the same name.
    if (TranslateBuiltInInput(member)) return true;
    if (shaderKind == SHADER_KIND_VERTEX) {
        // Attributes are declared as floats by WriteVertexInputDeclarations, so an input of
        // another type is converted back at each use: a four-component int input named index reads
        // as ivec4(_in_index).
        if (accessType.baseType != BASE_TYPE_FLOAT) {
            BXString type = TranslateTypeName(accessType);
            body.AppendFormat("%s(_in_%s)", Safe(type), member);
        } else {
            body.AppendFormat("_in_%s", member);
        }
        return true;
    }
    if (shaderKind == SHADER_KIND_PIXEL) {
        // The prefix must match both the varying declarations and the name the vertex stage
        // writes, since GLSL links varyings by name.
        body.AppendFormat("_vary_%s", member);
        return true;
    }
    return false;
}

bool GLSL21Translator::TranslateOutputMember(const char* member) {
    if (shaderKind == SHADER_KIND_VERTEX) {
        // The position output has no varying of its own; the declaration writers skip it, so it
        // has to be redirected to the built-in here.
        if (Is(member, Safe(positionOutputName)))
            body.Append("gl_Position");
        else
            body.AppendFormat("_vary_%s", member);
        return true;
    }
    if (shaderKind == SHADER_KIND_PIXEL) {
        // The member name plays no part: any output member of a pixel shader is written as the one
        // built-in colour.
        body.Append("gl_FragColor");
        return true;
    }
    return !(IsRayTracingKind(shaderKind) || shaderKind == 5 || shaderKind == SHADER_KIND_INVALID);
}

// False without any output sends accesses through buffers and images back to the general operator
// translation.
bool GLSL21Translator::TranslateBufferName(const char*) { return false; }
bool GLSL21Translator::TranslateImageName(const char*) { return false; }

// The prefix has to agree with WriteConstantDeclarations. An index into an array constant is not
// handled here; this writes the name alone.
bool GLSL21Translator::TranslateConstantName(const char* member) {
    body.AppendFormat("_const_%s", member);
    return true;
}

// Must produce the same name that WriteTextureDeclarations gives the sampler.
bool GLSL21Translator::TranslateTextureName(const char* member) {
    body.AppendFormat("_tex_%s", member);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Array initialisers

void GLSL21Translator::TranslateInitializerList(const OperatorNode& initializer) {
    // Uses the GLSL array constructor, as in = vec2[] ( ... ), whose empty brackets take the
    // length from the number of elements. The text begins with its own equals sign.
    BXString type = TranslateTypeName(initializer.type);
    body.AppendFormat(" = %s[]\n", Safe(type));
    WriteIndent();
    body.Append("(\n");
    WriteInitializerElements(initializer);
    WriteIndent();
    body.AppendChar(')');
}

// ---------------------------------------------------------------------------------------------
// The stage interface

void GLSL21Translator::SeparateDeclarations(int entries) {
    // A blank line goes in front of a group only if the group has entries and the header already
    // has text, so the header never starts with a blank line on account of an empty first group.
    if (entries > 0 && !header.IsEmpty()) header.AppendChar('\n');
}

void GLSL21Translator::WriteInterfaceDeclarations(const ShaderDescription& shader) {
    switch (shaderKind) {
        case SHADER_KIND_VERTEX:
            WriteVertexInputDeclarations(shader);
            WriteConstantDeclarations(StageConstants(shader.vertexConstants, shader));
            WriteVertexOutputDeclarations(shader);
            break;
        case SHADER_KIND_PIXEL:
            // The pixel stage derives its inputs from the vertex outputs of the same description,
            // which keeps the varyings of both stages identical.
            WritePixelInputDeclarations(shader);
            WriteConstantDeclarations(StageConstants(shader.pixelConstants, shader));
            WriteTextureDeclarations(shader);
            WritePixelOutputDeclarations(shader);
            break;
        case SHADER_KIND_RCHIT:
        case SHADER_KIND_RGEN:
        case SHADER_KIND_RMISS:
            WriteConstantDeclarations(shader.constants);
            WriteBufferDeclarations(shader);
            WriteImageDeclarations(shader);
            WriteRayTextureDeclarations(shader);
            break;
        default: break;
    }
}

void GLSL21Translator::WriteVertexInputDeclarations(const ShaderDescription& shader) {
    for (int i = 0; i < shader.vertexInputs.Count(); ++i) {
        const VertexInputVariable& input = shader.vertexInputs[i];
        // GLSL 1.20 attributes cannot be integers, so other base types are declared as floats of
        // the same width: a four-component int input becomes attribute vec4. TranslateInputMember
        // undoes this when the input is read.
        BXString type = input.type.baseType == BASE_TYPE_FLOAT
                            ? TranslateTypeName(input.type)
                            : TranslateTypeName(TypeDescriptor(BASE_TYPE_FLOAT, input.type.vectorSize, 0, 0, false));
        header.AppendFormat("attribute %s _in_%s;\n", Safe(type), Safe(input.name));
    }
}

void GLSL21Translator::WriteConstantDeclarations(const ConstantList& constants) {
    const BXArray<ConstantVariable>& list = constants.constants;
    SeparateDeclarations(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        BXString type = TranslateTypeName(list[i].type);
        // Array size 0 marks a plain variable; a count of 1 is stored that way as well. A float4
        // constant with array size 8 becomes uniform vec4 with [8] after its name.
        if (list[i].type.arraySize != 0)
            header.AppendFormat("uniform %s _const_%s[%i];\n", Safe(type), Safe(list[i].name), list[i].type.arraySize);
        else
            header.AppendFormat("uniform %s _const_%s;\n", Safe(type), Safe(list[i].name));
    }
}

void GLSL21Translator::WriteVertexOutputDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.vertexOutputs.Count());
    for (int i = 0; i < shader.vertexOutputs.Count(); ++i) {
        const VertexOutputVariable& output = shader.vertexOutputs[i];
        // gl_Position is built in and must not be declared as a varying.
        if (output.semantic == VERTEX_OUTPUT_POSITION) continue;
        BXString type = TranslateTypeName(output.type);
        header.AppendFormat("varying %s _vary_%s;\n", Safe(type), Safe(output.name));
    }
}

// Has to stay in step with WriteVertexOutputDeclarations: same outputs, same types, same names. A
// varying that differs between the stages fails to link. No separator is needed, as this is the
// first group of the pixel stage.
void GLSL21Translator::WritePixelInputDeclarations(const ShaderDescription& shader) {
    for (int i = 0; i < shader.vertexOutputs.Count(); ++i) {
        const VertexOutputVariable& output = shader.vertexOutputs[i];
        if (output.semantic == VERTEX_OUTPUT_POSITION) continue;
        BXString type = TranslateTypeName(output.type);
        header.AppendFormat("varying %s _vary_%s;\n", Safe(type), Safe(output.name));
    }
}

void GLSL21Translator::WriteTextureDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.pixelTextures.Count());
    for (int i = 0; i < shader.pixelTextures.Count(); ++i) {
        const PixelTextureVariable& texture = shader.pixelTextures[i];
        header.AppendFormat("uniform sampler%s _tex_%s;\n", TextureKindSuffix(texture.type.textureKind),
                            Safe(texture.name));
    }
}

// gl_FragColor is built into the language, so the pixel output needs no declaration.
void GLSL21Translator::WritePixelOutputDeclarations(const ShaderDescription&) {}
void GLSL21Translator::WriteBufferDeclarations(const ShaderDescription&) {}
void GLSL21Translator::WriteRayTextureDeclarations(const ShaderDescription&) {}
void GLSL21Translator::WriteImageDeclarations(const ShaderDescription&) {}

// Must run after the body is translated, when the list of extensions is complete. The lines are
// put in front of the existing header because GLSL wants #extension directives before any
// declaration. Without extensions the header stays as it is.
void GLSL21Translator::WriteHeader() {
    if (requiredExtensions.Count() == 0) return;
    ShaderText preamble;
    for (int i = 0; i < requiredExtensions.Count(); ++i)
        preamble.AppendFormat("#extension %s : require\n", requiredExtensions[i]);
    preamble.AppendChar('\n');
    header.Prepend(preamble.Text(), preamble.Length());
}

}  // namespace ShaderTool
