// Bitmaps around a renderer restart: shutdown frees every bitmap's GPU data; initialisation
// gives it back to every bitmap that is still counted.
//
// Rules:
// - Main thread, between frames. Busy flags are taken one bitmap at a time.
// - A render target comes back empty, so the program is told at once (event 15) and can draw
//   its contents again; other bitmaps reload through their own cache mode.
#include <cstring>

#include "base/report.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "graphics/bitmaps/bitmap_manager.h"

void BXI_RecreateBitmaps() {
    const bool counting = BXI_GetEngineState().reference_counting;
    for (int i = 0; i < BXI_GetBitmapUsedCount(); ++i) {
        BitmapRecord* bitmap = BXI_GetBitmapRecord(i);
        if (!bitmap || !bitmap->name || bitmap->name[0] == '!') continue;
        if (counting && bitmap->reference_count <= 0) continue;
        if (BXI_IsBitmapUploadQueued(bitmap)) {
            BXI_Print(BX_LOG_INFO, "Bitmap '%s' already queued for upload.", bitmap->name);
            continue;
        }
        if (bitmap->flags & BITMAP_FLAG_RENDER_TARGET) {
            BXI_CallRendererToCreateBitmap(bitmap);
            BX_Event event;
            BXI_InitEvent(&event, BX_EVENT_BITMAP_RECREATED);
            event.payload.bitmap_recreated.bitmap = bitmap;
            BXI_DispatchEvent(&event);
        } else {
            // An invalid stored mode makes every step of the bitmap's own mode apply again.
            const int mode = static_cast<uint8_t>(bitmap->cache_mode);
            bitmap->cache_mode = static_cast<int8_t>(0xFF);
            BX_Graphics_SetBitmapCacheMode(bitmap, mode);
        }
        BX_Graphics_SetBitmapFrame(bitmap, 0);
    }
}

void BXI_FreeAllBitmapGPUData() {
    for (int i = 0; i < BXI_GetBitmapUsedCount(); ++i) {
        BitmapRecord* bitmap = BXI_GetBitmapRecord(i);
        if (!bitmap || !bitmap->name) continue;
        BXI_LockBitmap(bitmap);
        BXI_FreeBitmapGPUData(bitmap);
        BXI_UnlockBitmap(bitmap);
    }
}
