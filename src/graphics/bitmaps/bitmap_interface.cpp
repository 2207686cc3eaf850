// The bitmap slots of the graphics sub-table.
#include "graphics/bitmaps/bitmap_manager.h"

// Publishes the bitmap functions to callers that reach them through the graphics table, by storing
// each function's address in the slot of the same name. It writes only these slots and leaves the
// rest of the table as it was, so the table must be filled before a caller uses a bitmap slot. A
// null table is ignored, and filling the same table again changes nothing.
void BXI_FillBitmapInterface(BX_GraphicsInterface* table) {
    if (!table) return;
    table->BX_Graphics_CreateBitmap = BX_Graphics_CreateBitmap;
    table->BX_Graphics_CopyBitmapRenderTargetDataToPixels = BX_Graphics_CopyBitmapRenderTargetDataToPixels;
    table->BX_Graphics_GetBitmap = BX_Graphics_GetBitmap;
    table->BX_Graphics_GetBitmapByIndex = BX_Graphics_GetBitmapByIndex;
    table->BX_Graphics_GetBitmapWithCacheMode = BX_Graphics_GetBitmapWithCacheMode;
    table->BX_Graphics_GetNumBitmaps = BX_Graphics_GetNumBitmaps;
    table->BX_Graphics_GetBitmapFilter = BX_Graphics_GetBitmapFilter;
    table->BX_Graphics_IncreaseBitmapReferenceCount = BX_Graphics_IncreaseBitmapReferenceCount;
    table->BX_Graphics_LoadBitmap = BX_Graphics_LoadBitmap;
    table->BX_Graphics_RefreshBitmap = BX_Graphics_RefreshBitmap;
    table->BX_Graphics_ReleaseBitmap = BX_Graphics_ReleaseBitmap;
    table->BX_Graphics_RemoveBitmapHandle = BX_Graphics_RemoveBitmapHandle;
    table->BX_Graphics_ResizeBitmap = BX_Graphics_ResizeBitmap;
    table->BX_Graphics_SaveBitmap = BX_Graphics_SaveBitmap;
    table->BX_Graphics_SetBitmapCacheMode = BX_Graphics_SetBitmapCacheMode;
    table->BX_Graphics_SetBitmapFrame = BX_Graphics_SetBitmapFrame;
    table->BX_Graphics_SetBitmapFilter = BX_Graphics_SetBitmapFilter;
}
