/*
 * Writes a shader's syntax tree as HLSL 9 text, statements into the body and declarations into the
 * header. A translation needs PrepareShaderInterface first, then the functions, then
 * WriteInterfaceDeclarations, because translating the functions records what the declarations must
 * contain: a use of the facing input adds a struct member, and an offset sample adds a constant.
 * Calls, operators and member accesses are tried against the special HLSL forms first, and the
 * base Translator writes what these leave. Derived translators change the result by overriding the
 * virtual steps, several of which are empty here.
 */
#include "shadertool/translators/hlsl9_translator.h"

#include <cstring>

namespace ShaderTool {

namespace {

bool IsOneOf(int32_t code, std::initializer_list<int32_t> codes) {
    for (int32_t c : codes)
        if (c == code) return true;
    return false;
}

// The arguments hang under the call as one list node in child 0. A call without that list counts
// as having none, so loops over the arguments simply do not run.
int ArgumentCount(const CallNode& call) {
    if (call.children.Count() == 0 || !call.children[0] || call.children[0]->nodeClass != NODE_LIST) return 0;
    return static_cast<const ListNode*>(call.children[0])->children.Count();
}

// An index past the end gives null, but a negative one is not checked. Callers that need a real
// node test the count first or rely on the call's fixed signature.
const SyntaxNode* Argument(const CallNode& call, int index) {
    if (index >= ArgumentCount(call)) return nullptr;
    return static_cast<const ListNode*>(call.children[0])->children[index];
}

// The vector size of a node's type: 0 without a type.
int VectorSize(const SyntaxNode* node) {
    const TypeDescriptor* type = NodeType(node);
    return type ? type->vectorSize : 0;
}

// An array of matrices does not count: an element must be picked by index before it can be
// multiplied.
bool IsMatrix(const SyntaxNode* node) {
    const TypeDescriptor* type = NodeType(node);
    return type && type->matrixSize > 0 && type->arraySize == 0;
}

// Scalars are left out by the minimum size of 2, so that a matrix times a scalar keeps the plain
// operator instead of becoming mul().
bool IsVector(const SyntaxNode* node) {
    const TypeDescriptor* type = NodeType(node);
    return type && type->matrixSize == 0 && type->vectorSize >= 2 && type->arraySize == 0;
}

// The member name of a "texture.name" argument (also under an index); null for anything else.
const char* TextureMemberName(const SyntaxNode* node) {
    // Index operators are peeled from the outside in, so "texture.a[i][j]" is reduced to
    // "texture.a" before the member name is read.
    while (node && node->nodeClass == NODE_OPERATOR && static_cast<const OperatorNode*>(node)->code == OPERATOR_INDEX)
        node = static_cast<const OperatorNode*>(node)->left;
    if (!node || node->nodeClass != NODE_OPERATOR) return nullptr;
    const OperatorNode* access = static_cast<const OperatorNode*>(node);
    if (access->code != OPERATOR_MEMBER || !access->right || access->right->nodeClass != NODE_VARIABLE) return nullptr;
    return static_cast<const VariableNode*>(access->right)->name.text;
}

// The flag is compared as a whole value, so one input carries exactly one of these bits; a
// combination of bits matches no case.
const char* VertexInputSemantic(int32_t flag) {
    switch (flag) {
        case 1: return "POSITION";
        case 2: return "COLOR";
        case 4: return "TEXCOORD0";
        case 8: return "NORMAL";
        case 16: return "TEXCOORD1";
        case 32: return "TANGENT";
        case 64: return "BINORMAL";
        case 128: return "BLENDINDICES";
        case 256: return "BLENDWEIGHT";
        default: return "";
    }
}

// The same value that VertexInputSemantic maps to BLENDINDICES; WriteVertexInputStruct uses it to
// choose the input's type.
constexpr int32_t kBoneIndices = 128;

}  // namespace

HLSL9Translator::HLSL9Translator(MessageLog* log) : Translator(log) {
    // The four sampling functions share the stem "tex"; TranslateFunctionName adds the dimension
    // and the variant, which depend on the individual call.
    for (const char* name : {"sampleTexture", "sampleTextureGrad", "sampleTextureLod", "sampleTextureLodOffset"})
        AddRename(name, "tex");
}

HLSL9Translator::~HLSL9Translator() = default;

// Clears what the previous shader left behind. A stale flag would suppress a declaration the next
// shader needs, and the texture pointer refers to the previous description.
void HLSL9Translator::Reset() {
    Translator::Reset();
    facingDeclaration = nullptr;
    instanceIdDeclaration = nullptr;
    vertexIdDeclaration = nullptr;
    pixelTextures = nullptr;
    std::memset(reciprocalDimensionsDeclared, 0, sizeof(reciprocalDimensionsDeclared));
}

// Builds a sampling name from stem, dimension and variant in that order: a 2D texture sampled with
// a level gives "tex" + "2D" + "lod" = "tex2Dlod", a cube with gradients "texCUBEgrad". The range
// test requires the four sampling ids to stay contiguous in their enumeration.
BXString HLSL9Translator::TranslateFunctionName(const CallNode& call) {
    BXString name = Translator::TranslateFunctionName(call);
    if (call.code < BUILTIN_SAMPLE_TEXTURE || call.code > BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET) return name;
    const TypeDescriptor* texture = NodeType(Argument(call, 0));
    if (texture) {
        switch (texture->textureKind) {
            case TEXTURE_KIND_2D: name.Append("2D"); break;
            case TEXTURE_KIND_3D: name.Append("3D"); break;
            case TEXTURE_KIND_CUBE: name.Append("CUBE"); break;
            default: break;
        }
    }
    if (call.code == BUILTIN_SAMPLE_TEXTURE_GRAD) name.Append("grad");
    if (call.code == BUILTIN_SAMPLE_TEXTURE_LOD || call.code == BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET) name.Append("lod");
    return name;
}

// Keeps the address of the description's list, not a copy, so the description must outlive the
// translation. In other stages the pointer stays null, and the code that reads it tests for that.
void HLSL9Translator::PrepareShaderInterface(const ShaderDescription& description) {
    if (shaderKind == SHADER_KIND_PIXEL) pixelTextures = &description.pixelTextures;
}

void HLSL9Translator::TranslateArguments(const CallNode& call, int first) {
    for (int i = first; i < ArgumentCount(call); ++i) {
        if (i > first) body.Append(", ");
        TranslateNode(Argument(call, i));
    }
}

// Writes a one-argument constructor as a cast where HLSL would reject the constructor for its
// component count. False means that nothing was written and the caller must translate the call
// normally.
bool HLSL9Translator::TranslateConversionCast(const CallNode& call) {
    const int32_t code = call.code;
    // These ranges depend on the order of the builtin ids: BUILTIN_FLOAT + 1 to + 3 are float2 to
    // float4, and + 4 to + 6 are the matrices handled separately below. Inserting an id into that
    // run would shift the meaning of the offsets.
    const bool vectorConstructor = (code >= BUILTIN_FLOAT + 1 && code <= BUILTIN_FLOAT + 3) ||
                                   (code >= BUILTIN_FLOAT + 8 && code <= BUILTIN_FLOAT + 10) ||
                                   (code >= BUILTIN_FLOAT + 12 && code <= BUILTIN_UINT4);
    // With several arguments the components can add up to the target's size, so the constructor
    // form is kept.
    if (!call.isBuiltin || ArgumentCount(call) != 1) return false;
    const SyntaxNode* argument = Argument(call, 0);
    if (call.type.baseType == BASE_TYPE_INVALID) {
        // An implicit conversion made by the checks: the node carries the constructor's id but no
        // type, and the target has the argument's vector size.
        if (code < BUILTIN_FLOAT || code > BUILTIN_FLOAT + 3) return false;
        // The type name comes from the id, since the node has no type to translate: BUILTIN_FLOAT
        // + 2 gives "(float3)(...)".
        body.AppendFormat("(float%s)(", code == BUILTIN_FLOAT ? "" : code == BUILTIN_FLOAT + 1 ? "2" : code == BUILTIN_FLOAT + 2 ? "3" : "4");
        TranslateNode(argument);
        body.Append(")");
        return true;
    }
    // A smaller matrix from a larger one: HLSL constructors take exactly their components, a
    // cast truncates.
    const TypeDescriptor* argumentType = NodeType(argument);
    const bool matrixNarrowing = code >= BUILTIN_FLOAT + 4 && code <= BUILTIN_FLOAT + 6 && argumentType &&
                                 argumentType->matrixSize > 0 && argumentType->matrixSize != call.type.matrixSize;
    // Equal sizes keep the constructor, as with float3 from a three-component vector. A differing
    // size becomes a cast: a float4 argument is truncated to float3, and a scalar is repeated in
    // the three components.
    if (!matrixNarrowing && (!vectorConstructor || call.type.vectorSize == VectorSize(argument))) return false;
    BXString type = TranslateTypeName(call.type);
    body.AppendFormat("(%s)(", type.text ? type.text : "");
    TranslateNode(argument);
    body.Append(")");
    return true;
}

void HLSL9Translator::TranslateFunctionCall(const CallNode& call) {
    if (call.isBuiltin) {
        // Unlike the two branches after it, this one has no return, so the base translation of the
        // call still follows the refusal.
        if (IsOneOf(call.code, {BUILTIN_FLOAT_BITS_TO_UINT, BUILTIN_LOAD_INDICES, BUILTIN_OBJECT_SPACE_TO_WORLD,
                                 BUILTIN_STORE_IMAGE, BUILTIN_TRACE, BUILTIN_UNPACK_UNORM4_TO_FLOAT4})) {
            Refuse("function '%s' is not supported.", call.name.text ? call.name.text : "");
        } else if (call.code == BUILTIN_SAMPLE_TEXTURE_LOD || call.code == BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET) {
            TranslateLodSample(call);
            return;
        } else if (TranslateConversionCast(call)) {
            return;
        }
    }
    Translator::TranslateFunctionCall(call);
}

// The lod functions of HLSL 9 take one float4 with the level in w. Arguments are texture,
// coordinates, level and, for the offset variant, offset. With texture a at index 1, an offset
// sample becomes "tex2Dlod(_tex_a, float4(uv + _const_reciprocal_texture_dimensions_1 * o, 0.0f,
// level))".
void HLSL9Translator::TranslateLodSample(const CallNode& call) {
    const bool offset = call.code == BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET;
    BXString step("_const_reciprocal_texture_dimensions_");
    if (offset) {
        // The constant is numbered by the texture's position in the pixel texture list, which is
        // also its sampler register, so the name is looked up there.
        const char* member = TextureMemberName(Argument(call, 0));
        int index = -1;
        for (int i = 0; pixelTextures && member && i < pixelTextures->Count(); ++i)
            if (BXI_IsSameString((*pixelTextures)[i].name.text, member)) {
                index = i;
                break;
            }
        if (index >= 0) {
            step.AppendFormat("%i", index);
            // The flag keeps a second offset sample of the same texture from declaring the
            // constant again. The declaration goes to the header while the body is still being
            // written, hence ahead of the interface declarations.
            if (index < 8 && !reciprocalDimensionsDeclared[index]) {
                const int32_t kind = (*pixelTextures)[index].type.textureKind;
                const char* type = kind == TEXTURE_KIND_2D ? "float2" : kind == TEXTURE_KIND_3D ? "float3" : nullptr;
                if (type) header.AppendFormat("%s %s;\n", type, step.text);
                reciprocalDimensionsDeclared[index] = 1;
            }
        }
    }
    BXString name = TranslateFunctionName(call);
    body.AppendFormat("%s(", name.text ? name.text : "");
    TranslateNode(Argument(call, 0));
    body.Append(", float4(");
    const SyntaxNode* coordinates = Argument(call, 1);
    TranslateNode(coordinates);
    if (offset) {
        // The offset counts texels while the coordinates run from 0 to 1, so it is scaled by the
        // reciprocal size: 2 texels on a width of 256 move the coordinate by 0.0078125.
        body.AppendFormat(" + %s * ", step.text);
        TranslateNode(Argument(call, 3));
    }
    // Two coordinates need a filler so that the level lands in w: 2 + 1 + 1 = 4 components. Three
    // coordinates already fill x, y and z.
    body.AppendFormat(", %s", VectorSize(coordinates) == 2 ? "0.0f, " : "");
    TranslateNode(Argument(call, 2));
    body.Append("))");
}

// A defined "main" goes to the virtual WriteEntryPoint, which replaces its signature; a mere
// declaration of it, like other functions, takes the base path.
void HLSL9Translator::TranslateFunctionDefinition(const FunctionNode& function) {
    if (function.isDefined && BXI_IsSameString(function.name.text, "main")) {
        WriteEntryPoint(function);
        return;
    }
    Translator::TranslateFunctionDefinition(function);
}

// The flag tells TranslateVariableDeclaration that these variables are locals. It must be cleared
// afterwards, or later file-scope variables would lose their "static".
void HLSL9Translator::TranslateEntryBody(const FunctionNode& function) {
    insideFunctionBody = true;
    if (function.children.Count() > 1 && function.children[1] && function.children[1]->nodeClass == NODE_LIST)
        TranslateStatementList(*static_cast<const ListNode*>(function.children[1]), false);
    insideFunctionBody = false;
}

// The entry point takes the stage's input struct and returns its output struct. "output" is
// declared before the translated statements because they assign to its members, and the return is
// added after them. No line break follows the closing brace.
void HLSL9Translator::WriteEntryPoint(const FunctionNode& function) {
    const bool pixel = shaderKind == SHADER_KIND_PIXEL;
    const char* output = pixel ? "PixelOutput" : "VertexOutput";
    body.AppendFormat("%s main(%s input)\n", output, pixel ? "PixelInput" : "VertexInput");
    WriteIndent();
    body.Append("{\n");
    ++indent;
    WriteIndent();
    body.AppendFormat("%s output;\n", output);
    TranslateEntryBody(function);
    const bool hasStatements = function.children.Count() > 1 && function.children[1] &&
                               function.children[1]->nodeClass == NODE_LIST &&
                               static_cast<const ListNode*>(function.children[1])->children.Count() > 0;
    if (hasStatements) body.Append("\n");
    WriteIndent();
    body.Append("return output;\n");
    --indent;
    WriteIndent();
    body.Append("}");
}

// In HLSL the * operator works component by component, so a matrix and a vector need mul(); the
// operand order is kept because it decides between row and column vector.
bool HLSL9Translator::TranslateMatrixProduct(const OperatorNode& node) {
    if (!((IsMatrix(node.left) && IsVector(node.right)) || (IsVector(node.left) && IsMatrix(node.right))))
        return false;
    // mul() has no assigning form, so "v *= m" becomes "v = mul(v, m)", with the left side's text
    // written twice.
    if (node.code == OPERATOR_ASSIGN_MULTIPLY) {
        TranslateNode(node.left);
        body.Append(" = ");
    }
    body.Append("mul(");
    TranslateNode(node.left);
    body.Append(", ");
    TranslateNode(node.right);
    body.Append(")");
    return true;
}

// A helper that returns false must have appended nothing, since the base then writes the whole
// expression; overrides of TranslateMemberAccess have to keep to this too.
void HLSL9Translator::TranslateOperatorHLSL9(const OperatorNode& node) {
    if ((node.code == OPERATOR_MULTIPLY || node.code == OPERATOR_ASSIGN_MULTIPLY) && TranslateMatrixProduct(node))
        return;
    if (node.code == OPERATOR_MEMBER && TranslateMemberAccess(node)) return;
    Translator::TranslateOperator(node);
}

void HLSL9Translator::TranslateOperator(const OperatorNode& node) { TranslateOperatorHLSL9(node); }

// Maps the interface objects to flat global names, such as "constants.fog" to "_const_fog". Both
// sides must be plain names; other accesses, such as members of "output", return false and keep
// their spelling.
bool HLSL9Translator::TranslateMemberAccess(const OperatorNode& node) {
    if (!node.left || node.left->nodeClass != NODE_VARIABLE || !node.right || node.right->nodeClass != NODE_VARIABLE)
        return false;
    const char* base = static_cast<const VariableNode*>(node.left)->name.text;
    const char* member = static_cast<const VariableNode*>(node.right)->name.text;
    if (!base || !member) return false;
    if (!std::strcmp(base, "input")) return TranslateInputMember(member);
    if (!std::strcmp(base, "buffers")) return TranslateBufferName(member);
    if (!std::strcmp(base, "constants")) {
        body.AppendFormat("_const_%s", member);
        return true;
    }
    if (!std::strcmp(base, "images")) return TranslateImageName(member);
    if (!std::strcmp(base, "texture")) {
        body.AppendFormat("_tex_%s", member);
        return true;
    }
    return false;
}

// Ordinary inputs return false and stay struct members. Both facing names read the same VFACE
// value, one raw and one as a test for positive, and record the member that WriteVaryingStruct
// must add.
bool HLSL9Translator::TranslateInputMember(const char* member) {
    if (!std::strcmp(member, "face_direction") || !std::strcmp(member, "is_front_facing")) {
        body.Append(member[0] == 'f' ? "input._facing" : "(input._facing > 0.0f)");
        facingDeclaration = "float _facing : VFACE";
        return true;
    }
    for (const char* name : {"dispatch_id", "dispatch_size", "hit_attribute", "instance_custom_id", "instance_id",
                             "primitive_id", "ray_length", "vertex_id", "world_ray_direction", "world_ray_origin"}) {
        if (!std::strcmp(member, name)) {
            // Returning true after the refusal marks the name as handled, so the base does not
            // write the member as well.
            Refuse("'input.%s' is not supported.", member);
            return true;
        }
    }
    return false;
}

// An int4 constant is declared as float4 by WriteConstantDeclarations, so its use is converted
// back: "int4(_const_name)".
void HLSL9Translator::TranslateVariableReference(const VariableNode& variable) {
    if (variable.isXMLConstant && variable.type.baseType == BASE_TYPE_INT)
        body.AppendFormat("int%i(_const_%s)", variable.type.vectorSize, variable.name.text ? variable.name.text : "");
    else if (variable.isXMLConstant)
        body.AppendFormat("_const_%s", variable.name.text ? variable.name.text : "");
    else
        body.Append(variable.name.text);
}

// A plain global in HLSL is a uniform set from outside the shader; "static" makes it an ordinary
// variable that the shader can initialise and change.
void HLSL9Translator::TranslateVariableDeclaration(const ListNode& declaration) {
    if (!insideFunctionBody) body.Append("static ");
    Translator::TranslateVariableDeclaration(declaration);
}

void HLSL9Translator::WriteInterfaceDeclarations(const ShaderDescription& d) {
    // The header may already hold the texture dimension constants declared while the body was
    // translated; the blank line sets them apart.
    if (!header.IsEmpty()) header.Append("\n");
    switch (shaderKind) {
        case SHADER_KIND_VERTEX:
            WriteVertexInputStruct(d);
            WriteConstantDeclarations(StageConstants(d.vertexConstants, d));
            WriteVaryingStruct(d, "VertexOutput", false, true);
            break;
        case SHADER_KIND_PIXEL:
            WriteVaryingStruct(d, "PixelInput", true, false);
            WriteConstantDeclarations(StageConstants(d.pixelConstants, d));
            WriteTextureDeclarations(d);
            if (d.pixelOutputs.Count() > 0) header.Append("\n");
            header.Append("struct PixelOutput\n{\n");
            // An output's position in the list becomes its semantic's number, so reordering the
            // list moves the outputs to other render targets.
            for (int i = 0; i < d.pixelOutputs.Count(); ++i)
                header.AppendFormat("\tfloat4 %s : %s%i;\n", d.pixelOutputs[i].text ? d.pixelOutputs[i].text : "",
                                    pixelOutputSemantic, i);
            header.Append("};\n");
            break;
        case SHADER_KIND_RCHIT:
        case SHADER_KIND_RGEN:
        case SHADER_KIND_RMISS:
            // In the ray stages this class contributes just the constants; the three calls after
            // it are empty here and get their content from overrides.
            WriteConstantDeclarations(d.constants);
            WriteBufferDeclarations(d);
            WriteImageDeclarations(d);
            WriteRayTextureDeclarations(d);
            break;
        default: break;
    }
}

void HLSL9Translator::WriteVertexInputStruct(const ShaderDescription& d) {
    header.Append("struct VertexInput\n{\n");
    for (int i = 0; i < d.vertexInputs.Count(); ++i) {
        const VertexInputVariable& input = d.vertexInputs[i];
        // Bone indices are declared as uint4 whatever type the description gives them.
        BXString type = input.semantic == kBoneIndices ? BXString("uint4") : TranslateTypeName(input.type);
        header.AppendFormat("\t%s %s : %s;\n", type.text ? type.text : "", input.name.text ? input.name.text : "",
                            VertexInputSemantic(input.semantic));
    }
    // Reset clears both pointers, so these members appear only if one was set during the current
    // translation.
    if (instanceIdDeclaration) header.AppendFormat("\t%s;\n", instanceIdDeclaration);
    if (vertexIdDeclaration) header.AppendFormat("\t%s;\n", vertexIdDeclaration);
    header.Append("};\n");
}

// The vertex output and the pixel input are built from the same list, which keeps their members
// and semantics matched between the stages. The facing member is added for the pixel stage alone,
// as the vertex shader does not produce it.
void HLSL9Translator::WriteVaryingStruct(const ShaderDescription& d, const char* name, bool pixelInput,
                                         bool blankLineFirst) {
    if (blankLineFirst && d.vertexOutputs.Count() > 0) header.Append("\n");
    header.AppendFormat("struct %s\n{\n", name);
    for (int i = 0; i < d.vertexOutputs.Count(); ++i) {
        const VertexOutputVariable& output = d.vertexOutputs[i];
        BXString type = TranslateTypeName(output.type);
        BXString semantic;
        if (output.semantic == VERTEX_OUTPUT_COLOR)
            semantic.Format("COLOR%i", output.semanticIndex);
        else if (output.semantic == VERTEX_OUTPUT_POSITION)
            semantic.Set(positionSemantic);
        else if (output.semantic == VERTEX_OUTPUT_TEXTURE_COORDINATE)
            semantic.Format("TEXCOORD%i", output.semanticIndex);
        header.AppendFormat("\t%s %s : %s;\n", type.text ? type.text : "", output.name.text ? output.name.text : "",
                            semantic.text ? semantic.text : "");
    }
    if (pixelInput && facingDeclaration) header.AppendFormat("\t%s;\n", facingDeclaration);
    header.Append("};\n");
}

void HLSL9Translator::WriteConstantDeclarations(const ConstantList& list) {
    if (list.constants.Count() == 0) return;
    header.Append("\n");
    for (int i = 0; i < list.constants.Count(); ++i) {
        const ConstantVariable& constant = list.constants[i];
        TypeDescriptor type = constant.type;
        // A non-matrix int4 is declared as float4 with its qualifiers and array size kept, so an
        // int4 array of 16 becomes "float4 _const_name[16];". TranslateVariableReference depends
        // on this when it converts back.
        if (type.baseType == BASE_TYPE_INT && type.vectorSize == 4 && type.matrixSize == 0)
            type = TypeDescriptor(BASE_TYPE_FLOAT, 4, constant.type.qualifiers, constant.type.arraySize, false);
        BXString name = TranslateTypeName(type);
        const char* text = name.text ? name.text : "";
        const char* constantName = constant.name.text ? constant.name.text : "";
        if (constant.type.arraySize != 0)
            header.AppendFormat("%s _const_%s[%i];\n", text, constantName, constant.type.arraySize);
        else
            header.AppendFormat("%s _const_%s;\n", text, constantName);
    }
}

// Reads the list stored by PrepareShaderInterface rather than its parameter, and writes nothing if
// that was not called for a pixel shader. The third texture gets register s2.
void HLSL9Translator::WriteTextureDeclarations(const ShaderDescription&) {
    if (!pixelTextures || pixelTextures->Count() == 0) return;
    header.Append("\n");
    for (int i = 0; i < pixelTextures->Count(); ++i)
        header.AppendFormat("sampler _tex_%s : register(s%i);\n", (*pixelTextures)[i].name.text ? (*pixelTextures)[i].name.text : "", i);
}

// These defaults declare nothing, and the two name functions return false, which leaves "buffers"
// and "images" accesses to the base translation.
void HLSL9Translator::WriteBufferDeclarations(const ShaderDescription&) {}
bool HLSL9Translator::TranslateBufferName(const char*) { return false; }
void HLSL9Translator::WriteRayTextureDeclarations(const ShaderDescription&) {}
void HLSL9Translator::WriteImageDeclarations(const ShaderDescription&) {}
bool HLSL9Translator::TranslateImageName(const char*) { return false; }

}  // namespace ShaderTool
