/*
 * Builds the tables of function pointers through which callers reach the graphics and draw
 * functions. Registration hands a filler to the API-table code, and each run of that filler
 * rewrites two statically stored sub-tables and links them into the main table. The graphics table
 * is cleared first, then filled from direct assignments and from the bitmap, font and text
 * helpers, which write into the same struct. Most slots get a fixed function, but the two colour
 * setters depend on the renderer bound at that moment, so a fill is a snapshot that has to be
 * repeated once the renderer changes.
 */
#include "graphics/graphics_interface.h"

#include <cstring>

#include "core/api/interface_tables.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/text/text_draw.h"
#include "graphics/fonts/text_layout.h"
#include "graphics/core/vertex_buffers.h"

// Rewrites the caller's table in place and keeps no pointer to it; a null table is ignored. Since
// the whole struct is written again on each call, code that goes through the table sees the new
// choice of functions, while a function pointer copied out of a slot earlier keeps its old target.
void BXI_FillGraphicsInterface(BX_GraphicsInterface* t) {
    if (!t) return;
    // The clearing has to come before every assignment and before the helpers further down, since
    // it would erase whatever they had stored. It also removes what an earlier fill left behind,
    // so no slot carries over a stale function.
    memset(t, 0, sizeof *t);
    // Slots are assigned by member name, so the order of these lines has no effect on the table's
    // layout; that is fixed by the struct's declaration. No casts are used, which lets the
    // compiler reject a function whose signature differs from its slot.
    t->BX_Graphics_CallRendererHookC = BX_Graphics_CallRendererHookC;
    t->BX_Graphics_CallRendererHookD = BX_Graphics_CallRendererHookD;
    t->BX_Graphics_CallRendererHookE = BX_Graphics_CallRendererHookE;
    t->BX_Graphics_CallRendererHookF = BX_Graphics_CallRendererHookF;
    t->BX_Graphics_CallRendererHookG = BX_Graphics_CallRendererHookG;
    t->BX_Graphics_CallRendererHookH = BX_Graphics_CallRendererHookH;
    t->BX_Graphics_CreateIndexBuffer = BX_Graphics_CreateIndexBuffer;
    t->BX_Graphics_CreateVertexBuffer = BX_Graphics_CreateVertexBuffer;
    t->BX_Graphics_DisableScissorRectangle = BX_Graphics_DisableScissorRectangle;
    t->BX_Graphics_DrawVertexBuffer = BX_Graphics_DrawVertexBuffer;
    t->BX_Graphics_DrawVertexBufferInstanced = BX_Graphics_DrawVertexBufferInstanced;
    t->BX_Graphics_DrawVertexBufferRange = BX_Graphics_DrawVertexBufferRange;
    t->BX_Graphics_CallRendererHookI = BX_Graphics_CallRendererHookI;
    t->BX_Graphics_CallRendererHookJ = BX_Graphics_CallRendererHookJ;
    t->BX_Graphics_CallRendererHookK = BX_Graphics_CallRendererHookK;
    t->BX_Graphics_FreeIndexBuffer = BX_Graphics_FreeIndexBuffer;
    t->BX_Graphics_FreeVertexBuffer = BX_Graphics_FreeVertexBuffer;
    t->BX_Graphics_GetAlpha = BX_Graphics_GetAlpha;
    t->BX_Graphics_GetBlendMode = BX_Graphics_GetBlendMode;
    t->BX_Graphics_GetColor = BX_Graphics_GetColor;
    t->BX_Graphics_GetDepth = BX_Graphics_GetDepth;
    t->BX_Graphics_GetFeatureFlags = BX_Graphics_GetFeatureFlags;
    t->BX_Graphics_GetMaximumTextureSize = BX_Graphics_GetMaximumTextureSize;
    t->BX_Graphics_GetRenderStateb = BX_Graphics_GetRenderStateb;
    t->BX_Graphics_GetRenderStatef = BX_Graphics_GetRenderStatef;
    t->BX_Graphics_GetRenderStatei = BX_Graphics_GetRenderStatei;
    t->BX_Graphics_GetTextureIndex = BX_Graphics_GetTextureIndex;
    t->BX_Graphics_GetRenderTargetSize = BX_Graphics_GetRenderTargetSize;
    t->BX_Graphics_GetViewPosition = BX_Graphics_GetViewPosition;
    t->BX_Graphics_CallRendererHookA = BX_Graphics_CallRendererHookA;
    t->BX_Graphics_IsTextureFormatSupported = BX_Graphics_IsTextureFormatSupported;
    t->BX_Graphics_LockIndexBuffer = BX_Graphics_LockIndexBuffer;
    t->BX_Graphics_LockVertexBuffer = BX_Graphics_LockVertexBuffer;
    t->BX_Graphics_PeekProjectionTransform = BX_Graphics_PeekProjectionTransform;
    t->BX_Graphics_PeekRenderTarget = BX_Graphics_PeekRenderTarget;
    t->BX_Graphics_PeekViewTransform = BX_Graphics_PeekViewTransform;
    t->BX_Graphics_PeekWorldTransform = BX_Graphics_PeekWorldTransform;
    t->BX_Graphics_PopProjectionTransform = BX_Graphics_PopProjectionTransform;
    t->BX_Graphics_PopRenderTarget = BX_Graphics_PopRenderTarget;
    t->BX_Graphics_PopScissorRectangle = BX_Graphics_PopScissorRectangle;
    t->BX_Graphics_PopViewTransform = BX_Graphics_PopViewTransform;
    t->BX_Graphics_PopWorldTransform = BX_Graphics_PopWorldTransform;
    t->BX_Graphics_PushProjectionTransform = BX_Graphics_PushProjectionTransform;
    t->BX_Graphics_PushRenderTarget = BX_Graphics_PushRenderTarget;
    t->BX_Graphics_PushRenderTargets = BX_Graphics_PushRenderTargets;
    t->BX_Graphics_PushRenderTargetWithDepth = BX_Graphics_PushRenderTargetWithDepth;
    t->BX_Graphics_PushScissorRectangle = BX_Graphics_PushScissorRectangle;
    t->BX_Graphics_PushViewTransform = BX_Graphics_PushViewTransform;
    t->BX_Graphics_PushWorldTransform = BX_Graphics_PushWorldTransform;
    t->BX_Graphics_CallRendererHookL = BX_Graphics_CallRendererHookL;
    t->BX_Graphics_SetAlpha = BX_Graphics_SetAlpha;
    t->BX_Graphics_SetBlendMode = BX_Graphics_SetBlendMode;
    // The renderer is asked once per fill, so a colour call through the table needs no test of its
    // own. The null check comes first because the order can only be read from an existing
    // renderer. With no renderer the else branch runs; after one answering 0 is bound, a second
    // fill moves both slots to the RGBA functions, while an answer of 1 would leave them as they
    // were.
    RendererImplementation* renderer = BXI_GetRenderer();
    if (renderer && renderer->GetVertexColorOrder() == 0) {
        // Both colour slots switch together, so setting a colour with or without alpha uses the
        // same channel order. The choice exists only in the table: code that calls
        // BX_Graphics_SetColor directly by name gets that function whatever the renderer answers.
        t->BX_Graphics_SetColor = BX_Graphics_SetColorRGBA;
        t->BX_Graphics_SetColorWithAlpha = BX_Graphics_SetColorWithAlphaRGBA;
    } else {
        t->BX_Graphics_SetColor = BX_Graphics_SetColor;
        t->BX_Graphics_SetColorWithAlpha = BX_Graphics_SetColorWithAlpha;
    }
    t->BX_Graphics_SetDepth = BX_Graphics_SetDepth;
    t->BX_Graphics_SetProjectionParameters = BX_Graphics_SetProjectionParameters;
    t->BX_Graphics_CallRendererHookB = BX_Graphics_CallRendererHookB;
    t->BX_Graphics_SetVsync = BX_Graphics_SetVsync;
    t->BX_Graphics_CallRendererHookM = BX_Graphics_CallRendererHookM;
    t->BX_Graphics_SetRenderStateb = BX_Graphics_SetRenderStateb;
    t->BX_Graphics_SetRenderStatef = BX_Graphics_SetRenderStatef;
    t->BX_Graphics_SetRenderStatei = BX_Graphics_SetRenderStatei;
    t->BX_Graphics_SetRenderTargetRectangle = BX_Graphics_SetRenderTargetRectangle;
    t->BX_Graphics_SetScissorRectangle = BX_Graphics_SetScissorRectangle;
    t->BX_Graphics_SetTextureAddressMode = BX_Graphics_SetTextureAddressMode;
    t->BX_Graphics_SetTextureFilter = BX_Graphics_SetTextureFilter;
    t->BX_Graphics_SetTexture = BX_Graphics_SetTexture;
    t->BX_Graphics_CallRendererHookN = BX_Graphics_CallRendererHookN;
    t->BX_Graphics_UnlockIndexBuffer = BX_Graphics_UnlockIndexBuffer;
    t->BX_Graphics_UnlockVertexBuffer = BX_Graphics_UnlockVertexBuffer;

    // Drawing and shaders (the batch renderer's module).
    t->BX_Graphics_ClearDepth = BX_Graphics_ClearDepth;
    t->BX_Graphics_ClearScreen = BX_Graphics_ClearScreen;
    t->BX_Graphics_ClearScreenWithAlpha = BX_Graphics_ClearScreenWithAlpha;
    t->BX_Graphics_DrawBitmap = BX_Graphics_DrawBitmap;
    t->BX_Graphics_DrawBitmapQuad = BX_Graphics_DrawBitmapQuad;
    t->BX_Graphics_DrawBitmapLine = BX_Graphics_DrawBitmapLine;
    t->BX_Graphics_DrawBitmapRotated = BX_Graphics_DrawBitmapRotated;
    t->BX_Graphics_DrawLine = BX_Graphics_DrawLine;
    t->BX_Graphics_DrawLineVertices = BX_Graphics_DrawLineVertices;
    t->BX_Graphics_DrawRectangle = BX_Graphics_DrawRectangle;
    t->BX_Graphics_DrawSubBitmap = BX_Graphics_DrawSubBitmap;
    t->BX_Graphics_DrawTriangles = BX_Graphics_DrawTriangles;
    t->BX_Graphics_GetShader = BX_Graphics_GetShader;
    t->BX_Graphics_GetShaderConstant = BX_Graphics_GetShaderConstant;
    t->BX_Graphics_GetShaderConstantIndex = BX_Graphics_GetShaderConstantIndex;
    t->BX_Graphics_GetShaderPixelConstant = BX_Graphics_GetShaderPixelConstant;
    t->BX_Graphics_GetShaderPixelConstantIndex = BX_Graphics_GetShaderPixelConstantIndex;
    t->BX_Graphics_GetShaderTags = BX_Graphics_GetShaderTags;
    t->BX_Graphics_GetShaderUserValue = BX_Graphics_GetShaderUserValue;
    t->BX_Graphics_GetShaderVertexConstant = BX_Graphics_GetShaderVertexConstant;
    t->BX_Graphics_GetShaderVertexConstantIndex = BX_Graphics_GetShaderVertexConstantIndex;
    t->BX_Graphics_IsShaderValid = BX_Graphics_IsShaderValid;
    t->BX_Graphics_ReloadShader = BX_Graphics_ReloadShader;
    t->BX_Graphics_SetShader = BX_Graphics_SetShader;
    t->BX_Graphics_SetShaderConstant = BX_Graphics_SetShaderConstant;
    t->BX_Graphics_SetShaderPixelConstant = BX_Graphics_SetShaderPixelConstant;
    t->BX_Graphics_SetShaderVertexConstant = BX_Graphics_SetShaderVertexConstant;
    t->BX_Graphics_ShaderHasTag = BX_Graphics_ShaderHasTag;
    // The helpers receive the table already cleared and partly filled, and add their slots to it.
    // If a slot is assigned twice, the later write wins, so their position after the assignments
    // above matters for any slot they share.
    BXI_FillBitmapInterface(t);
    BXI_FillFontInterface(t);
    BXI_FillTextInterface(t);
    // These two text slots are set after the text helper has run, so the functions named here are
    // the ones that remain.
    t->BX_Graphics_DrawText = BX_Graphics_DrawText;
    t->BX_Graphics_SetTextShader = BX_Graphics_SetTextShader;
}

namespace {

// Static storage keeps both sub-tables at one address for the life of the process, so the pointers
// placed in the main table stay valid and a refill is visible through them. Before the first fill
// all their slots are null.
BX_GraphicsInterface g_graphics;
BX_DrawInterface g_draw;

// Each sub-table is filled before its pointer is stored, so the first run never links an empty
// one. Later runs store the same addresses again and change only the contents. The main table must
// not be null, as it is written without a check.
void FillGraphicsAndDraw(BX_Interface* table) {
    BXI_FillGraphicsInterface(&g_graphics);
    table->graphics = &g_graphics;
    BXI_FillDrawInterface(&g_draw);
    table->draw = &g_draw;
}

}  // namespace

// The filler has internal linkage, so other files cannot name it and reach it only through the
// pointer passed here.
void BXI_RegisterGraphicsInterfaces() { BXI_RegisterInterfaceFiller(FillGraphicsAndDraw); }
