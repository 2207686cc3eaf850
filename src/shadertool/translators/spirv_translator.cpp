// SPIRVTranslator: the Vulkan-style declarations of the stage interface, the sampling of
// separate texture and sampler objects, storage buffers and images, and the ray-tracing calls.
#include "shadertool/translators/spirv_translator.h"

#include <cstring>

#include "shadertool/front_end/operator_table.h"

namespace ShaderTool {

namespace {

// Compared with a vertex input's semantic in two places: the declaration, which becomes uvec4, and
// the read, which converts back to the BXSL type. Both tests must agree, or the shader mixes
// signed and unsigned vectors.
constexpr int32_t BONE_INDICES_SEMANTIC = 128;

// Turns a null string into an empty one, since passing null to a %s conversion is undefined.
const char* Safe(const BXString& text) { return text.text ? text.text : ""; }

bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The suffix completes a GLSL type name: "sampler" or "texture" followed by "2D", "3D" or "Cube".
const char* TextureKindSuffix(int32_t kind) {
    switch (kind) {
        case TEXTURE_KIND_2D: return "2D";
        case TEXTURE_KIND_3D: return "3D";
        case TEXTURE_KIND_CUBE: return "Cube";
        default: return "";
    }
}

// A call keeps its arguments in a list node that is its first child. A missing list or an index
// past the end gives null, which TranslateNode prints as nothing, so callers need no check of
// their own.
const SyntaxNode* Argument(const CallNode& call, int index) {
    const SyntaxNode* list = call.children.Count() > 0 ? call.children[0] : nullptr;
    if (!list || list->nodeClass != NODE_LIST) return nullptr;
    const auto& arguments = *static_cast<const ListNode*>(list);
    return index < arguments.children.Count() ? arguments.children[index] : nullptr;
}

int ArgumentCount(const CallNode& call) {
    const SyntaxNode* list = call.children.Count() > 0 ? call.children[0] : nullptr;
    return list && list->nodeClass == NODE_LIST ? static_cast<const ListNode*>(list)->children.Count() : 0;
}

// True for a whole array of buffers, as opposed to one buffer. The difference decides where
// ".data" goes: after the index for an array, directly after the name for a single buffer.
bool IsBufferArray(const TypeDescriptor* type) { return type && type->isBufferElement && type->arraySize != 0; }

}  // namespace

SPIRVTranslator::~SPIRVTranslator() = default;

// Clearing the flag lets the next shader print its own payload declarations; left set, they would
// be missing from every later shader of this translator.
void SPIRVTranslator::Reset() {
    GLSL31Translator::Reset();
    payloadsDeclared = false;
}

// The parameters come as binding, then set, the reverse of the printed order: FormatSetBinding(2,
// 0, "rgba8") gives "layout(set = 0, binding = 2, rgba8)".
BXString SPIRVTranslator::FormatSetBinding(int32_t binding, int32_t set, const char* extra) {
    BXString text = BXString::FromFormat("layout(set = %i, binding = %i", set, binding);
    if (extra) text.AppendFormat(", %s", extra);
    text.Append(")");
    return text;
}

void SPIRVTranslator::PrepareShaderInterface(const ShaderDescription& shader) {
    GLSL31Translator::PrepareShaderInterface(shader);
    if (IsRayTracingKind(shaderKind)) RequireExtension("GL_NV_ray_tracing");
}

// ---------------------------------------------------------------------------------------------
// Functions and calls

void SPIRVTranslator::TranslateFunctionDefinition(const FunctionNode& function) {
    // Payloads are printed into the body just ahead of the first function with a body, so a
    // payload struct declared earlier in the source is already known there; the header would come
    // before it. Prototypes do not trigger this. The flag is set even when there are no payloads,
    // so the test runs once per shader.
    if (function.isDefined && !payloadsDeclared) {
        // Payloads exist in the ray stages only; a vertex or pixel stage of a file that lists
        // some must not declare them.
        const ShaderDescription* shader = description;
        int count = shader && IsRayTracingKind(shaderKind) ? shader->rayPayloads.Count() : 0;
        for (int i = 0; i < count; ++i) {
            const RayPayloadVariable& payload = shader->rayPayloads[i];
            BXString type = TranslateTypeName(payload.type);
            // The _pay_ prefix must match the one TranslateMemberAccess prints for ray_payloads
            // members. The slot becomes the location, which is the number traceNV uses to select a
            // payload.
            body.AppendFormat("layout(location = %i) %s %s _pay_%s;\n", payload.slot,
                              payload.input ? "rayPayloadInNV" : "rayPayloadNV", Safe(type), Safe(payload.name));
        }
        if (count > 0) body.AppendChar('\n');
        payloadsDeclared = true;
    }
    Translator::TranslateFunctionDefinition(function);
}

// Routes the calls whose Vulkan form differs and leaves the rest to TranslateCallGLSL21.
void SPIRVTranslator::TranslateFunctionCall(const CallNode& call) {
    switch (call.code) {
        case BUILTIN_FLOAT_BITS_TO_UINT:
        // These two go straight to the base form, name and arguments, without passing through the
        // GLSL 2.1 call handling.
        case BUILTIN_UNPACK_UNORM4_TO_FLOAT4: Translator::TranslateFunctionCall(call); return;
        case BUILTIN_LOAD_INDICES: TranslateLoadIndices(call); return;
        case BUILTIN_OBJECT_SPACE_TO_WORLD:
            // The inner parentheses keep the argument whole, as the tree holds parentheses only
            // where the source had them: for a + b the matrix must multiply the sum, not just a.
            body.Append("(gl_ObjectToWorldNV * (");
            TranslateNode(Argument(call, 0));
            body.Append("))");
            return;
        case BUILTIN_SAMPLE_TEXTURE:
        case BUILTIN_SAMPLE_TEXTURE_GRAD:
        case BUILTIN_SAMPLE_TEXTURE_LOD:
        case BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET: TranslateSampleCall(call); return;
        case BUILTIN_STORE_IMAGE: TranslateStoreImage(call); return;
        case BUILTIN_TRACE: TranslateTraceCall(call); return;
        default: TranslateCallGLSL21(call); return;
    }
}

// Reads three consecutive elements: buffer b at offset o gives uvec3(b[o], b[(o) + 1], b[(o) +
// 2]). The offset thus counts single indices, not triples, in line with the uint16_t elements
// WriteBufferDeclarations gives an index-triple buffer. The offset expression appears three times
// in the output.
void SPIRVTranslator::TranslateLoadIndices(const CallNode& call) {
    const SyntaxNode* buffer = Argument(call, 0);
    const SyntaxNode* offset = Argument(call, 1);
    body.Append("uvec3(");
    TranslateNode(buffer);
    body.AppendChar('[');
    TranslateNode(offset);
    body.AppendChar(']');
    for (int k = 1; k <= 2; ++k) {
        body.Append(", ");
        TranslateNode(buffer);
        // The offset needs parentheses here because + binds tighter than operators such as & or
        // <<: i << 1 printed bare would become i << 1 + 1, a shift by two.
        body.Append("[(");
        TranslateNode(offset);
        body.AppendFormat(") + %i]", k);
    }
    body.AppendChar(')');
}

void SPIRVTranslator::TranslateSampleCall(const CallNode& call) {
    BXString name = TranslateFunctionName(call);
    body.AppendFormat("%s(", Safe(name));
    const SyntaxNode* texture = Argument(call, 0);
    // Separate objects are recognised by a texture argument that is a plain member access, because
    // the sampler's name is built from the member's name.
    bool separate = texture && texture->nodeClass == NODE_OPERATOR &&
                    static_cast<const OperatorNode*>(texture)->code == OPERATOR_MEMBER;
    // Ray stages declare their textures as combined samplers: they are passed as they are.
    if (separate && !IsRayTracingKind(shaderKind)) {
        const auto& access = *static_cast<const OperatorNode*>(texture);
        const char* member = access.right && access.right->nodeClass == NODE_VARIABLE
                                 ? Safe(static_cast<const VariableNode*>(access.right)->name)
                                 : "";
        // Joins the two objects at the point of use. The _smp_ name must match the sampler that
        // WriteTextureDeclarations puts beside the texture, and the suffix must name the same kind
        // as the declared texture.
        body.AppendFormat("sampler%s(", TextureKindSuffix(access.type.textureKind));
        TranslateNode(texture);
        body.AppendFormat(", _smp_%s)", member);
    } else {
        TranslateNode(texture);
    }
    // Starts at 1 because the texture is already printed; the coordinates and any level, gradient
    // or offset arguments follow in source order.
    for (int i = 1; i < ArgumentCount(call); ++i) {
        body.Append(", ");
        TranslateNode(Argument(call, i));
    }
    body.AppendChar(')');
}

// imageStore addresses a 2D image by signed integer texels, so the coordinate argument is
// converted with ivec2 whatever integer or float type it has in BXSL.
void SPIRVTranslator::TranslateStoreImage(const CallNode& call) {
    body.Append("imageStore(");
    TranslateNode(Argument(call, 0));
    body.Append(", ivec2(");
    TranslateNode(Argument(call, 1));
    body.Append("), ");
    TranslateNode(Argument(call, 2));
    body.AppendChar(')');
}

// traceNV takes eleven arguments and the BXSL call supplies nine. The acceleration structure goes
// in front, and a constant 0 goes in as the fifth argument, the shader binding table's record
// stride, between BXSL arguments 2 and 3.
void SPIRVTranslator::TranslateTraceCall(const CallNode& call) {
    body.Append("traceNV(_acceleration_structure");
    for (int i = 0; i <= 2; ++i) {
        body.Append(", ");
        TranslateNode(Argument(call, i));
    }
    body.Append(", 0, ");
    for (int i = 3; i <= 7; ++i) {
        TranslateNode(Argument(call, i));
        body.Append(", ");
    }
    // The last argument stands outside the loop so that no comma follows it.
    TranslateNode(Argument(call, 8));
    body.AppendChar(')');
}

// ---------------------------------------------------------------------------------------------
// Operators and member access

void SPIRVTranslator::TranslateOperator(const OperatorNode& node) {
    // Member accesses take their own path, since names such as buffers and payloads are not
    // printed as "left.right".
    if (node.code == OPERATOR_MEMBER) {
        TranslateMember(node);
        return;
    }
    Translator::TranslateOperator(node);
    // Indexing an array of buffers selects a block, and its elements lie in the block's data
    // member. A later index then works on that: the output reads _buf_a[i].data[j].
    if (node.code == OPERATOR_INDEX && IsBufferArray(NodeType(node.left))) body.Append(".data");
}

// Returns true when the access has been printed. Both sides must be plain variables, since the
// decision rests on their names; anything else returns false with nothing printed.
bool SPIRVTranslator::TranslateMemberAccess(const OperatorNode& access) {
    if (!access.left || access.left->nodeClass != NODE_VARIABLE) return false;
    if (!access.right || access.right->nodeClass != NODE_VARIABLE) return false;
    const char* variable = static_cast<const VariableNode*>(access.left)->name.text;
    const char* member = Safe(static_cast<const VariableNode*>(access.right)->name);
    if (Is(variable, "ray_payloads")) {
        body.AppendFormat("_pay_%s", member);
        return true;
    }
    // A single buffer needs ".data" right after its name, so that an index around it reads
    // _buf_a.data[i]. Arrays of buffers fall through without it, and TranslateOperator adds it
    // after the index.
    if (access.type.isBufferElement && access.type.arraySize == 0) {
        if (!GLSL31Translator::TranslateMemberAccess(access)) return false;
        body.Append(".data");
        return true;
    }
    return GLSL31Translator::TranslateMemberAccess(access);
}

// Prints the Vulkan GLSL expression for an input the system supplies. Matching is by exact name
// and does not look at the stage; an unknown name returns false and leaves the body as it was.
bool SPIRVTranslator::TranslateBuiltInInput(const char* member) {
    struct BuiltIn {
        const char* member;
        const char* text;
    };
    static const BuiltIn builtIns[] = {
        {"dispatch_id", "gl_LaunchIDNV"},
        {"dispatch_size", "gl_LaunchSizeNV"},
        {"face_direction", "(gl_FrontFacing ? 1.0f : -1.0f)"},
        {"hit_attribute", "_hit_attribute"},
        {"instance_custom_id", "gl_InstanceCustomIndexNV"},
        // Vulkan GLSL names the instance like the vertex: by index, counting the base in.
        {"instance_id", "gl_InstanceIndex"},
        {"is_front_facing", "gl_FrontFacing"},
        {"primitive_id", "gl_PrimitiveID"},
        {"ray_length", "gl_RayTmaxNV"},
        {"vertex_id", "gl_VertexIndex"},
        {"world_ray_direction", "gl_WorldRayDirectionNV"},
        {"world_ray_origin", "gl_WorldRayOriginNV"},
    };
    for (const BuiltIn& builtIn : builtIns) {
        if (Is(member, builtIn.member)) {
            body.Append(builtIn.text);
            return true;
        }
    }
    return false;
}

// Built-in names are tried first and so win over a declared input of the same name. After that the
// prefix follows the stage: _vary_ for a pixel input, _in_ otherwise, as in the declaration
// writers.
bool SPIRVTranslator::TranslateInputMember(const char* member, const TypeDescriptor& accessType) {
    if (TranslateBuiltInInput(member)) return true;
    if (shaderKind == SHADER_KIND_PIXEL) {
        body.AppendFormat("_vary_%s", member);
        return true;
    }
    if (shaderKind == 5 || shaderKind == SHADER_KIND_INVALID) return false;
    // Bone indices arrive as unsigned bytes (uvec4) and are int4 in BXSL.
    const ShaderDescription* shader = description;
    if (shaderKind == SHADER_KIND_VERTEX && shader) {
        for (int i = 0; i < shader->vertexInputs.Count(); ++i) {
            const VertexInputVariable& input = shader->vertexInputs[i];
            if (input.semantic == BONE_INDICES_SEMANTIC && Is(Safe(input.name), member)) {
                BXString type = TranslateTypeName(accessType);
                // The conversion wraps the input in the type the access has in BXSL, so signed
                // arithmetic on the index behaves as the source expects.
                body.AppendFormat("%s(_in_%s)", Safe(type), member);
                return true;
            }
        }
    }
    body.AppendFormat("_in_%s", member);
    return true;
}

// Prints the bare block instance name, matching WriteBufferDeclarations; the ".data" part is left
// to the callers that know whether an index comes first.
bool SPIRVTranslator::TranslateBufferName(const char* member) {
    body.AppendFormat("_buf_%s", member);
    return true;
}

bool SPIRVTranslator::TranslateImageName(const char* member) {
    body.AppendFormat("_img_%s", member);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The stage interface

void SPIRVTranslator::WriteInterfaceDeclarations(const ShaderDescription& shader) {
    // The vertex and pixel stages get their own constants with the shared ones appended; the other
    // kinds get the shared list alone, together with buffers, images and combined samplers.
    switch (shaderKind) {
        case SHADER_KIND_VERTEX:
            WriteVertexInputDeclarations(shader);
            WriteConstantDeclarations(StageConstants(shader.vertexConstants, shader));
            WriteVertexOutputDeclarations(shader);
            break;
        case SHADER_KIND_PIXEL:
            WritePixelInputDeclarations(shader);
            WriteConstantDeclarations(StageConstants(shader.pixelConstants, shader));
            WriteTextureDeclarations(shader);
            WritePixelOutputDeclarations(shader);
            break;
        default:
            WriteConstantDeclarations(shader.constants);
            WriteBufferDeclarations(shader);
            WriteImageDeclarations(shader);
            WriteRayTextureDeclarations(shader);
            break;
    }
    if (!IsRayTracingKind(shaderKind)) return;
    if (!header.IsEmpty()) header.AppendChar('\n');
    // Binding 1 of set 0 lies between the constant block at 0 and the images, which start at 2.
    BXString layout = FormatSetBinding(1, 0, nullptr);
    header.AppendFormat("%s uniform accelerationStructureNV _acceleration_structure;\n", Safe(layout));
    // The hit attribute is the two barycentrics, float2 in BXSL.
    if (shaderKind == SHADER_KIND_RCHIT) header.Append("hitAttributeNV vec2 _hit_attribute;\n");
}

void SPIRVTranslator::WriteVertexInputDeclarations(const ShaderDescription& shader) {
    for (int i = 0; i < shader.vertexInputs.Count(); ++i) {
        const VertexInputVariable& input = shader.vertexInputs[i];
        BXString type = input.semantic == BONE_INDICES_SEMANTIC ? BXString("uvec4") : TranslateTypeName(input.type);
        header.AppendFormat("layout(location = %i) in %s _in_%s;\n", i, Safe(type), Safe(input.name));
    }
}

// A skipped POSITION still uses up its index. With outputs POSITION, uv and colour, uv gets
// location 1 and colour 2.
void SPIRVTranslator::WriteVertexOutputDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.vertexOutputs.Count());
    for (int i = 0; i < shader.vertexOutputs.Count(); ++i) {
        const VertexOutputVariable& output = shader.vertexOutputs[i];
        if (output.semantic == VERTEX_OUTPUT_POSITION) continue;
        BXString type = TranslateTypeName(output.type);
        header.AppendFormat("layout(location = %i) out %s _vary_%s;\n", i, Safe(type), Safe(output.name));
    }
}

