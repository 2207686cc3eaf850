// Shader constants: what a set is built from, and the transform refresh.
//
// The records themselves (ShaderConstantSet, ShaderConstant) are in shader_record.h, where the
// renderers read them.
#pragma once

#include <cstdint>

#include "graphics/core/shader_record.h"

// One constant of a description, as a set is built from it.
struct ShaderConstantSource {
    const char* name;        // null: the empty text
    int32_t semantic;        // 1 none, 2 world, 3 world-view, 4 world-view-projection, 5 view, 6 view-projection
    int32_t size;            // bytes
    int32_t base_type;       // 1 float, 3 int
    int32_t vector_size;
    int32_t matrix_size;
    int32_t array_size;      // 0 or 1: one element
};

// The matrices the transform semantics read, each 16 floats, row-major. projection already
// holds the renderer's vertical flip when it asks for one.
struct ShaderTransformMatrices {
    const float* world;
    const float* view;
    const float* view_world;  // view x world
    const float* projection;
};

// The matrices of the transform semantics from the graphics state (storage holds the world,
// view, projection and view x world copies).
void BXI_GetShaderTransformMatrices(ShaderTransformMatrices* matrices, float storage[4][16]);
// Refreshes every transform constant of the set from the matrices; a constant whose bytes
// change loses its in-step flag and sets *in_step to false.
void BXI_UpdateShaderTransformConstants(ShaderConstantSet* set, const ShaderTransformMatrices& matrices,
                                        bool* in_step);
