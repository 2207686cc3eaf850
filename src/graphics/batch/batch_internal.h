// What the batch renderer and the drawing calls need of the rest of the graphics layer, in one
// place.
#pragma once

#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_constants.h"
#include "image/bitmap_record.h"

// The renderer the batch renderer and the drawing calls use: the bound one
// (the set-up creates and frees their resources around its ready phase); null when none.
inline RendererImplementation* BXI_GetBatchRenderer() { return BXI_GetRenderer(); }

// A bitmap can be drawn once it is ready and its texture is on the GPU.
inline bool BXI_IsBitmapDrawable(const BitmapRecord* bitmap) {
    return bitmap && bitmap->state == BITMAP_STATE_READY && bitmap->hardware.loaded;
}

// The texture handle the renderer binds for a bitmap; null while its texture is not loaded.
inline void* BXI_GetBitmapTextureHandle(const BitmapRecord* bitmap) {
    return bitmap && bitmap->hardware.loaded ? bitmap->hardware.texture : nullptr;
}



// The batch renderer's white texture: "WHITE_TEXTURE", 16 x 16, every byte 0xFF.
BitmapRecord* BXI_CreateWhiteTexture();