// Walks the vertex output list instead of a list of its own, with the same skip and the same
// numbering as WriteVertexOutputDeclarations. Change the two together, or the stages stop matching
// by location.
void SPIRVTranslator::WritePixelInputDeclarations(const ShaderDescription& shader) {
    for (int i = 0; i < shader.vertexOutputs.Count(); ++i) {
        const VertexOutputVariable& output = shader.vertexOutputs[i];
        if (output.semantic == VERTEX_OUTPUT_POSITION) continue;
        BXString type = TranslateTypeName(output.type);
        header.AppendFormat("layout(location = %i) in %s _vary_%s;\n", i, Safe(type), Safe(output.name));
    }
}

void SPIRVTranslator::WritePixelOutputDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.pixelOutputs.Count());
    for (int i = 0; i < shader.pixelOutputs.Count(); ++i)
        header.AppendFormat("layout(location = %i) out vec4 _out_%s;\n", i, Safe(shader.pixelOutputs[i]));
}

// Sampler and texture share the index and differ in the set: texture 1 gives binding 1 in set 2
// for the sampler and binding 1 in set 3 for the image.
void SPIRVTranslator::WriteTextureDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.pixelTextures.Count());
    for (int i = 0; i < shader.pixelTextures.Count(); ++i) {
        const PixelTextureVariable& texture = shader.pixelTextures[i];
        BXString sampler = FormatSetBinding(i, 2, nullptr);
        BXString image = FormatSetBinding(i, 3, nullptr);
        header.AppendFormat("%s uniform sampler _smp_%s;\n", Safe(sampler), Safe(texture.name));
        header.AppendFormat("%s uniform texture%s _tex_%s;\n", Safe(image), TextureKindSuffix(texture.type.textureKind),
                            Safe(texture.name));
    }
}

