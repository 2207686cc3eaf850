// PSSLTranslator: BXSL to the PlayStation shader language, the HLSL 11 form with its own
// semantics, constant-buffer keyword and sampling method names.
//
// Rules:
// - Bit-wise operators are always allowed: there is no level to test.
// - all and any take bool vectors: their argument is cast first.
#pragma once

#include "shadertool/translators/hlsl11_translator.h"

namespace ShaderTool {

class PSSLTranslator : public HLSL11Translator {
public:
    explicit PSSLTranslator(MessageLog* log);
    ~PSSLTranslator() override;

    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateOperator(const OperatorNode& node) override;
    bool TranslateInputMember(const char* member) override;
    const char* GetSampleMethodName(int32_t function) override;
};

}  // namespace ShaderTool
