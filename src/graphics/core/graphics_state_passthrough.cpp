// The graphics state: the renderer pass-through entries of the graphics sub-table (the renderer
// hooks, vsync, feature flags, limits, texture formats and indices); they reach the device only
// while the renderer is ready.
#include "graphics/core/graphics_state.h"

#include <cstdint>

#include "core/config/features.h"
#include "graphics/core/graphics_state_internal.h"
#include "graphics/core/render_target.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/vertex_buffers.h"

namespace {
// Forwards calls of the graphics sub-table to the renderer object and supplies a fixed answer when
// BXI_GetRenderer gives null: 0 or false for the hooks, the feature flags and the format query,
// 2048 for the texture size. Vertex and index buffer records go through the HandleOf overloads,
// which turn a record into its renderer handle and a null record into a null handle. Only the
// vsync entry keeps something, the swap interval in the graphics state.
HeapVertexBuffer* HandleOf(VertexBufferRecord* record) { return record ? record->renderer_handle : nullptr; }
HeapIndexBuffer* HandleOf(IndexBufferRecord* record) { return record ? record->renderer_handle : nullptr; }
}  // namespace

int BX_CALL BX_Graphics_CallRendererHookC(int32_t a, int32_t b, int32_t c, int32_t d) {
    RendererImplementation* r = BXI_GetRenderer();
    // Without a renderer the caller gets 0, which it cannot tell apart from a renderer that
    // answered 0.
    return r ? r->HookC(a, b, c, d) : 0;
}
void BX_CALL BX_Graphics_CallRendererHookD(void) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookD();
}
void BX_CALL BX_Graphics_CallRendererHookE(int32_t value) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookE(value);
}
void BX_CALL BX_Graphics_CallRendererHookF(int32_t value, VertexBufferRecord* vertices, IndexBufferRecord* indices) {
    // Either record may be null, for example when there are no indices to pass; the renderer then
    // receives a null handle in that place.
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookF(value, HandleOf(vertices), HandleOf(indices));
}
bool BX_CALL BX_Graphics_CallRendererHookG(int32_t value) {
    RendererImplementation* r = BXI_GetRenderer();
    return r ? r->HookG(value) : false;
}
int BX_CALL BX_Graphics_CallRendererHookH(VertexBufferRecord* vertices, IndexBufferRecord* indices, int32_t value) {
    RendererImplementation* r = BXI_GetRenderer();
    return r ? r->HookH(HandleOf(vertices), HandleOf(indices), value) : 0;
}
void BX_CALL BX_Graphics_CallRendererHookI(void) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookI();
}
void BX_CALL BX_Graphics_CallRendererHookJ(void) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookJ();
}
void BX_CALL BX_Graphics_CallRendererHookK(int32_t value) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookK(value);
}
bool BX_CALL BX_Graphics_CallRendererHookA(void) {
    RendererImplementation* r = BXI_GetRenderer();
    return r ? r->HookA() : false;
}
void BX_CALL BX_Graphics_CallRendererHookL(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookL(a, b, c, d, e);
}
void BX_CALL BX_Graphics_CallRendererHookB(float value) {
    // An exact zero, negative zero included, is replaced by 0.001, so the renderer never receives
    // 0 from here. Other values pass unchanged, even smaller ones such as 0.0005.
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookB(value == 0.0f ? 0.001f : value);
}
bool BX_CALL BX_Graphics_CallRendererHookM(int32_t value) {
    RendererImplementation* r = BXI_GetRenderer();
    return r ? r->HookM(value) : false;
}
void BX_CALL BX_Graphics_CallRendererHookN(int32_t value) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookN(value);
}

int BX_CALL BX_Graphics_GetFeatureFlags(void) {
    RendererImplementation* r = BXI_GetRenderer();
    return r ? r->GetFeatureFlags() : 0;
}

int BX_CALL BX_Graphics_GetMaximumTextureSize(void) {
    RendererImplementation* r = BXI_GetRenderer();
    // Callers get a usable limit before a renderer exists. BXI_ClampBitmapDimensions asks the
    // renderer itself and does not see this fallback.
    return r ? r->GetMaximumTextureSize() : 2048;
}

bool BX_CALL BX_Graphics_IsTextureFormatSupported(const BitmapCreateParameters* parameters) {
    RendererImplementation* r = BXI_GetRenderer();
    return r ? r->IsTextureFormatSupported(parameters) : false;
}

void BX_CALL BX_Graphics_SetRenderTargetRectangle(BitmapRecord* bitmap, int x, int y, int width, int height) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->SetRenderTargetRectangle(bitmap, x, y, width, height);
}

void BX_CALL BX_Graphics_SetVsync(int interval) {
    // Tested before the store, so with the feature on both the recorded interval and the renderer
    // keep what they had.
    if (BXI_HasFeature("DISABLE_VSYNC")) return;
    // Recorded before the renderer is looked up, so the request is kept even when there is none to
    // receive it.
    BXI_GetGraphicsState().swap_interval = interval;
    if (RendererImplementation* r = BXI_GetRenderer()) r->SetSwapInterval(interval);
}