void SPIRVTranslator::WriteRayTextureDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.pixelTextures.Count());
    for (int i = 0; i < shader.pixelTextures.Count(); ++i) {
        const PixelTextureVariable& texture = shader.pixelTextures[i];
        bool array = texture.type.arraySize != 0;
        // An unsized array indexed by a variable needs the same extension as an array of buffers.
        if (array) RequireExtension("GL_EXT_nonuniform_qualifier");
        // Unlike the pixel stage, the binding is the texture's slot and not its index in the list.
        BXString layout = FormatSetBinding(texture.slot, 2, nullptr);
        header.AppendFormat("%s uniform sampler%s _tex_%s%s;\n", Safe(layout), TextureKindSuffix(texture.type.textureKind),
                            Safe(texture.name), array ? "[]" : "");
    }
}

void SPIRVTranslator::WriteImageDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.images.Count());
    for (int i = 0; i < shader.images.Count(); ++i) {
        const ImageVariable& image = shader.images[i];
        // The first two bindings of set 0 are taken by the constants and the acceleration
        // structure, so image 0 gets binding 2.
        BXString layout = FormatSetBinding(i + 2, 0, "rgba8");
        header.AppendFormat("%s uniform image%s _img_%s;\n", Safe(layout), image.type.imageKind == 0 ? "2D" : "",
                            Safe(image.name));
    }
}

