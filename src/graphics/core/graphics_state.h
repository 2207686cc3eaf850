// The graphics state: drawing colour, alpha and depth, blend mode, the projection, view and
// world transform stacks, the scissor stack, the render-target stack, the render-state cache,
// the requested texture-unit settings and the quad template of the 2D drawing calls.
//
// Rules:
// - One process-wide state, used from the main thread only; nothing here is locked.
// - Every change to what the next draw uses flushes the batch renderer first, so what was
//   collected earlier is drawn with the state it was collected under. The batch renderer
//   installs its flush and binding functions as hooks (BXI_SetBatchHooks); until it does,
//   there is nothing collected and the hooks do nothing. The hooks are the one way from here,
//   the display, the renderer set-up and the shader manager to the batch renderer, which sits
//   above them.
// - Misuse (stack overflow or underflow, unsupported states) shows a popup and leaves the state
//   as it was. Calls that need the device do nothing while the renderer is not ready.
// - Colour bytes come from floats without undefined behaviour: truncated through int32 with the
//   low byte kept; not-a-number gives 0.
#pragma once

#include <stdint.h>

#include "base/util/array.h"
#include "braxo/braxo.h"
#include "image/bitmap_record.h"

constexpr int BX_TRANSFORM_STACK_SIZE = 32;
constexpr int BX_SCISSOR_STACK_SIZE = 32;
constexpr int BX_TEXTURE_UNITS = 8;

struct TransformStack {
    float matrices[BX_TRANSFORM_STACK_SIZE][16];
    int top = -1;
};

struct RenderStateEntry {
    bool set = false;
    bool b = false;
    int32_t i = 0;
    float f = 0.0f;
};

struct GraphicsState {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t packed_color = 0xFFFFFFFFu;  // in the renderer's vertex colour order
    float depth = 0.5f;
    int32_t blend_mode = BX_BLEND_MODE_ALPHA;
    float projection_parameters[3] = {0.1f, 0.5f, 1.0f};
    TransformStack projection, view, world;
    float world_view[16];
    bool world_view_valid = false;
    float view_position[3] = {0, 0, 0};
    bool view_position_valid = false;
    int32_t scissor[BX_SCISSOR_STACK_SIZE][4];  // left, top, right, bottom
    int scissor_top = -1;
    BXArray<RenderTargetSet> render_targets;
    RenderTargetSet bound_targets = {};
    bool targets_unbound = false;             // a target without texture was refused
    RenderStateEntry render_states[BX_RENDER_STATE_COUNT];
    int32_t swap_interval = 1;
    // Requested per-unit sampler settings; the batch renderer applies them when
    // batch_state_changed is set.
    int32_t texture_filter[BX_TEXTURE_UNITS][3];   // magnification, minification, mip
    int32_t texture_address[BX_TEXTURE_UNITS][3];  // u, v, w
    bool batch_state_changed = true;
    BX_BatchVertex quad_template[4];               // top-left, top-right, bottom-left, bottom-right
};

GraphicsState& BXI_GetGraphicsState();
// Back to the start-up values (white, depth 0.5, empty stacks, flags clear, filters linear,
// address clamp). The render-target stack is left empty; core initialisation pushes its base.
void BXI_ResetGraphicsState();

// What the batch renderer does for the graphics state.
struct BXBatchHooks {
    void (*flush)();
    // Binds a bitmap's texture to a unit (the white texture for a bitmap whose GPU data is not
    // loaded, or for null on unit 0 with the default shader).
    void (*set_texture)(int unit, BitmapRecord* bitmap);
    // Before new colour targets are bound: units that hold one of them let go of it.
    void (*release_target_textures)(const RenderTargetSet* targets);
    // A shader's program was rebuilt (reload): when it is the pending or bound shader, it is
    // bound again so the next draw uses the new program.
    void (*rebind_shader)(ShaderRecord* shader);
};
// Installs the non-null hooks (copied); null restores the do-nothing defaults.
void BXI_SetBatchHooks(const BXBatchHooks* hooks);
const BXBatchHooks& BXI_GetBatchHooks();
void BXI_FlushBatch();

// Colour bytes.
uint8_t BXI_ColorByteFromFloat(float value);
// The four bytes B, G, R, A (order 1, the value 0xAARRGGBB) or R, G, B, A (order 0).
uint32_t BXI_PackVertexColor(const float rgba[4], int order);
// Truncation of a float to int without undefined behaviour: not-a-number gives 0, values
// beyond int32 the nearest limit.
int BXI_TruncateToIntSafe(float value);
// The renderer's vertex colour order (1 until a renderer reports otherwise).
int BXI_GetVertexColorOrderInUse();

// Matrices and targets for other parts of the graphics code.
void BXI_GetDefaultProjection(float out[16]);
void BXI_GetViewTransformTop(float out[16]);
void BXI_GetWorldTransformTop(float out[16]);
void BXI_UpdateWorldViewCache();
void BXI_SetRenderTargets(const RenderTargetSet* targets);
// True when the bitmap is one of the bound colour targets or the bound depth target.
bool BXI_IsBoundRenderTarget(const BitmapRecord* bitmap);
// A bound target about to be released: the back buffer is bound, and every set of the stack
// that holds the bitmap becomes the back buffer too, so the stack agrees with what is bound
// and keeps no handle that may be freed.
void BXI_UnbindRenderTarget(const BitmapRecord* bitmap);
void BXI_ClampBitmapDimensions(const char* caller, const char* name, int* width, int* height);
// The back buffer's size (the device screen size).
void BXI_GetBackBufferSize(int* width, int* height);
// Clears the 32 render-state set flags (renderer initialisation, frame start).
void BXI_ClearRenderStateFlags();
// Pushes the back buffer as the base entry of the render-target stack (core initialisation).
void BXI_PushBaseRenderTarget();

