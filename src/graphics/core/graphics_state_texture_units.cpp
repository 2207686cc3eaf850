// The graphics state: the requested texture-unit settings (filters, address modes) and texture
// binding, which the batch renderer applies through its hooks.
#include "graphics/core/graphics_state.h"

#include <cstdint>
#include <cstring>

#include "graphics/core/graphics_state_internal.h"
#include "graphics/core/shader_record.h"

// Only records the request for the batch renderer; a unit outside 0 to BX_TEXTURE_UNITS - 1 is
// ignored.
void BX_CALL BX_Graphics_SetTextureAddressMode(int unit, int u, int v, int w) {
    if (unit < 0 || unit >= BX_TEXTURE_UNITS) return;
    int32_t* a = BXI_GetGraphicsState().texture_address[unit];
    // The comparison must come before the writes below, so repeating the current modes does not
    // mark the batch state as changed.
    if (a[0] != u || a[1] != v || a[2] != w) BXI_GetGraphicsState().batch_state_changed = true;
    a[0] = u;
    a[1] = v;
    a[2] = w;
}

void BX_CALL BX_Graphics_SetTextureFilter(int unit, int magnification, int minification, int mip) {
    if (unit < 0 || unit >= BX_TEXTURE_UNITS) return;
    // Anisotropic is folded into linear for the mip filter before the comparison, so asking for it
    // when linear is already stored counts as no change.
    if (mip == BX_TEXTURE_FILTER_ANISOTROPIC) mip = BX_TEXTURE_FILTER_LINEAR;
    int32_t* f = BXI_GetGraphicsState().texture_filter[unit];
    if (f[0] != magnification || f[1] != minification || f[2] != mip) BXI_GetGraphicsState().batch_state_changed = true;
    f[0] = magnification;
    f[1] = minification;
    f[2] = mip;
}

void BX_CALL BX_Graphics_SetTexture(int unit, BitmapRecord* bitmap) {
    if (unit < 0 || unit >= BX_TEXTURE_UNITS) return;
    // Geometry batched so far belongs to the old texture, so it is flushed before the hook changes
    // the binding.
    BXI_FlushBatch();
    BXI_GetBatchHooks().set_texture(unit, bitmap);
}

int BX_CALL BX_Graphics_GetTextureIndex(ShaderRecord* shader, const char* name) {
    if (!shader || !name) return -1;
    int count = shader->texture_input_count;
    // Bounds the scan to the texture_inputs limit even when the shader reports more inputs.
    if (count > BX_MAX_SHADER_TEXTURE_INPUTS) count = BX_MAX_SHADER_TEXTURE_INPUTS;
    for (int i = 0; i < count; ++i) {
        const char* input = shader->texture_inputs[i].name;
        if (input && strcmp(input, name) == 0) return i;
    }
    return -1;
}
