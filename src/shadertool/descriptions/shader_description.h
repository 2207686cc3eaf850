// ShaderDescription: everything one Shader XML declares, and the per-stage code buffers.
//
// Rules:
// - Every string and list is owned and copied deeply; destroying a copy never touches the
//   original. Pixel texture default bitmaps are borrowed handles: never released here.
// - Lists are BXArrays of plain element records (BXString names, TypeDescriptor types).
// - Clear() puts a description into the state the Shader XML reader expects before a file:
//   empty lists, empty tags, offsets and ray tracing group -1, masks, time and version 0.
#pragma once

#include <cstdint>

#include "base/util/array.h"
#include "base/util/buffers.h"
#include "base/util/strings.h"
#include "shadertool/descriptions/shader_types.h"

struct BitmapRecord;
struct ShaderRecord;

namespace ShaderTool {

enum ConstantSemantic : int32_t {
    CONSTANT_SEMANTIC_INVALID = 0,
    CONSTANT_SEMANTIC_NONE = 1,
    WORLD_TRANSFORM = 2,
    WORLD_VIEW_TRANSFORM = 3,
    WORLD_VIEW_PROJECTION_TRANSFORM = 4,
    VIEW_TRANSFORM = 5,
    VIEW_PROJECTION_TRANSFORM = 6,
};

enum VertexOutputSemantic : int32_t {
    VERTEX_OUTPUT_COLOR = 0,
    VERTEX_OUTPUT_POSITION = 1,
    VERTEX_OUTPUT_TEXTURE_COORDINATE = 2,
};

// Literal class of a definition's value: 0 bool, 1 float, 3 int, 4 other text, 8 missing.
enum DefinitionKind : int32_t {
    DEFINITION_BOOL = 0,
    DEFINITION_FLOAT = 1,
    DEFINITION_INT = 3,
    DEFINITION_TEXT = 4,
    DEFINITION_MISSING = 8,
};

struct BufferVariable {
    BXString name;
    TypeDescriptor type;
    int32_t slot = 0;
};

struct ConstantVariable {
    BXString name;
    int32_t semantic = CONSTANT_SEMANTIC_NONE;
    int32_t size = 0;  // bytes
    TypeDescriptor type;
};

struct ConstantList {
    BXArray<ConstantVariable> constants;
    int32_t pushConstantOffset = -1;  // byte offset in the 128-byte push-constant block
};

struct Definition {
    BXString name;
    BXString value;
    int32_t kind = DEFINITION_MISSING;
};

struct ImageVariable {
    BXString name;
    TypeDescriptor type;
};

struct PixelTextureVariable {
    BXString name;
    BitmapRecord* defaultBitmap = nullptr;  // not owned
    TypeDescriptor type;
    int32_t addressU = 0, addressV = 0, addressW = 0;    // 0 not given, 1 CLAMP, 2 WRAP, 3 MIRROR
    int32_t filterMag = 0, filterMin = 0, filterMip = 0;  // 0 not given, 1 POINT, 2 LINEAR, 3 ANISOTROPIC
    int32_t slot = -1;
};

struct RayPayloadVariable {
    BXString name;
    TypeDescriptor type;
    int32_t slot = 0;
    uint8_t input = 0;
};

struct ShaderSource {
    BXString file;  // the code file, or the Shader XML itself for code written inside it
    BXString code;
    int32_t line = 0;  // line of the first code line in file, 1-based
    TargetMask targets = 0;
    int32_t kind = SHADER_KIND_INVALID;
};

struct VertexInputVariable {
    BXString name;
    int32_t semantic = 0;  // one vertex format flag; 0 when invalid
    TypeDescriptor type;
};

struct VertexOutputVariable {
    BXString name;
    TypeDescriptor type;
    int32_t semantic = VERTEX_OUTPUT_TEXTURE_COORDINATE;
    int32_t semanticIndex = 0;
};

class ShaderDescription {
public:
    BXArray<BufferVariable> buffers;
    ConstantList constants;
    BXArray<Definition> definitions;
    BXArray<ImageVariable> images;
    ConstantList pixelConstants;
    BXArray<BXString> pixelOutputs;
    BXArray<PixelTextureVariable> pixelTextures;
    BXArray<RayPayloadVariable> rayPayloads;
    BXArray<ShaderSource> sources;
    char* tags = nullptr;  // owned
    ConstantList vertexConstants;
    BXArray<VertexInputVariable> vertexInputs;
    BXArray<VertexOutputVariable> vertexOutputs;
    int32_t rayTracingGroup = -1;
    uint32_t stageMask = 0;
    uint32_t targetMask = 0;
    int32_t fileTime = 0;
    uint32_t version = 0;  // major << 16 | revision; 0 means "not a Shader XML"

    ShaderDescription() = default;
    ShaderDescription(const ShaderDescription& other);
    ShaderDescription& operator=(const ShaderDescription&) = delete;
    ~ShaderDescription();

    void SetTags(const char* text);
    // Empties every list (releasing its storage) and resets the words for the next file.
    void Clear();
};

}  // namespace ShaderTool

// Destroys the five per-kind code buffers, last first, leaving them empty.
void BXI_DestroyCodeBuffers(BXByteBuffer* buffers);

// A deferred shader upload of the graphics layer.
struct ShaderUploadRequest {
    ShaderRecord* shader = nullptr;
    BXByteBuffer code[ShaderTool::SHADER_KIND_COUNT];
    int32_t word = 0;
    ShaderTool::ShaderDescription description;

    ShaderUploadRequest() = default;
    ShaderUploadRequest(const ShaderUploadRequest&) = delete;
    ShaderUploadRequest& operator=(const ShaderUploadRequest&) = delete;
    ~ShaderUploadRequest() { BXI_DestroyCodeBuffers(code); }
};
