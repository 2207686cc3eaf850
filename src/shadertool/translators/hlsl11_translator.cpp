/*
 * Writes shader text for Direct3D 10 and later by replacing those slots of the HLSL 9 translator
 * whose syntax differs. Expressions are appended to the body and declarations to the header, and
 * the two meet only through shared name prefixes. Sampling is split over three places: member
 * access writes the bare texture name, the sampling call puts the prefixes in front, and the
 * texture declarations use the same prefixes. Reading a system value also records its declaration,
 * so that declaration is known only once the body has been translated.
 */
#include "shadertool/translators/hlsl11_translator.h"

#include <cstring>

namespace ShaderTool {

HLSL11Translator::HLSL11Translator(MessageLog* log) : HLSL9Translator(log) {
    bitwiseAllowed = true;
    pixelOutputSemantic = "SV_TARGET";
    positionSemantic = "SV_POSITION";
}

HLSL11Translator::~HLSL11Translator() = default;

void HLSL11Translator::WriteHeader() {
    if (target == HLSL11) header.Prepend("#pragma warning(disable : 3078)\n\n");
}

const char* HLSL11Translator::GetSampleMethodName(int32_t function) {
    switch (function) {
        case BUILTIN_SAMPLE_TEXTURE: return "Sample";
        case BUILTIN_SAMPLE_TEXTURE_GRAD: return "SampleGrad";
        case BUILTIN_SAMPLE_TEXTURE_LOD:
        // Both calls map to SampleLevel, because its HLSL form accepts the offset as an optional
        // argument after the level.
        case BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET: return "SampleLevel";
        default: return "";
    }
}

// The first argument is translated twice, once for the texture object and once as the start of the
// argument list, where it names the sampler state. Sampling texture.diffuse at uv gives
// "_tex_diffuse.Sample(_smp_diffuse, uv)". This works only because TranslateMemberAccess writes
// the texture name without a prefix.
void HLSL11Translator::TranslateSampleCall(const CallNode& call) {
    const ListNode* arguments = call.children.Count() > 0 && call.children[0] && call.children[0]->nodeClass == NODE_LIST
                                    ? static_cast<const ListNode*>(call.children[0])
                                    : nullptr;
    body.Append("_tex_");
    if (arguments && arguments->children.Count() > 0) TranslateNode(arguments->children[0]);
    body.AppendFormat(".%s(_smp_", GetSampleMethodName(call.code));
    TranslateArguments(call, 0);
    body.Append(")");
}

void HLSL11Translator::TranslateFunctionCallHLSL11(const CallNode& call) {
    if (call.isBuiltin) {
        switch (call.code) {
            case BUILTIN_SAMPLE_TEXTURE:
            case BUILTIN_SAMPLE_TEXTURE_GRAD:
            case BUILTIN_SAMPLE_TEXTURE_LOD:
            case BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET: TranslateSampleCall(call); return;
            case BUILTIN_FLOAT_BITS_TO_UINT:
            case BUILTIN_LOAD_INDICES:
            case BUILTIN_OBJECT_SPACE_TO_WORLD:
            case BUILTIN_STORE_IMAGE:
            case BUILTIN_TRACE:
            case BUILTIN_UNPACK_UNORM4_TO_FLOAT4:
                // After the refusal the call is still printed through the base form, so
                // translation carries on. HLSL12Translator handles these codes before it falls
                // back to this method.
                Refuse("function '%s' is not supported.", call.name.text ? call.name.text : "");
                break;
            default:
                if (TranslateConversionCast(call)) return;
                break;
        }
    }
    Translator::TranslateFunctionCall(call);
}

void HLSL11Translator::TranslateFunctionCall(const CallNode& call) { TranslateFunctionCallHLSL11(call); }

void HLSL11Translator::TranslateOperator(const OperatorNode& node) {
    TranslateOperatorHLSL9(node);
    // One low level in the mask is enough to refuse, whatever other levels are requested with it.
    // The operator has been written by then; the refusal does not take the text back.
    if ((levelMask & HLSL11_LOW) && IsBitwiseOperator(node.code))
        Refuse("bit-wise operations are not supported in level 'HLSL11_LOW'.");
}

bool HLSL11Translator::TranslateInputMember(const char* member) {
    // A bool system value: face_direction keeps the +1/-1 of the other targets.
    if (!std::strcmp(member, "face_direction") || !std::strcmp(member, "is_front_facing")) {
        // The first letter tells the two accepted names apart. Both share one bool input, and
        // reading either again sets the same declaration text, so it is never doubled.
        body.Append(member[0] == 'f' ? "(input._facing ? 1.0f : -1.0f)" : "(input._facing > 0.0f)");
        facingDeclaration = "bool _facing : SV_IsFrontFace";
        return true;
    }
    if (!std::strcmp(member, "instance_id")) {
        body.Append("input._instance_id");
        instanceIdDeclaration = "uint _instance_id : SV_InstanceID";
        return true;
    }
    if (!std::strcmp(member, "vertex_id")) {
        body.Append("input._vertex_id");
        vertexIdDeclaration = "uint _vertex_id : SV_VertexID";
        return true;
    }
    return HLSL9Translator::TranslateInputMember(member);
}

bool HLSL11Translator::TranslateMemberAccess(const OperatorNode& node) {
    if (node.left && node.left->nodeClass == NODE_VARIABLE && node.right && node.right->nodeClass == NODE_VARIABLE &&
        BXI_IsSameString(static_cast<VariableNode*>(node.left)->name.text, "texture")) {
        // The bare member: the sampling call puts the prefixes in front of it.
        body.Append(static_cast<VariableNode*>(node.right)->name.text);
        return true;
    }
    return HLSL9Translator::TranslateMemberAccess(node);
}

void HLSL11Translator::WriteConstantDeclarations(const ConstantList& list) {
    // With no constants no buffer is opened, so the register stays unused.
    if (list.constants.Count() == 0) return;
    BXString clause("");
    // The pixel stage uses b1 and the others b0, so that both stages can have a buffer bound at
    // once. HLSL12Translator::BuildRootSignature names the same registers and must change along
    // with this.
    if (explicitRegisters) clause.Format(" : register(b%i)", shaderKind == SHADER_KIND_PIXEL ? 1 : 0);
    if (!header.IsEmpty()) header.Append("\n");
    header.AppendFormat("%s Constants%s\n{\n", constantBufferKeyword, clause.text);
    for (int i = 0; i < list.constants.Count(); ++i) {
        const ConstantVariable& constant = list.constants[i];
        BXString type = TranslateTypeName(constant.type);
        const char* typeText = type.text ? type.text : "";
        const char* name = constant.name.text ? constant.name.text : "";
        if (constant.type.arraySize != 0)
            header.AppendFormat("\t%s _const_%s[%i];\n", typeText, name, constant.type.arraySize);
        else
            header.AppendFormat("\t%s _const_%s;\n", typeText, name);
    }
    header.Append("};\n");
}

void HLSL11Translator::WriteTextureDeclarations(const ShaderDescription&) {
    // The list comes from the translator's own pointer, not from the parameter, and a null pointer
    // counts as no textures.
    if (!pixelTextures || pixelTextures->Count() == 0) return;
    header.Append("\n");
    for (int i = 0; i < pixelTextures->Count(); ++i) {
        const PixelTextureVariable& texture = (*pixelTextures)[i];
        const char* name = texture.name.text ? texture.name.text : "";
        const int32_t kind = texture.type.textureKind;
        header.AppendFormat("SamplerState _smp_%s : register(s%i);\n", name, i);
        header.AppendFormat("Texture%s _tex_%s : register(t%i);\n",
                            kind == TEXTURE_KIND_2D   ? "2D"
                            : kind == TEXTURE_KIND_3D ? "3D"
                            : kind == TEXTURE_KIND_CUBE ? "Cube"
                                                        : "",
                            name, i);
    }
}

}  // namespace ShaderTool
