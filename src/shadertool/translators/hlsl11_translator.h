// HLSL11Translator: BXSL to HLSL for Direct3D 10 and later: constant buffers, system-value
// semantics, sampler states apart from texture objects, and sampling through texture methods.
// The Direct3D 11 build compiles its text at run time, once per requested level.
//
// Rules:
// - Pixel texture i is sampler state s<i> and texture t<i>; the renderer binds them there.
// - With HLSL11_LOW in the level mask, bit-wise operators are refused (the 9_x feature levels
//   have no integer instructions).
// - The facing input is a bool here; the shader still reads face_direction as +1 or -1.
#pragma once

#include "shadertool/translators/hlsl9_translator.h"

namespace ShaderTool {

class HLSL11Translator : public HLSL9Translator {
public:
    explicit HLSL11Translator(MessageLog* log);
    ~HLSL11Translator() override;

    void WriteHeader() override;
    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateOperator(const OperatorNode& node) override;
    void WriteConstantDeclarations(const ConstantList& constants) override;
    bool TranslateInputMember(const char* member) override;
    bool TranslateMemberAccess(const OperatorNode& node) override;
    void WriteTextureDeclarations(const ShaderDescription& description) override;
    virtual const char* GetSampleMethodName(int32_t function);

    void TranslateSampleCall(const CallNode& call);

    const char* constantBufferKeyword = "cbuffer";
    bool explicitRegisters = false;

protected:
    // Slot 7 of this class, for the subclasses' fallbacks.
    void TranslateFunctionCallHLSL11(const CallNode& call);
};

}  // namespace ShaderTool
