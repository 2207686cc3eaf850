// HLSL9Translator: BXSL to HLSL in the form of the Direct3D 9 shader models, and the parent of
// the HLSL 11, HLSL 12 and PSSL translators.
//
// Rules:
// - The stage interface is four structures with semantics (VertexInput, VertexOutput,
//   PixelInput, PixelOutput); "main" takes the input structure and returns the output one.
//   Renderers bind vertex data and textures by these semantics and registers: never change them.
// - What the interface needs beyond the description (the facing, instance and vertex id members,
//   the reciprocal texture sizes of offset sampling) is collected while the body is printed and
//   written into the header afterwards.
// - Refusals go through the base's protocol: logged, ok cleared, printing goes on.
#pragma once

#include <cstdint>

#include "shadertool/front_end/operator_table.h"
#include "shadertool/translators/translator.h"

namespace ShaderTool {

class HLSL9Translator : public Translator {
public:
    explicit HLSL9Translator(MessageLog* log);
    ~HLSL9Translator() override;

    void Reset() override;
    BXString TranslateFunctionName(const CallNode& call) override;
    void PrepareShaderInterface(const ShaderDescription& description) override;
    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateFunctionDefinition(const FunctionNode& function) override;
    void TranslateOperator(const OperatorNode& node) override;
    void WriteInterfaceDeclarations(const ShaderDescription& description) override;
    void TranslateVariableReference(const VariableNode& variable) override;
    void TranslateVariableDeclaration(const ListNode& declaration) override;

    virtual void WriteBufferDeclarations(const ShaderDescription& description);
    virtual bool TranslateBufferName(const char* member);
    virtual void WriteRayTextureDeclarations(const ShaderDescription& description);
    virtual void WriteConstantDeclarations(const ConstantList& constants);
    virtual void WriteImageDeclarations(const ShaderDescription& description);
    virtual bool TranslateImageName(const char* member);
    virtual bool TranslateInputMember(const char* member);
    virtual void WriteEntryPoint(const FunctionNode& function);
    virtual bool TranslateMemberAccess(const OperatorNode& node);
    virtual void WriteTextureDeclarations(const ShaderDescription& description);

    void TranslateLodSample(const CallNode& call);
    bool TranslateMatrixProduct(const OperatorNode& node);
    void WriteVertexInputStruct(const ShaderDescription& description);
    void WriteVaryingStruct(const ShaderDescription& description, const char* name, bool pixelInput, bool blankLineFirst);

    const char* facingDeclaration = nullptr;
    const char* instanceIdDeclaration = nullptr;
    const char* vertexIdDeclaration = nullptr;
    const char* pixelOutputSemantic = "COLOR";
    const char* positionSemantic = "POSITION";
    const BXArray<PixelTextureVariable>* pixelTextures = nullptr;
    uint8_t reciprocalDimensionsDeclared[8] = {};

protected:
    // The cast form of a constructor call with one argument of another vector size; false when
    // the call is not one.
    bool TranslateConversionCast(const CallNode& call);
    // The arguments of a call, separated by ", ", from the index given.
    void TranslateArguments(const CallNode& call, int first);
    // The HLSL9 operator printing: matrix products, member accesses, then the base form.
    void TranslateOperatorHLSL9(const OperatorNode& node);
    // "main"'s body without braces, at the current indent plus one.
    void TranslateEntryBody(const FunctionNode& function);
};

}  // namespace ShaderTool
