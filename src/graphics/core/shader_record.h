// Shader records and their constants, as the renderers read them.
//
// Rules:
// - Field order is fixed; fields are only appended. The renderers read the name, the texture
//   inputs, the pixel and vertex constant sets, the vertex format and the flags, and keep their
//   program in renderer_handle.
// - A ShaderConstant's value points into its set's value block; the host clears in_step when
//   the value changes, the renderer sets it again once uploaded. renderer_location is the
//   renderer's own slot for the constant (-1 none); the host never reads it.
// - Records live in a fixed table and are never released; owned texts are malloc'd.
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"

constexpr int BX_MAX_SHADER_TEXTURE_INPUTS = 8;
constexpr int BX_MAX_SHADER_VERTEX_INPUTS = 9;

// Transform semantics of constants.
enum ShaderTransformSemantic : int32_t {
    SHADER_TRANSFORM_NONE = 1,
    SHADER_TRANSFORM_WORLD = 2,
    SHADER_TRANSFORM_WORLD_VIEW = 3,
    SHADER_TRANSFORM_WORLD_VIEW_PROJECTION = 4,
    SHADER_TRANSFORM_VIEW = 5,
    SHADER_TRANSFORM_VIEW_PROJECTION = 6
};

// How the renderer uploads a constant.
enum ShaderConstantUploadKind : int32_t {
    SHADER_UPLOAD_OTHER = 0,
    SHADER_UPLOAD_FLOAT4 = 1,
    SHADER_UPLOAD_MATRIX = 2,
    SHADER_UPLOAD_INT4 = 3
};

struct ShaderConstant {
    char* name;                  // owned; the empty text when the description has none
    void* value;                 // place in the set's value block
    int16_t count;               // array count, at least 1
    int32_t transform_semantic;  // ShaderTransformSemantic
    int16_t size;                // bytes
    int32_t upload_kind;         // ShaderConstantUploadKind
    uint8_t in_step;             // 1 while the renderer holds the current value
    int32_t renderer_location;   // the renderer's slot, -1 none
};

struct ShaderConstantSource;

struct ShaderConstantSet {
    uint8_t* values;             // owned, zero-filled when built
    ShaderConstant* entries;     // owned
    int32_t values_size;         // bytes
    int32_t count;               // entries

    // Replaces the set by one entry per source, in order, each in_step; an empty list leaves the
    // set empty. False (set empty) when memory runs out or a size is out of range.
    bool Build(const ShaderConstantSource* sources, int source_count);
    // Frees the block, the names and the entries; the set becomes empty.
    void Clear();
    // Copies size bytes over constant index when they differ: true (in_step cleared) when the
    // value changed; false for an equal value or an index out of range.
    bool SetValue(int index, const void* value);
    // The value's address; null for an index out of range.
    void* GetValue(int index) const;
    // Index of the first constant of that name; -1 when none (or a null name).
    int FindIndex(const char* name) const;
};

struct ShaderTextureInput {
    char* name;                  // owned
    BitmapRecord* default_bitmap;
    int32_t filter[3];           // magnification, minification, mipmap
    int32_t address[3];          // u, v, w
};

struct ShaderVertexInput {
    int32_t offset;              // bytes into the vertex, in description order
    int32_t kind;                // 1 float, 2 unsigned byte
    int32_t flag;                // BX_VertexFormatFlag
    int16_t components;
};

enum ShaderRecordFlag : uint8_t {
    SHADER_FLAG_CONSTANTS_IN_STEP = 1,
    SHADER_FLAG_UPLOADED = 2
};

enum ShaderConstantSetIndex { SHADER_CONSTANTS_PIXEL = 0, SHADER_CONSTANTS_GENERAL = 1, SHADER_CONSTANTS_VERTEX = 2 };

struct ShaderRecord {
    char* name;                  // owned; the path of the Shader XML
    int32_t cache_mode;          // always CACHE_GPU_MEMORY
    int32_t index;
    uint32_t source_time;        // newest source time of the last translation; 0 never
    ShaderTextureInput texture_inputs[BX_MAX_SHADER_TEXTURE_INPUTS];
    ShaderConstantSet constants[3];  // pixel, general, vertex
    void* renderer_handle;       // set by RendererImplementation::CreateShader
    char* tags;                  // owned
    int16_t texture_input_count;
    int16_t vertex_input_count;
    int32_t vertex_format;       // OR of the vertex inputs' flags
    ShaderVertexInput vertex_inputs[BX_MAX_SHADER_VERTEX_INPUTS];
    uint8_t flags;               // ShaderRecordFlag bits
};

// Stages of shader code; the renderer's code buffers are indexed by them.
enum ShaderStage { SHADER_STAGE_VERTEX = 0, SHADER_STAGE_PIXEL = 1, SHADER_STAGE_RCHIT = 2, SHADER_STAGE_RGEN = 3,
                   SHADER_STAGE_RMISS = 4, SHADER_STAGE_COUNT = 5 };
