/*
 * Turns the numbers of targets, levels and shader kinds into text, reads target names and decimal
 * numbers, and keeps and judges type records. The name tables are indexed by bit number or kind,
 * so their order has to follow the enums. A type record is filled by constructors that check
 * nothing; IsValid() decides afterwards whether the fields fit together. Its name is a separate
 * allocation, replaced through SetName() by the struct constructor and by both copy operations.
 */
#include "shadertool/descriptions/shader_types.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/util/strings.h"

namespace ShaderTool {

TypeDescriptor::TypeDescriptor(BaseType base, int32_t vectorSize, int32_t qualifiers, int32_t arraySize,
                               bool isBufferElement)
    : arraySize(arraySize), baseType(base), vectorSize(vectorSize), qualifiers(qualifiers),
      isBufferElement(isBufferElement ? 1 : 0) {}

TypeDescriptor::TypeDescriptor(int32_t matrixSize, int32_t qualifiers, int32_t arraySize, bool isBufferElement)
    : arraySize(arraySize), baseType(BASE_TYPE_FLOAT), vectorSize(0), matrixSize(matrixSize), qualifiers(qualifiers),
      isBufferElement(isBufferElement ? 1 : 0) {}

TypeDescriptor::TypeDescriptor(TextureKind kind, int32_t arraySize)
    : arraySize(arraySize), baseType(BASE_TYPE_TEXTURE), qualifiers(QUALIFIER_CONST), textureKind(kind) {}

TypeDescriptor::TypeDescriptor(const char* structName, int32_t qualifiers, int32_t arraySize)
    : arraySize(arraySize), baseType(BASE_TYPE_STRUCT), qualifiers(qualifiers) {
    SetName(structName);
}

// The member initializers have already made name null, so the free() inside the assignment has
// nothing stale to release.
TypeDescriptor::TypeDescriptor(const TypeDescriptor& other) { *this = other; }

TypeDescriptor& TypeDescriptor::operator=(const TypeDescriptor& other) {
    if (this == &other) return *this;
    SetName(other.name);
    arraySize = other.arraySize;
    baseType = other.baseType;
    vectorSize = other.vectorSize;
    imageKind = other.imageKind;
    matrixSize = other.matrixSize;
    qualifiers = other.qualifiers;
    textureKind = other.textureKind;
    isBufferElement = other.isBufferElement;
    isConstantExpression = other.isConstantExpression;
    isIndexTriple = other.isIndexTriple;
    return *this;
}

TypeDescriptor::~TypeDescriptor() { std::free(name); }

// The copy is taken before the old name is freed, so text may be this record's own name.
void TypeDescriptor::SetName(const char* text) {
    char* copy = text ? BXI_DuplicateString(text) : nullptr;
    std::free(name);
    name = copy;
}

// Each test rejects one contradictory mix and whatever is left passes, so a struct without a name
// counts as valid. A texture with vectorSize 4 fails, void passes with vectorSize 0 or 1, and an
// arraySize of -1 is treated like any other non-zero count.
bool TypeDescriptor::IsValid() const {
    if (baseType == BASE_TYPE_INVALID) return false;
    if (arraySize != 0 && !(IsNumericBase(baseType) || baseType == BASE_TYPE_IMAGE2D || baseType == BASE_TYPE_STRUCT ||
                            baseType == BASE_TYPE_TEXTURE))
        return false;
    if (vectorSize > 0 && !(IsNumericBase(baseType) || baseType == BASE_TYPE_VOID)) return false;
    if (baseType == BASE_TYPE_VOID && vectorSize > 1) return false;
    if (matrixSize > 0 && baseType != BASE_TYPE_FLOAT) return false;
    if (isBufferElement && !IsNumericBase(baseType)) return false;
    if (baseType == BASE_TYPE_IMAGE2D && imageKind == 1) return false;
    if (baseType == BASE_TYPE_TEXTURE && textureKind == TEXTURE_KIND_NONE) return false;
    if (name && name[0] && baseType != BASE_TYPE_STRUCT) return false;
    return true;
}

namespace {

const char* const kTargetNames[TARGET_COUNT] = {"ESSL20", "ESSL30", "GLSL21", "GLSL31", "HLSL9",
                                                "HLSL11", "HLSL12", "PSSL",   "SPIRV"};

struct NamedMask {
    const char* name;
    uint32_t mask;
};
// A group's mask is the sum of its members' bits, for example HLSL = 16 + 32 + 64 = 112, so a new
// target also has to be added to its group and to ALL.
const NamedMask kTargetMasks[] = {{"ESSL", 3},    {"ESSL20", 1},   {"ESSL30", 2},  {"GLSL", 12},  {"GLSL21", 4},
                                  {"GLSL31", 8},  {"HLSL", 112},   {"HLSL9", 16},  {"HLSL11", 32}, {"HLSL12", 64},
                                  {"PSSL", 128},  {"SPIRV", 256},  {"ALL", 511}};

const char* const kLevelNames[] = {"HLSL11_DEFAULT", "HLSL11_LOW",      "HLSL11_XBOX",
                                   "HLSL12_DEFAULT", "HLSL12_XBOX_ONE", "HLSL12_XBOX_SX"};

// The driver also uses these words as the file extensions of its debug output.
const char* const kKindNames[SHADER_KIND_COUNT] = {"vertex", "pixel", "rchit", "rgen", "rmiss"};

}  // namespace

// Compares with whole single-bit values: 32 gives 5, while 0 and a mixed mask such as 48 give -1.
int32_t GetTargetIndex(uint32_t target) {
    for (int i = 0; i < TARGET_COUNT; ++i)
        if (target == (1u << i)) return i;
    return -1;
}

const char* GetTargetName(uint32_t target) {
    int index = GetTargetIndex(target);
    return index < 0 ? nullptr : kTargetNames[index];
}

uint32_t ParseTargetName(const char* name) {
    if (!name) return 0;
    for (const NamedMask& entry : kTargetMasks)
        if (std::strcmp(entry.name, name) == 0) return entry.mask;
    return 0;
}

const char* GetLevelName(uint32_t level) {
    for (int i = 0; i < 6; ++i)
        if (level == (1u << i)) return kLevelNames[i];
    return "";
}

const char* GetShaderKindName(int32_t kind) {
    return kind >= 0 && kind < SHADER_KIND_COUNT ? kKindNames[kind] : nullptr;
}

int32_t ParseDecimal(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Holding the value at 2147483648 keeps the next multiplication inside int64 however many
        // digits follow, and leaves room for the negative limit: "-2147483648" comes out exact,
        // while "2147483648" ends as 2147483647.
        if (value > static_cast<int64_t>(INT_MAX) + 1) value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace ShaderTool
