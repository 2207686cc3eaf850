/*
 * Runs one shader source through the parser and a translator, and builds the descriptions such a
 * run needs. Translate parses first and leaves the translator's state alone when parsing fails, so
 * such a result holds only messages. Parser and translator write to the same log, the one the
 * translator points to, and its text ends up in the result either way. The builders each append
 * one filled entry to a list of the description, so the order of calls is the order of the
 * entries.
 */
#include "hlsl_test_support.h"

using namespace ShaderTool;

namespace hlsl_test {

Translation Translate(Translator& translator, const ShaderDescription& description, int kind, const std::string& code,
                      uint32_t target, uint32_t levelMask) {
    Translation result;
    MessageLog& log = *translator.log;
    // Messages of an earlier run would otherwise stay in front of this one's, and tests compare
    // the log as a whole.
    log.Clear();
    ParseContext context(&log);
    ShaderSource source;
    source.file.Set("s.bxsl");
    source.code.Set(code.c_str());
    source.line = 1;
    source.targets = TARGET_ALL;
    source.kind = kind;
    if (!context.Parse(description, source) || !context.root) {
        result.log = log.text.text ? log.text.text : "";
        return result;
    }
    // One translator may serve several calls, so its state is reset before the fields of this run
    // are set; PrepareShaderInterface and TranslateRoot come after them.
    translator.Reset();
    translator.target = target;
    translator.description = &description;
    translator.levelMask = levelMask;
    translator.shaderKind = kind;
    translator.descriptionVersion = description.version;
    translator.PrepareShaderInterface(description);
    translator.TranslateRoot(*context.root);
    result.ok = translator.ok;
    if (result.ok) {
        // The declarations and the header are written after the root has been translated, though
        // they stand first in the text; the join puts them in front of the body.
        translator.WriteInterfaceDeclarations(description);
        translator.WriteHeader();
        translator.JoinHeaderAndBody();
        result.text = translator.body.Text();
        // Read again, so that a failure while writing the declarations or the header counts too.
        result.ok = translator.ok;
    }
    result.log = log.text.text ? log.text.text : "";
    return result;
}

TypeDescriptor Float(int vectorSize, int arraySize) {
    return TypeDescriptor(BASE_TYPE_FLOAT, vectorSize, QUALIFIER_CONST, arraySize, false);
}

TypeDescriptor Int(int vectorSize) { return TypeDescriptor(BASE_TYPE_INT, vectorSize, QUALIFIER_CONST, 0, false); }

void AddVertexInput(ShaderDescription& d, const char* name, int32_t flag, const TypeDescriptor& type) {
    VertexInputVariable input;
    input.name.Set(name);
    input.semantic = flag;
    input.type = type;
    d.vertexInputs.Push(input);
}

void AddVertexOutput(ShaderDescription& d, const char* name, int32_t semantic, int32_t index, const TypeDescriptor& type) {
    VertexOutputVariable output;
    output.name.Set(name);
    output.semantic = semantic;
    output.semanticIndex = index;
    output.type = type;
    // Float() and Int() return const types, while a shader assigns its outputs, so the qualifiers
    // are dropped here.
    output.type.qualifiers = 0;
    d.vertexOutputs.Push(output);
}

void AddConstant(ConstantList& list, const char* name, const TypeDescriptor& type) {
    ConstantVariable constant;
    constant.name.Set(name);
    constant.type = type;
    // The size is 16 whatever the type, for a 4x4 matrix as for a float4.
    constant.size = 16;
    list.constants.Push(constant);
}

void AddTexture(ShaderDescription& d, const char* name, int32_t kind, int32_t slot, int32_t arraySize) {
    PixelTextureVariable texture;
    texture.name.Set(name);
    texture.type = TypeDescriptor(static_cast<TextureKind>(kind), arraySize);
    texture.slot = slot;
    d.pixelTextures.Push(texture);
}

void AddBuffer(ShaderDescription& d, const char* name, const TypeDescriptor& type, int32_t slot) {
    BufferVariable buffer;
    buffer.name.Set(name);
    buffer.type = type;
    buffer.slot = slot;
    d.buffers.Push(buffer);
}

void AddPayload(ShaderDescription& d, const char* name, const TypeDescriptor& type, int32_t slot, bool input) {
    RayPayloadVariable payload;
    payload.name.Set(name);
    payload.type = type;
    payload.slot = slot;
    payload.input = input ? 1 : 0;
    d.rayPayloads.Push(payload);
}

void BasicDescription(ShaderDescription& d) {
    d.version = 0x20004;
    AddVertexInput(d, "position", 1, Float(4));
    AddVertexOutput(d, "pos", VERTEX_OUTPUT_POSITION, 0, Float(4));
    AddVertexOutput(d, "color", VERTEX_OUTPUT_COLOR, 0, Float(4));
    d.pixelOutputs.Push(BXString("color"));
}

}  // namespace hlsl_test
