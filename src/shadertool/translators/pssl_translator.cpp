/*
 * Reuses the HLSL 11 printing and changes what the PlayStation language spells differently. The
 * constructor sets strings that the inherited declaration writers use, while the overrides handle
 * calls, operators and stage inputs as the body is printed. Reading a system input also records
 * its declaration in an inherited field, so the body has to be printed before the input structure
 * is written.
 */
#include "shadertool/translators/pssl_translator.h"

#include <cstring>

namespace ShaderTool {

PSSLTranslator::PSSLTranslator(MessageLog* log) : HLSL11Translator(log) {
    pixelOutputSemantic = "S_TARGET_OUTPUT";
    positionSemantic = "S_POSITION";
    constantBufferKeyword = "ConstantBuffer";
}

PSSLTranslator::~PSSLTranslator() = default;

const char* PSSLTranslator::GetSampleMethodName(int32_t function) {
    switch (function) {
        case BUILTIN_SAMPLE_TEXTURE: return "Sample";
        case BUILTIN_SAMPLE_TEXTURE_GRAD: return "SampleGradient";
        case BUILTIN_SAMPLE_TEXTURE_LOD:
        case BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET: return "SampleLOD";
        default: return "";
    }
}

// The cast takes its size from the argument's type, so any(v) with a three-component v prints
// any((bool3)(v)). Other calls take the HLSL 11 path.
void PSSLTranslator::TranslateFunctionCall(const CallNode& call) {
    if (call.isBuiltin && (call.code == BUILTIN_ALL || call.code == BUILTIN_ANY)) {
        const ListNode* arguments = call.children.Count() > 0 && call.children[0] &&
                                            call.children[0]->nodeClass == NODE_LIST
                                        ? static_cast<const ListNode*>(call.children[0])
                                        : nullptr;
        SyntaxNode* argument = arguments && arguments->children.Count() > 0 ? arguments->children[0] : nullptr;
        const TypeDescriptor* type = NodeType(argument);
        body.AppendFormat("%s((bool%i)(", call.name.text ? call.name.text : "", type ? type->vectorSize : 0);
        TranslateNode(argument);
        body.Append("))");
        return;
    }
    TranslateFunctionCallHLSL11(call);
}

void PSSLTranslator::TranslateOperator(const OperatorNode& node) { TranslateOperatorHLSL9(node); }

// Returns true once the member is printed. The first letter tells face_direction, a signed float,
// from is_front_facing, which compares the same _facing value with zero; both therefore share one
// declaration.
bool PSSLTranslator::TranslateInputMember(const char* member) {
    if (!std::strcmp(member, "face_direction") || !std::strcmp(member, "is_front_facing")) {
        body.Append(member[0] == 'f' ? "input._facing" : "(input._facing > 0.0f)");
        facingDeclaration = "float _facing : S_FRONT_FACE";
        return true;
    }
    if (!std::strcmp(member, "instance_id")) {
        body.Append("input._instance_id");
        instanceIdDeclaration = "uint _instance_id : S_INSTANCE_ID";
        return true;
    }
    if (!std::strcmp(member, "vertex_id")) {
        body.Append("input._vertex_id");
        vertexIdDeclaration = "uint _vertex_id : S_VERTEX_ID";
        return true;
    }
    return HLSL9Translator::TranslateInputMember(member);
}

}  // namespace ShaderTool
