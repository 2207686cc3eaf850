// SPIRVTranslator: GLSL of the 3.x family in the form a GLSL-to-SPIR-V compiler for Vulkan
// takes: explicit descriptor sets, bindings and locations, a uniform block for the constants,
// separate sampler and texture objects, storage buffers and images, and the NV ray-tracing
// stages (closest hit, ray generation, miss).
//
// Rules:
// - Bindings: constants set 0 (pixel: set 1) binding 0; acceleration structure set 0 binding 1;
//   storage image i set 0 binding i + 2; buffers set 1 at their Shader XML slot; pixel samplers
//   set 2 and textures set 3 at the texture's index; ray-stage textures are combined samplers
//   at set 2 and their slot. The renderer's descriptor layouts rely on these numbers.
// - Locations: vertex input i at i; a vertex output and the pixel input that reads it at the
//   output's index in the list, POSITION included in the count; pixel output i at i.
// - Nothing is refused: every function, type and operator has a Vulkan GLSL form.
#pragma once

#include "shadertool/translators/glsl_translator.h"

namespace ShaderTool {

class SPIRVTranslator : public GLSL31Translator {
public:
    explicit SPIRVTranslator(MessageLog* log) : GLSL31Translator(log) {}
    ~SPIRVTranslator() override;

    void Reset() override;
    void PrepareShaderInterface(const ShaderDescription& description) override;
    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateFunctionDefinition(const FunctionNode& function) override;
    void TranslateOperator(const OperatorNode& node) override;
    void WriteInterfaceDeclarations(const ShaderDescription& description) override;

    void WriteBufferDeclarations(const ShaderDescription& description) override;
    bool TranslateBufferName(const char* member) override;
    void WriteRayTextureDeclarations(const ShaderDescription& description) override;
    void WriteConstantDeclarations(const ConstantList& constants) override;
    void WriteImageDeclarations(const ShaderDescription& description) override;
    bool TranslateImageName(const char* member) override;
    bool TranslateInputMember(const char* member, const TypeDescriptor& accessType) override;
    bool TranslateMemberAccess(const OperatorNode& access) override;
    void WritePixelInputDeclarations(const ShaderDescription& description) override;
    void WritePixelOutputDeclarations(const ShaderDescription& description) override;
    void WriteTextureDeclarations(const ShaderDescription& description) override;
    void WriteVertexInputDeclarations(const ShaderDescription& description) override;
    void WriteVertexOutputDeclarations(const ShaderDescription& description) override;

    bool TranslateBuiltInInput(const char* member);
    void TranslateLoadIndices(const CallNode& call);
    void TranslateSampleCall(const CallNode& call);
    void TranslateStoreImage(const CallNode& call);
    void TranslateTraceCall(const CallNode& call);
    // "layout(set = s, binding = b" with ", extra" when given, then ")".
    static BXString FormatSetBinding(int32_t binding, int32_t set, const char* extra);

    bool payloadsDeclared = false;
    bool pushConstantMode = false;  // no caller sets it: constants are always the uniform block
};

}  // namespace ShaderTool
