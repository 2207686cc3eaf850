// The GLSL21Translator variants: OpenGL ES 2.0 (no "f" suffix, no level-of-detail sampling, no
// array constructors, precision defaults for the pixel stage), GLSL with in and out qualifiers
// (named pixel outputs, the texture family of sampling functions, bit-wise operators), and
// OpenGL ES 3.0 (located pixel outputs, precision defaults).
#include "shadertool/translators/glsl_translator.h"

#include <cstring>

#include "shadertool/front_end/operator_table.h"

namespace ShaderTool {

namespace {

// A missing string becomes an empty one, because the callers hand the result to "%s" formatting
// and to strlen, neither of which accepts null.
const char* Safe(const BXString& text) { return text.text ? text.text : ""; }

bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Groups the sampling calls that name their own gradient or level. ESSL20Translator refuses the
// whole group, while GLSL31Translator sends it to the base call form, so a code added here changes
// both.
bool IsLevelOfDetailSampling(int32_t code) {
    return code == BUILTIN_SAMPLE_TEXTURE_GRAD || code == BUILTIN_SAMPLE_TEXTURE_LOD ||
           code == BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ESSL20Translator

void ESSL20Translator::WriteHeader() {
    // Only the pixel stage of OpenGL ES lacks a default float precision; a vertex shader already
    // has one and needs no text here.
    if (shaderKind != SHADER_KIND_PIXEL) return;
    // Prepended because the precision must be set before the first float declaration in the
    // header. High precision is optional for ES 2.0 pixel shaders, so the choice is left to the
    // preprocessor of the device's own compiler.
    header.Prepend(
        "#if defined(GL_FRAGMENT_PRECISION_HIGH)\n\nprecision highp float;\n\n#else\n\nprecision mediump float;\n\n"
        "#endif\n\n");
}

void ESSL20Translator::TranslateFunctionCall(const CallNode& call) {
    if (IsLevelOfDetailSampling(call.code) || call.code == BUILTIN_TRANSPOSE) {
        Refuse("function '%s' is not supported.", Safe(call.name));
        return;
    }
    TranslateCallGLSL21(call);
}

// A float literal must arrive with its one-letter suffix, because its last character is cut off
// without being looked at: "0.5f" is written as "0.5". Other literals are written whole, and an
// empty text writes nothing.
void ESSL20Translator::TranslateConstant(const ConstantNode& constant) {
    RefuseUnsignedLiteral(constant);
    const char* text = Safe(constant.text);
    size_t length = std::strlen(text);
    if (constant.type.baseType == BASE_TYPE_FLOAT && length > 0)
        body.Append(text, length - 1);
    else
        body.Append(text, length);
}

// Replaces an array constructor with one assignment per element. The first ";" ends the
// declaration already in the body, and the last assignment is left open for the caller to end. For
// an array w with the items 1.0f and 2.0f this adds ";", "w[0] = 1.0;" and "w[1] = 2.0". These are
// statements, which is why global scope is refused.
void ESSL20Translator::TranslateInitializerList(const OperatorNode& initializer) {
    if (!insideFunctionBody) {
        Refuse("array declarations in global scope are not supported.");
        return;
    }
    const SyntaxNode* variable = initializer.left;
    const char* name =
        variable && variable->nodeClass == NODE_VARIABLE ? Safe(static_cast<const VariableNode*>(variable)->name) : "";
    const SyntaxNode* items = initializer.right;
    if (!items || items->nodeClass != NODE_LIST) return;
    const auto& list = *static_cast<const ListNode*>(items);
    for (int i = 0; i < list.children.Count(); ++i) {
        body.Append(";\n");
        WriteIndent();
        body.AppendFormat("%s[%i] = ", name, i);
        TranslateNode(list.children[i]);
    }
}

bool ESSL20Translator::TranslateInputMember(const char* member, const TypeDescriptor& accessType) {
    if (Is(member, "face_direction")) {
        body.Append("(gl_FrontFacing ? 1.0 : -1.0)");
        return true;
    }
    return GLSL21Translator::TranslateInputMember(member, accessType);
}

// ---------------------------------------------------------------------------------------------
// GLSL31Translator

BXString GLSL31Translator::TranslateFunctionName(const CallNode& call) { return Translator::TranslateFunctionName(call); }

// Level-of-detail sampling skips the GLSL21 handling and is printed by the base translator, which
// uses the name from TranslateFunctionName.
void GLSL31Translator::TranslateFunctionCall(const CallNode& call) {
    if (IsLevelOfDetailSampling(call.code))
        Translator::TranslateFunctionCall(call);
    else
        TranslateCallGLSL21(call);
}

// Only "." needs the OpenGL handling. The other operators go straight to the base class, past the
// GLSL21Translator override.
void GLSL31Translator::TranslateOperator(const OperatorNode& node) {
    if (node.code == OPERATOR_MEMBER)
        TranslateMember(node);
    else
        Translator::TranslateOperator(node);
}

bool GLSL31Translator::TranslateInputMember(const char* member, const TypeDescriptor& accessType) {
    if (Is(member, "vertex_id")) {
        body.Append("gl_VertexID");
        return true;
    }
    if (Is(member, "instance_id")) {
        body.Append("gl_InstanceID");
        return true;
    }
    return GLSL21Translator::TranslateInputMember(member, accessType);
}

// A pixel output is written under the name that WritePixelOutputDeclarations declares, so the two
// formats must stay the same.
bool GLSL31Translator::TranslateOutputMember(const char* member) {
    if (shaderKind == SHADER_KIND_PIXEL) {
        body.AppendFormat("_out_%s", member);
        return true;
    }
    return GLSL21Translator::TranslateOutputMember(member);
}

void GLSL31Translator::WriteVertexInputDeclarations(const ShaderDescription& shader) {
    for (int i = 0; i < shader.vertexInputs.Count(); ++i) {
        const VertexInputVariable& input = shader.vertexInputs[i];
        // Float types keep their full shape, matrices included. Others are declared as a float
        // vector of the same size, so a three-component int attribute becomes "in vec3".
        BXString type = input.type.baseType == BASE_TYPE_FLOAT
                            ? TranslateTypeName(input.type)
                            : TranslateTypeName(TypeDescriptor(BASE_TYPE_FLOAT, input.type.vectorSize, 0, 0, false));
        header.AppendFormat("in %s _in_%s;\n", Safe(type), Safe(input.name));
    }
}

void GLSL31Translator::WriteVertexOutputDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.vertexOutputs.Count());
    for (int i = 0; i < shader.vertexOutputs.Count(); ++i) {
        const VertexOutputVariable& output = shader.vertexOutputs[i];
        // The position has no varying of its own. WritePixelInputDeclarations skips it too, and
        // both lists must agree because the stages are linked by name.
        if (output.semantic == VERTEX_OUTPUT_POSITION) continue;
        BXString type = TranslateTypeName(output.type);
        header.AppendFormat("out %s _vary_%s;\n", Safe(type), Safe(output.name));
    }
}

// Walks the vertex outputs, not a list of its own, so that each "in" has the type and name of the
// matching "out" in the vertex stage.
void GLSL31Translator::WritePixelInputDeclarations(const ShaderDescription& shader) {
    for (int i = 0; i < shader.vertexOutputs.Count(); ++i) {
        const VertexOutputVariable& output = shader.vertexOutputs[i];
        if (output.semantic == VERTEX_OUTPUT_POSITION) continue;
        BXString type = TranslateTypeName(output.type);
        header.AppendFormat("in %s _vary_%s;\n", Safe(type), Safe(output.name));
    }
}

void GLSL31Translator::WritePixelOutputDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.pixelOutputs.Count());
    for (int i = 0; i < shader.pixelOutputs.Count(); ++i)
        header.AppendFormat("out vec4 _out_%s;\n", Safe(shader.pixelOutputs[i]));
}

// ---------------------------------------------------------------------------------------------
// ESSL30Translator

void ESSL30Translator::WriteHeader() {
    if (shaderKind != SHADER_KIND_PIXEL) return;
    // ES 3.0 guarantees high precision in the pixel stage, so no preprocessor test is needed. A
    // sampler3D has no default precision in the language and cannot be declared without this line.
    header.Prepend("precision highp float;\nprecision lowp sampler3D;\n\n");
}

void ESSL30Translator::WritePixelOutputDeclarations(const ShaderDescription& shader) {
    SeparateDeclarations(shader.pixelOutputs.Count());
    // The location is the position in the output list, so reordering the list moves the outputs:
    // the second entry is always at location 1.
    for (int i = 0; i < shader.pixelOutputs.Count(); ++i)
        header.AppendFormat("layout(location = %i) out vec4 _out_%s;\n", i, Safe(shader.pixelOutputs[i]));
}

}  // namespace ShaderTool