// The graphics sub-table's state entries.
int BX_CALL BX_Graphics_CallRendererHookC(int32_t a, int32_t b, int32_t c, int32_t d);
void BX_CALL BX_Graphics_CallRendererHookD(void);
void BX_CALL BX_Graphics_CallRendererHookE(int32_t value);
void BX_CALL BX_Graphics_CallRendererHookF(int32_t value, VertexBufferRecord* vertices, IndexBufferRecord* indices);
bool BX_CALL BX_Graphics_CallRendererHookG(int32_t value);
int BX_CALL BX_Graphics_CallRendererHookH(VertexBufferRecord* vertices, IndexBufferRecord* indices, int32_t value);
void BX_CALL BX_Graphics_CallRendererHookI(void);
void BX_CALL BX_Graphics_CallRendererHookJ(void);
void BX_CALL BX_Graphics_CallRendererHookK(int32_t value);
bool BX_CALL BX_Graphics_CallRendererHookA(void);
void BX_CALL BX_Graphics_CallRendererHookL(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
void BX_CALL BX_Graphics_CallRendererHookB(float value);
bool BX_CALL BX_Graphics_CallRendererHookM(int32_t value);
void BX_CALL BX_Graphics_CallRendererHookN(int32_t value);
void BX_CALL BX_Graphics_DisableScissorRectangle(void);
float BX_CALL BX_Graphics_GetAlpha(void);
float BX_CALL BX_Graphics_GetDepth(void);
int BX_CALL BX_Graphics_GetBlendMode(void);
void BX_CALL BX_Graphics_GetColor(float* rgba);
int BX_CALL BX_Graphics_GetFeatureFlags(void);
int BX_CALL BX_Graphics_GetMaximumTextureSize(void);
bool BX_CALL BX_Graphics_GetRenderStateb(int state);
float BX_CALL BX_Graphics_GetRenderStatef(int state);
int BX_CALL BX_Graphics_GetRenderStatei(int state);
int BX_CALL BX_Graphics_GetTextureIndex(ShaderRecord* shader, const char* name);
void BX_CALL BX_Graphics_GetRenderTargetSize(int* width, int* height);
const float* BX_CALL BX_Graphics_GetViewPosition(void);
bool BX_CALL BX_Graphics_IsTextureFormatSupported(const BitmapCreateParameters* parameters);
float* BX_CALL BX_Graphics_PeekProjectionTransform(float* out);
BitmapRecord* BX_CALL BX_Graphics_PeekRenderTarget(void);
float* BX_CALL BX_Graphics_PeekViewTransform(float* out);
float* BX_CALL BX_Graphics_PeekWorldTransform(float* out);
void BX_CALL BX_Graphics_PopProjectionTransform(void);
void BX_CALL BX_Graphics_PopRenderTarget(void);
void BX_CALL BX_Graphics_PopScissorRectangle(void);
void BX_CALL BX_Graphics_PopViewTransform(void);
void BX_CALL BX_Graphics_PopWorldTransform(void);
void BX_CALL BX_Graphics_PushProjectionTransform(const float* matrix);
void BX_CALL BX_Graphics_PushRenderTarget(BitmapRecord* color);
void BX_CALL BX_Graphics_PushRenderTargets(const RenderTargetSet* targets);
void BX_CALL BX_Graphics_PushRenderTargetWithDepth(BitmapRecord* color, BitmapRecord* depth);
void BX_CALL BX_Graphics_PushScissorRectangle(int x, int y, int width, int height);
void BX_CALL BX_Graphics_PushViewTransform(const float* matrix);
void BX_CALL BX_Graphics_PushWorldTransform(const float* matrix);
void BX_CALL BX_Graphics_SetAlpha(const float* alpha);
void BX_CALL BX_Graphics_SetBlendMode(int mode);
// The two variants of slots 101 and 102: bytes B, G, R (order 1) or R, G, B (order 0).
void BX_CALL BX_Graphics_SetColor(const float* r, const float* g, const float* b);
void BX_CALL BX_Graphics_SetColorRGBA(const float* r, const float* g, const float* b);
void BX_CALL BX_Graphics_SetColorWithAlpha(const float* rgba);
void BX_CALL BX_Graphics_SetColorWithAlphaRGBA(const float* rgba);
void BX_CALL BX_Graphics_SetDepth(const float* depth);
void BX_CALL BX_Graphics_SetProjectionParameters(float p0, float p1, float p2);
void BX_CALL BX_Graphics_SetVsync(int interval);
void BX_CALL BX_Graphics_SetRenderStateb(int state, bool value);
void BX_CALL BX_Graphics_SetRenderStatef(int state, float value);
void BX_CALL BX_Graphics_SetRenderStatei(int state, int value);
void BX_CALL BX_Graphics_SetRenderTargetRectangle(BitmapRecord* bitmap, int x, int y, int width, int height);
bool BX_CALL BX_Graphics_SetScissorRectangle(int x, int y, int width, int height);
void BX_CALL BX_Graphics_SetTextureAddressMode(int unit, int u, int v, int w);
void BX_CALL BX_Graphics_SetTextureFilter(int unit, int magnification, int minification, int mip);
void BX_CALL BX_Graphics_SetTexture(int unit, BitmapRecord* bitmap);
