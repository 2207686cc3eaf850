// The OpenGL shading-language translators: desktop GLSL with attribute and varying qualifiers
// (GLSL21), OpenGL ES 2.0 (ESSL20), GLSL with in and out qualifiers (GLSL31) and OpenGL ES 3.0
// (ESSL30). The Vulkan-style translator builds on GLSL31Translator.
//
// Rules:
// - The OpenGL renderer puts the "#version" line in front and binds the stage interface by
//   name: vertex attributes "_in_<name>", pixel outputs "_out_<name>", textures "_tex_<name>",
//   constants "_const_<name>"; varyings are "_vary_<name>". Never change these prefixes.
// - Stage inputs and outputs are read and written as input.name and output.name in BXSL; the
//   member-access slots turn them into the declared names or the built-in variables.
// - Extensions are collected while the body is printed and written in front of the header.
// - Vertex attributes are float vectors in OpenGL: an int or uint attribute is declared as a
//   float vector and converted back where it is read.
#pragma once

#include "shadertool/translators/translator.h"

namespace ShaderTool {

class GLSL21Translator : public Translator {
public:
    explicit GLSL21Translator(MessageLog* log);
    ~GLSL21Translator() override;

    void Reset() override;
    BXString TranslateFunctionName(const CallNode& call) override;
    BXString TranslateTypeName(const TypeDescriptor& type) override;
    void WriteHeader() override;
    void PrepareShaderInterface(const ShaderDescription& description) override;
    void TranslateInitializerList(const OperatorNode& initializer) override;
    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateConstant(const ConstantNode& constant) override;
    void TranslateOperator(const OperatorNode& node) override;
    void WriteInterfaceDeclarations(const ShaderDescription& description) override;

    // Slots 21 to 36, in slot order.
    virtual void WriteBufferDeclarations(const ShaderDescription& description);
    virtual bool TranslateBufferName(const char* member);
    virtual void WriteRayTextureDeclarations(const ShaderDescription& description);
    virtual void WriteConstantDeclarations(const ConstantList& constants);
    virtual bool TranslateConstantName(const char* member);
    virtual void WriteImageDeclarations(const ShaderDescription& description);
    virtual bool TranslateImageName(const char* member);
    virtual bool TranslateInputMember(const char* member, const TypeDescriptor& accessType);
    virtual bool TranslateMemberAccess(const OperatorNode& access);
    virtual bool TranslateOutputMember(const char* member);
    virtual void WritePixelInputDeclarations(const ShaderDescription& description);
    virtual void WritePixelOutputDeclarations(const ShaderDescription& description);
    virtual void WriteTextureDeclarations(const ShaderDescription& description);
    virtual bool TranslateTextureName(const char* member);
    virtual void WriteVertexInputDeclarations(const ShaderDescription& description);
    virtual void WriteVertexOutputDeclarations(const ShaderDescription& description);

    void RequireExtension(const char* name);
    // Writes a built-in input and answers true, or answers false for a Shader XML input.
    bool TranslateBuiltInInput(const char* member);
    void TranslateSaturate(const CallNode& call);
    void TranslateModulo(const OperatorNode& node);

    BXArray<const char*> requiredExtensions;  // constant names, in order of first requirement
    BXString positionOutputName;

protected:
    // The GLSL21Translator call forms, for the classes that handle a few calls themselves.
    void TranslateCallGLSL21(const CallNode& call);
    // The "." handling: the member-access slot first, the base form when it wrote nothing.
    void TranslateMember(const OperatorNode& node);
    // "\n" in front of a declaration list: when the header has text and the list has entries.
    void SeparateDeclarations(int entries);
    // An unsigned literal ("7u") is unsigned integers all the same: refused where they are.
    void RefuseUnsignedLiteral(const ConstantNode& constant);
};

class ESSL20Translator : public GLSL21Translator {
public:
    explicit ESSL20Translator(MessageLog* log) : GLSL21Translator(log) {}

    void WriteHeader() override;
    void TranslateInitializerList(const OperatorNode& initializer) override;
    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateConstant(const ConstantNode& constant) override;
    bool TranslateInputMember(const char* member, const TypeDescriptor& accessType) override;
};

class GLSL31Translator : public GLSL21Translator {
public:
    explicit GLSL31Translator(MessageLog* log) : GLSL21Translator(log) {}

    BXString TranslateFunctionName(const CallNode& call) override;
    void TranslateFunctionCall(const CallNode& call) override;
    void TranslateOperator(const OperatorNode& node) override;
    bool TranslateInputMember(const char* member, const TypeDescriptor& accessType) override;
    bool TranslateOutputMember(const char* member) override;
    void WritePixelInputDeclarations(const ShaderDescription& description) override;
    void WritePixelOutputDeclarations(const ShaderDescription& description) override;
    void WriteVertexInputDeclarations(const ShaderDescription& description) override;
    void WriteVertexOutputDeclarations(const ShaderDescription& description) override;
};

class ESSL30Translator : public GLSL31Translator {
public:
    explicit ESSL30Translator(MessageLog* log) : GLSL31Translator(log) {}

    void WriteHeader() override;
    void WritePixelOutputDeclarations(const ShaderDescription& description) override;
};

}  // namespace ShaderTool
