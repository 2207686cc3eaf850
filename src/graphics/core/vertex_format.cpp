/*
 * Answers how a vertex is laid out: the whole stride by format and, for a single attribute, its
 * size, component count and component kind, each through a switch over constants with no shared
 * state. The three attribute functions must agree, since size is component count times component
 * size: bone weights are 4 floats of 4 bytes, 16 in all, while bone indices are 4 single bytes. A
 * new attribute therefore needs a case in all three.
 */
#include "graphics/core/vertex_format.h"

int32_t BXI_GetVertexFormatStride(int32_t format) {
    switch (format) {
        case 1: return 12;
        // The batch vertex's 12 + 4 + 8 = 24 bytes and one more attribute of 12 bytes make 36.
        case 15: return 36;
        case 47: return 48;
        case 111: return 60;
        case 385: return 32;
        case 399: return 56;
        case 495: return 80;
        default: return 24;
    }
}

int32_t BXI_GetVertexAttributeSize(int32_t flag) {
    switch (flag) {
        case BX_VERTEX_FORMAT_POSITION: return 12;
        case BX_VERTEX_FORMAT_COLOR: return 4;
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0: return 8;
        case BX_VERTEX_FORMAT_NORMAL: return 12;
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_1: return 8;
        case BX_VERTEX_FORMAT_TANGENT: return 12;
        case BX_VERTEX_FORMAT_BITANGENT: return 12;
        case BX_VERTEX_FORMAT_BONE_INDICES: return 4;
        case BX_VERTEX_FORMAT_BONE_WEIGHTS: return 16;
        default: return 0;
    }
}

int32_t BXI_GetVertexAttributeComponentCount(int32_t flag) {
    switch (flag) {
        case BX_VERTEX_FORMAT_POSITION:
        case BX_VERTEX_FORMAT_NORMAL:
        case BX_VERTEX_FORMAT_TANGENT:
        case BX_VERTEX_FORMAT_BITANGENT: return 3;
        case BX_VERTEX_FORMAT_COLOR:
        case BX_VERTEX_FORMAT_BONE_INDICES:
        case BX_VERTEX_FORMAT_BONE_WEIGHTS: return 4;
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0:
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_1: return 2;
        default: return 0;
    }
}

int32_t BXI_GetVertexAttributeKind(int32_t flag) {
    switch (flag) {
        case BX_VERTEX_FORMAT_COLOR:
        case BX_VERTEX_FORMAT_BONE_INDICES: return VERTEX_ATTRIBUTE_UNSIGNED_BYTE;
        case BX_VERTEX_FORMAT_POSITION:
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0:
        case BX_VERTEX_FORMAT_NORMAL:
        case BX_VERTEX_FORMAT_TEXTURE_COORDINATE_1:
        case BX_VERTEX_FORMAT_TANGENT:
        case BX_VERTEX_FORMAT_BITANGENT:
        case BX_VERTEX_FORMAT_BONE_WEIGHTS: return VERTEX_ATTRIBUTE_FLOAT;
        default: return 0;
    }
}
