// Shader constant sets: building them from a description, setting values, and refreshing the
// transform constants from the graphics state before a batch is drawn.
//
// Rules:
// - A set owns one zero-filled value block; each constant's value points into it, in
//   description order. Entries and block are malloc'd and freed by Clear.
// - Every change of a stored value clears that constant's in-step flag, so the renderer
//   uploads only what changed. Writing through a Get pointer bypasses the flag by design.
// - Transform constants are refreshed only when the constant holds a whole 4 x 4 matrix
//   (64 bytes or more): a smaller constant with a transform semantic is left alone.
#include "graphics/shaders/shader_constants.h"

#include <cstdlib>
#include <cstring>

#include "base/util/maths.h"
#include "base/util/strings.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_implementation.h"
#include "graphics/core/renderer_setup.h"

namespace {

constexpr int kMatrixBytes = 16 * sizeof(float);

int32_t UploadKindOf(const ShaderConstantSource& source) {
    if (source.matrix_size == 4) return 2;
    if (source.vector_size == 4 && source.base_type == 1) return 1;
    if (source.vector_size == 4 && source.base_type == 3) return 3;
    return 0;
}

}  // namespace

bool ShaderConstantSet::Build(const ShaderConstantSource* sources, int count) {
    ShaderConstantSet* set = this;
    set->Clear();
    if (!sources || count <= 0) return true;

    int64_t block_size = 0;
    for (int i = 0; i < count; ++i) {
        if (sources[i].size < 0 || sources[i].size > 0x7FFF) return false;
        block_size += sources[i].size;
    }
    auto* entries = static_cast<ShaderConstant*>(calloc(static_cast<size_t>(count), sizeof(ShaderConstant)));
    auto* block = static_cast<uint8_t*>(calloc(block_size > 0 ? static_cast<size_t>(block_size) : 1, 1));
    if (!entries || !block) {
        free(entries);
        free(block);
        return false;
    }
    set->entries = entries;
    set->values = block;
    set->values_size = static_cast<int32_t>(block_size);
    set->count = count;

    int32_t offset = 0;
    for (int i = 0; i < count; ++i) {
        const ShaderConstantSource& source = sources[i];
        ShaderConstant& entry = entries[i];
        entry.name = BXI_DuplicateString(source.name ? source.name : "");
        entry.value = block + offset;
        entry.count = static_cast<int16_t>(source.array_size < 2 ? 1 : source.array_size);
        entry.renderer_location = -1;
        entry.transform_semantic = source.semantic;
        entry.size = static_cast<int16_t>(source.size);
        entry.upload_kind = UploadKindOf(source);
        entry.in_step = 1;
        offset += source.size;
    }
    return true;
}

void ShaderConstantSet::Clear() {
    for (int i = 0; entries && i < count; ++i) free(entries[i].name);
    free(entries);
    free(values);
    entries = nullptr;
    values = nullptr;
    values_size = 0;
    count = 0;
}

bool ShaderConstantSet::SetValue(int index, const void* value) {
    if (index < 0 || index >= count || !value) return false;
    ShaderConstant& entry = entries[index];
    if (memcmp(entry.value, value, static_cast<size_t>(entry.size)) == 0) return false;
    memcpy(entry.value, value, static_cast<size_t>(entry.size));
    entry.in_step = 0;
    return true;
}

void* ShaderConstantSet::GetValue(int index) const {
    if (index < 0 || index >= count) return nullptr;
    return entries[index].value;
}

int ShaderConstantSet::FindIndex(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < count; ++i) {
        if (strcmp(entries[i].name, name) == 0) return i;
    }
    return -1;
}

void BXI_UpdateShaderTransformConstants(ShaderConstantSet* set, const ShaderTransformMatrices& matrices,
                                        bool* in_step) {
    if (!set) return;
    for (int i = 0; i < set->count; ++i) {
        ShaderConstant& entry = set->entries[i];
        const float* source = nullptr;
        float product[16];
        switch (entry.transform_semantic) {
            case 2: source = matrices.world; break;
            case 5: source = matrices.view; break;
            case 3: source = matrices.view_world; break;
            case 4:
                BXI_MultiplyMatrices(product, matrices.projection, matrices.view_world);
                source = product;
                break;
            case 6:
                BXI_MultiplyMatrices(product, matrices.projection, matrices.view);
                source = product;
                break;
            default: continue;
        }
        if (entry.size < kMatrixBytes) continue;
        if (memcmp(entry.value, source, kMatrixBytes) == 0) continue;
        memcpy(entry.value, source, kMatrixBytes);
        entry.in_step = 0;
        if (in_step) *in_step = false;
    }
}

void BXI_GetShaderTransformMatrices(ShaderTransformMatrices* matrices, float storage[4][16]) {
    BXI_GetWorldTransformTop(storage[0]);
    BXI_GetViewTransformTop(storage[1]);
    BX_Graphics_PeekProjectionTransform(storage[2]);  // the default projection when empty
    RendererImplementation* renderer = BXI_GetRenderer();
    if (renderer && renderer->NeedsVerticalProjectionFlip()) {
        storage[2][5] = -storage[2][5];
        storage[2][7] = -storage[2][7];
    }
    BXI_UpdateWorldViewCache();
    memcpy(storage[3], BXI_GetGraphicsState().world_view, sizeof(storage[3]));
    matrices->world = storage[0];
    matrices->view = storage[1];
    matrices->projection = storage[2];
    matrices->view_world = storage[3];
}
