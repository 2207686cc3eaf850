// Vertex formats: a set of BX_VertexFormatFlag bits, attributes laid out in increasing flag
// order, each directly after the previous one.
//
// Rules:
// - BXI_GetVertexFormatStride is the one stride every part of the engine and every renderer
//   uses for buffer sizes: the listed formats have their attribute sums, every other format
//   (the batch vertex, 7, among them) has 24 bytes. A renderer that lays out an unlisted
//   format by its attribute sum must still allocate and copy by this stride.
// - The attribute functions answer for a single flag and 0 for any other value.
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"

constexpr int BX_BATCH_VERTEX_FORMAT =
    BX_VERTEX_FORMAT_POSITION | BX_VERTEX_FORMAT_COLOR | BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0;

enum VertexAttributeKind { VERTEX_ATTRIBUTE_FLOAT = 1, VERTEX_ATTRIBUTE_UNSIGNED_BYTE = 2 };

int32_t BXI_GetVertexFormatStride(int32_t format);
int32_t BXI_GetVertexAttributeSize(int32_t flag);
int32_t BXI_GetVertexAttributeComponentCount(int32_t flag);
int32_t BXI_GetVertexAttributeKind(int32_t flag);
