// HLSL12Translator: the HLSL 11 form with explicit registers and spaces, typed and byte-address
// buffers, read-write textures, the ray-tracing stages (closest hit, ray generation, miss), the
// support functions its text calls, and a root signature for the console levels.
//
// Rules:
// - Registers: vertex constants b0, pixel constants b1, pixel texture i s<i>/t<i>; in ray stages
//   the acceleration structure t0 space0, image i u<i> space0, a buffer t0 in space slot + 1,
//   a texture's sampler s0 in space slot and its texture t0 in space slot + 1. A buffer and a
//   texture with the same slot would share a register: refused.
// - Ray payloads are found by their slot; a trace naming a slot without a payload is refused.
// - A trace is written as several statements; as the body of an if or a loop it gets braces.
// - Every payload a function uses (but the entry's parameter) and its ray description are
//   declared at the top of the function, so that every use is in their scope.
#pragma once

#include "shadertool/translators/hlsl11_translator.h"

namespace ShaderTool {

class HLSL12Translator : public HLSL11Translator {
public:
    struct PayloadEntry {
        const RayPayloadVariable* payload = nullptr;
        bool declared = false;
    };

    explicit HLSL12Translator(MessageLog* log);
    ~HLSL12Translator() override;

    void Reset() override;
    void WriteHeader() override;
    void PrepareShaderInterface(const ShaderDescription& description) override;
    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateFunctionDefinition(const FunctionNode& function) override;
    void TranslateLoop(const LoopNode& loop) override;
    void TranslateIfStatement(const SelectionNode& selection) override;
    void WriteInterfaceDeclarations(const ShaderDescription& description) override;
    void WriteBufferDeclarations(const ShaderDescription& description) override;
    bool TranslateBufferName(const char* member) override;
    void WriteRayTextureDeclarations(const ShaderDescription& description) override;
    void WriteImageDeclarations(const ShaderDescription& description) override;
    bool TranslateImageName(const char* member) override;
    bool TranslateInputMember(const char* member) override;
    void WriteEntryPoint(const FunctionNode& function) override;
    bool TranslateMemberAccess(const OperatorNode& node) override;

    BXString TranslatePayloadName(const char* member);
    void DeclarePayload(PayloadEntry& entry, bool terminated);
    void BuildRootSignature(const ShaderDescription& description);
    void WriteRayEntrySignature();
    void TranslateTraceCall(const CallNode& call);

    BXArray<PayloadEntry> payloadTable;
    BXString rootSignature;
    bool loadIndicesUsed = false;
    bool unpackUnorm4ToFloat4Used = false;
    bool rayDescriptionDeclared = false;
    bool payloadWrappersWritten = false;

private:
    PayloadEntry* FindPayloadBySlot(int32_t slot);
    BXString PayloadTypeName(const RayPayloadVariable& payload);
    // Declares, at the current indent, what the function's body uses: its payloads (but the
    // entry's parameter) and the ray description when it traces.
    void WriteFunctionDeclarations(const FunctionNode& function);
    // The body of an if or a loop; a trace standing alone there becomes several statements and
    // gets braces, so that all of them stay under the condition.
    void TranslateRayBody(const SyntaxNode* node, bool deeper);
    // A function that is not the entry point, with its declarations at the top of its body.
    void WriteTracingFunction(const FunctionNode& function);
};

}  // namespace ShaderTool
