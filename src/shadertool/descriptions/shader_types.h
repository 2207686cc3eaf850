// The shader tool chain's shared numbering and its type record.
//
// Rules:
// - Targets, levels and shader kinds are bit numbers or small integers that stored Shader XML
//   files, renderers and the graphics layer rely on: never renumber them.
// - TypeDescriptor owns its struct name (malloc'd, may be null); copies copy it, null stays null.
// - Nothing here reads or writes files.
#pragma once

#include <cstdint>

namespace ShaderTool {

// Translation targets; the index of a target is its bit number.
enum Target : uint32_t {
    ESSL20 = 1,
    ESSL30 = 2,
    GLSL21 = 4,
    GLSL31 = 8,
    HLSL9 = 16,
    HLSL11 = 32,
    HLSL12 = 64,
    PSSL = 128,
    SPIRV = 256,
};
using TargetMask = uint32_t;
constexpr TargetMask TARGET_GROUP_ESSL = 3;
constexpr TargetMask TARGET_GROUP_GLSL = 12;
constexpr TargetMask TARGET_GROUP_HLSL = 112;
constexpr TargetMask TARGET_ALL = 511;
constexpr int TARGET_COUNT = 9;

// HLSL compile levels; a set of them is a mask, 0 meaning none.
enum Level : uint32_t {
    HLSL11_DEFAULT = 1,
    HLSL11_LOW = 2,
    HLSL11_XBOX = 4,
    HLSL12_DEFAULT = 8,
    HLSL12_XBOX_ONE = 16,
    HLSL12_XBOX_SX = 32,
};

enum ShaderKind : int32_t {
    SHADER_KIND_VERTEX = 0,
    SHADER_KIND_PIXEL = 1,
    SHADER_KIND_RCHIT = 2,
    SHADER_KIND_RGEN = 3,
    SHADER_KIND_RMISS = 4,
    SHADER_KIND_INVALID = 6,  // a missing or unknown type, and a translator without a kind yet
};
constexpr int SHADER_KIND_COUNT = 5;

inline bool IsRayTracingKind(int kind) { return kind >= SHADER_KIND_RCHIT && kind <= SHADER_KIND_RMISS; }

// Also the literal classes of the tokenizer.
enum BaseType : int32_t {
    BASE_TYPE_BOOL = 0,
    BASE_TYPE_FLOAT = 1,
    BASE_TYPE_IMAGE2D = 2,
    BASE_TYPE_INT = 3,
    BASE_TYPE_STRUCT = 4,
    BASE_TYPE_TEXTURE = 5,
    BASE_TYPE_UINT = 6,
    BASE_TYPE_VOID = 7,
    BASE_TYPE_INVALID = 8,
};

inline bool IsNumericBase(int base) {
    return base == BASE_TYPE_BOOL || base == BASE_TYPE_FLOAT || base == BASE_TYPE_INT || base == BASE_TYPE_UINT;
}

enum TextureKind : int32_t {
    TEXTURE_KIND_2D = 0,
    TEXTURE_KIND_3D = 1,
    TEXTURE_KIND_CUBE = 2,
    TEXTURE_KIND_NONE = 3,
};

// Qualifier bits of TypeDescriptor::qualifiers.
constexpr int32_t QUALIFIER_CONST = 1;

struct TypeDescriptor {
    char* name = nullptr;  // struct name; owned
    int32_t arraySize = 0;  // 0 none, -1 unspecified, n elements (a count of 1 is stored as 0)
    int32_t baseType = BASE_TYPE_INVALID;
    int32_t vectorSize = 0;
    int32_t imageKind = 1;  // 0 a two-dimensional image, 1 no image
    int32_t matrixSize = 0;
    int32_t qualifiers = 0;
    int32_t textureKind = TEXTURE_KIND_NONE;
    uint8_t isBufferElement = 0;
    uint8_t isConstantExpression = 0;
    uint8_t isIndexTriple = 0;

    TypeDescriptor() = default;
    // Numeric (and void) types.
    TypeDescriptor(BaseType base, int32_t vectorSize, int32_t qualifiers, int32_t arraySize, bool isBufferElement);
    // Square float matrices.
    TypeDescriptor(int32_t matrixSize, int32_t qualifiers, int32_t arraySize, bool isBufferElement);
    // Textures (always const).
    TypeDescriptor(TextureKind kind, int32_t arraySize);
    // Structs; the name is copied.
    TypeDescriptor(const char* structName, int32_t qualifiers, int32_t arraySize);
    TypeDescriptor(const TypeDescriptor& other);
    TypeDescriptor& operator=(const TypeDescriptor& other);
    ~TypeDescriptor();

    void SetName(const char* text);
    bool IsValid() const;
};

// Text forms of the numbering.
const char* GetTargetName(uint32_t target);      // null for anything but one target bit
uint32_t ParseTargetName(const char* name);      // target or group mask; 0 when unknown
const char* GetLevelName(uint32_t level);        // the empty text for anything but one level bit
const char* GetShaderKindName(int32_t kind);     // null for anything but 0 to 4
int32_t GetTargetIndex(uint32_t target);         // bit number of one target bit, else -1

// The decimal reading of Shader XML and marker numbers: leading blanks and a sign, digits up
// to the first other character, no digits giving 0; values beyond int32 are clamped.
int32_t ParseDecimal(const char* text);

}  // namespace ShaderTool