void SPIRVTranslator::WriteBufferDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.buffers.Count());
    for (int i = 0; i < shader.buffers.Count(); ++i) {
        const BufferVariable& buffer = shader.buffers[i];
        if (i > 0) header.AppendChar('\n');
        BXString element;
        // Index buffers are declared as tightly packed 16-bit values, which needs the storage
        // extension; TranslateLoadIndices gathers three of them for a triangle.
        if (buffer.type.isIndexTriple) {
            element.Set("uint16_t");
            RequireExtension("GL_EXT_shader_16bit_storage");
        } else {
            element = TranslateTypeName(buffer.type);
        }
        bool array = buffer.type.arraySize != 0;
        if (array) RequireExtension("GL_EXT_nonuniform_qualifier");
        BXString layout = FormatSetBinding(buffer.slot, 1, nullptr);
        // The block name uses the list index, which keeps it unique, while the binding uses the
        // slot. A first buffer a of floats in slot 3 becomes Buffer0 at set 1, binding 3, with the
        // instance name _buf_a.
        header.AppendFormat("%s buffer Buffer%i\n{\n\t%s data[];\n} _buf_%s%s;\n", Safe(layout), i, Safe(element),
                            Safe(buffer.name), array ? "[]" : "");
    }
}

void SPIRVTranslator::WriteConstantDeclarations(const ConstantList& constants) {
    const BXArray<ConstantVariable>& list = constants.constants;
    // GLSL does not allow a block without members, so an empty list must print nothing at all.
    if (list.Count() == 0) return;
    SeparateDeclarations(list.Count());
    // The pixel stage has a set of its own, so its block does not share a binding with the vertex
    // stage's block.
    BXString layout = FormatSetBinding(0, shaderKind == SHADER_KIND_PIXEL ? 1 : 0, nullptr);
    header.AppendFormat("%s uniform Uniforms\n{\n", Safe(layout));
    for (int i = 0; i < list.Count(); ++i) {
        BXString type = TranslateTypeName(list[i].type);
        if (list[i].type.arraySize != 0)
            header.AppendFormat("\t%s%s _const_%s[%i];\n", "", Safe(type), Safe(list[i].name), list[i].type.arraySize);
        else
            header.AppendFormat("\t%s%s _const_%s;\n", "", Safe(type), Safe(list[i].name));
    }
    // The block has no instance name, which puts its members in global scope. That is why the body
    // can refer to a constant simply as _const_name.
    header.Append("};\n");
}

}  // namespace ShaderTool
