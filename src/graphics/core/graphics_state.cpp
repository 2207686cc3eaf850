#include "graphics/core/graphics_state.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/report.h"
#include "base/util/maths.h"
#include "core/config/features.h"
#include "core/engine_state.h"
#include "graphics/core/display.h"
#include "graphics/core/render_target.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/shader_record.h"
#include "graphics/core/vertex_buffers.h"

namespace {

GraphicsState g_state;

void NoFlush() {}
void NoRebind(ShaderRecord*) {}
void NoSetTexture(int, BitmapRecord*) {}
void NoRelease(const RenderTargetSet*) {}
BXBatchHooks g_batch = {NoFlush, NoSetTexture, NoRelease, NoRebind};

RendererImplementation* ReadyRenderer() { return BXI_IsRendererReady() ? BXI_GetRenderer() : nullptr; }

void SetIdentity(float m[16]) { BXI_SetMatrixIdentity(m); }

void Multiply(float out[16], const float a[16], const float b[16]) {
    float result[16];
    BXI_MultiplyMatrices(result, a, b);
    memcpy(out, result, sizeof result);
}

void TopOrIdentity(const TransformStack& stack, float out[16]) {
    if (stack.top < 0)
        SetIdentity(out);
    else
        memcpy(out, stack.matrices[stack.top], 16 * sizeof(float));
}

void RecomputeWorldView() {
    GraphicsState& s = g_state;
    if (s.view.top >= 0 && s.world.top >= 0)
        Multiply(s.world_view, s.view.matrices[s.view.top], s.world.matrices[s.world.top]);
    else if (s.view.top >= 0)
        memcpy(s.world_view, s.view.matrices[s.view.top], sizeof s.world_view);
    else if (s.world.top >= 0)
        memcpy(s.world_view, s.world.matrices[s.world.top], sizeof s.world_view);
    else
        SetIdentity(s.world_view);
    s.world_view_valid = true;
}

void UpdateQuadColor() {
    for (BX_BatchVertex& v : g_state.quad_template) v.color = g_state.packed_color;
}

void RepackColor(int order) {
    g_state.packed_color = BXI_PackVertexColor(g_state.color, order);
    UpdateQuadColor();
}

// Texture size of the bound set's first colour target, else the back buffer's.
void BoundTargetSize(int* width, int* height) {
    const BitmapRecord* target = g_state.bound_targets.color[0];
    if (target) {
        *width = target->hardware.texture_width;
        *height = target->hardware.texture_height;
    } else {
        BXI_GetBackBufferSize(width, height);
    }
}

bool IsRenderTarget(const BitmapRecord* bitmap) {
    return bitmap && (bitmap->flags & BITMAP_FLAG_RENDER_TARGET);
}

bool PushTransform(TransformStack& stack, const char* full_message) {
    if (stack.top >= BX_TRANSFORM_STACK_SIZE - 1) {
        BXI_Popup(BX_LOG_WARNING, full_message, BX_TRANSFORM_STACK_SIZE);
        return false;
    }
    BXI_FlushBatch();
    return true;
}

bool PopTransform(TransformStack& stack, const char* empty_message) {
    if (stack.top < 0) {
        BXI_Popup(BX_LOG_WARNING, "%s", empty_message);
        return false;
    }
    BXI_FlushBatch();
    --stack.top;
    return true;
}

}  // namespace

GraphicsState& BXI_GetGraphicsState() { return g_state; }

void BXI_ResetGraphicsState() {
    GraphicsState& s = g_state;
    s.color[0] = s.color[1] = s.color[2] = s.color[3] = 1.0f;
    s.depth = 0.5f;
    s.blend_mode = BX_BLEND_MODE_ALPHA;
    s.projection_parameters[0] = 0.1f;
    s.projection_parameters[1] = 0.5f;
    s.projection_parameters[2] = 1.0f;
    s.projection.top = s.view.top = s.world.top = -1;
    SetIdentity(s.world.matrices[0]);
    s.world_view_valid = false;
    s.view_position_valid = false;
    s.scissor_top = -1;
    s.render_targets.Clear();
    s.bound_targets = RenderTargetSet{};
    s.targets_unbound = false;
    for (RenderStateEntry& e : s.render_states) e = RenderStateEntry{};
    s.swap_interval = 1;
    for (int unit = 0; unit < BX_TEXTURE_UNITS; ++unit) {
        for (int k = 0; k < 3; ++k) {
            s.texture_filter[unit][k] = BX_TEXTURE_FILTER_LINEAR;
            s.texture_address[unit][k] = BX_TEXTURE_ADDRESS_CLAMP;
        }
    }
    s.batch_state_changed = true;
    memset(s.quad_template, 0, sizeof s.quad_template);
    for (BX_BatchVertex& v : s.quad_template) v.z = s.depth;
    RepackColor(BXI_GetVertexColorOrderInUse());
}

const BXBatchHooks& BXI_GetBatchHooks() { return g_batch; }

void BXI_SetBatchHooks(const BXBatchHooks* hooks) {
    if (!hooks) {
        g_batch = {NoFlush, NoSetTexture, NoRelease, NoRebind};
        return;
    }
    if (hooks->flush) g_batch.flush = hooks->flush;
    if (hooks->set_texture) g_batch.set_texture = hooks->set_texture;
    if (hooks->release_target_textures) g_batch.release_target_textures = hooks->release_target_textures;
    if (hooks->rebind_shader) g_batch.rebind_shader = hooks->rebind_shader;
}

void BXI_FlushBatch() { g_batch.flush(); }

uint8_t BXI_ColorByteFromFloat(float value) {
    float scaled = value * 255.0f;
    if (std::isnan(scaled)) return 0;
    // Beyond int32 the truncation is undefined; such values keep the low byte of the limit.
    if (scaled >= 2147483647.0f) return 0xFF;
    if (scaled <= -2147483648.0f) return 0;
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu);
}

int BXI_TruncateToIntSafe(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(value);
}

uint32_t BXI_PackVertexColor(const float rgba[4], int order) {
    uint32_t r = BXI_ColorByteFromFloat(rgba[0]);
    uint32_t g = BXI_ColorByteFromFloat(rgba[1]);
    uint32_t b = BXI_ColorByteFromFloat(rgba[2]);
    uint32_t a = BXI_ColorByteFromFloat(rgba[3]);
    // Memory order B, G, R, A is the little-endian value 0xAARRGGBB.
    if (order == 0) return r | (g << 8) | (b << 16) | (a << 24);
    return b | (g << 8) | (r << 16) | (a << 24);
}

int BXI_GetVertexColorOrderInUse() {
    RendererImplementation* renderer = BXI_GetRenderer();
    return renderer ? renderer->GetVertexColorOrder() : 1;
}

// ---------------------------------------------------------------------------------------
// Renderer pass-through

namespace {
HeapVertexBuffer* HandleOf(VertexBufferRecord* record) { return record ? record->renderer_handle : nullptr; }
HeapIndexBuffer* HandleOf(IndexBufferRecord* record) { return record ? record->renderer_handle : nullptr; }
}  // namespace

int BX_CALL BX_Graphics_CallRendererHookC(int32_t a, int32_t b, int32_t c, int32_t d) {
    RendererImplementation* r = BXI_GetRenderer();
    return r ? r->HookC(a, b, c, d) : 0;
}
void BX_CALL BX_Graphics_CallRendererHookD(void) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookD();
}
void BX_CALL BX_Graphics_CallRendererHookE(int32_t value) {
    if (RendererImplementation* r = BXI_GetRenderer()) r->HookE(value);
}
void BX_CALL BX_Graphics_CallRendererHookF(int32_t value, VertexBufferRecord* vertices, IndexBufferRecord* indices) {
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
    if (BXI_HasFeature("DISABLE_VSYNC")) return;
    g_state.swap_interval = interval;
    if (RendererImplementation* r = BXI_GetRenderer()) r->SetSwapInterval(interval);
}

// ---------------------------------------------------------------------------------------
// Colour, alpha, depth, blend

float BX_CALL BX_Graphics_GetAlpha(void) { return g_state.color[3]; }
float BX_CALL BX_Graphics_GetDepth(void) { return g_state.depth; }
int BX_CALL BX_Graphics_GetBlendMode(void) { return g_state.blend_mode; }

void BX_CALL BX_Graphics_GetColor(float* rgba) {
    if (rgba) memcpy(rgba, g_state.color, sizeof g_state.color);
}

void BX_CALL BX_Graphics_SetAlpha(const float* alpha) {
    if (!alpha) return;
    float a = *alpha;
    if (std::isnan(a)) a = 0.0f;
    a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    g_state.color[3] = a;
    RepackColor(BXI_GetVertexColorOrderInUse());
}

namespace {
void SetRgb(const float* r, const float* g, const float* b, int order) {
    if (!r || !g || !b) return;
    g_state.color[0] = *r;
    g_state.color[1] = *g;
    g_state.color[2] = *b;
    RepackColor(order);
}
void SetRgba(const float* rgba, int order) {
    if (!rgba) return;
    memcpy(g_state.color, rgba, sizeof g_state.color);
    RepackColor(order);
}
}  // namespace

void BX_CALL BX_Graphics_SetColor(const float* r, const float* g, const float* b) { SetRgb(r, g, b, 1); }
void BX_CALL BX_Graphics_SetColorRGBA(const float* r, const float* g, const float* b) { SetRgb(r, g, b, 0); }
void BX_CALL BX_Graphics_SetColorWithAlpha(const float* rgba) { SetRgba(rgba, 1); }
void BX_CALL BX_Graphics_SetColorWithAlphaRGBA(const float* rgba) { SetRgba(rgba, 0); }

void BX_CALL BX_Graphics_SetDepth(const float* depth) {
    if (!depth) return;
    g_state.depth = *depth;
    for (BX_BatchVertex& v : g_state.quad_template) v.z = *depth;
}

void BX_CALL BX_Graphics_SetBlendMode(int mode) {
    if (mode != g_state.blend_mode) g_state.batch_state_changed = true;
    g_state.blend_mode = mode;
}

// ---------------------------------------------------------------------------------------
// Transforms

void BXI_GetBackBufferSize(int* width, int* height) {
    const DeviceScreenState& screen = BXI_GetDeviceScreenState();
    *width = screen.width;
    *height = screen.height;
}

void BXI_GetDefaultProjection(float out[16]) {
    int w = 0, h = 0;
    BoundTargetSize(&w, &h);
    // A zero size has no pixels to map; keep the arithmetic finite.
    float W = w > 0 ? static_cast<float>(w) : 1.0f;
    float H = h > 0 ? static_cast<float>(h) : 1.0f;
    float offset[2] = {0.0f, 0.0f};
    if (RendererImplementation* r = BXI_GetRenderer()) r->GetPixelOffset(offset);
    const float p0 = g_state.projection_parameters[0];
    const float p1 = g_state.projection_parameters[1];
    const float p2 = g_state.projection_parameters[2];

    float S[16], T[16], M[16], MT[16];
    SetIdentity(S);
    S[0] = 2.0f / W;
    S[5] = -2.0f / H;
    SetIdentity(T);
    T[3] = -1.0f - 2.0f * offset[0] / W;
    T[7] = 1.0f + 2.0f * offset[1] / H;
    memset(M, 0, sizeof M);
    const float range = p2 / (p2 - p0);
    M[0] = 9.0f * p1;
    M[5] = 9.0f * p1;
    M[10] = range;
    M[11] = 0.99f * 8.0f * p1 - p0 * range;
    M[14] = 1.0f;
    M[15] = 8.0f * p1;
    BXI_MultiplyMatrices(MT, M, T);
    BXI_MultiplyMatrices(out, MT, S);
}

void BXI_GetViewTransformTop(float out[16]) { TopOrIdentity(g_state.view, out); }
void BXI_GetWorldTransformTop(float out[16]) { TopOrIdentity(g_state.world, out); }

void BXI_UpdateWorldViewCache() {
    if (!g_state.world_view_valid) RecomputeWorldView();
}

void BX_CALL BX_Graphics_PushProjectionTransform(const float* matrix) {
    TransformStack& s = g_state.projection;
    if (!PushTransform(s, "BX_Graphics_PushProjectionTransform: projection transform stack is full (max size %d), "
                          "transform not pushed."))
        return;
    float m[16];
    if (matrix)
        memcpy(m, matrix, sizeof m);
    else
        BXI_GetDefaultProjection(m);
    memcpy(s.matrices[++s.top], m, sizeof m);
}

void BX_CALL BX_Graphics_PushViewTransform(const float* matrix) {
    TransformStack& s = g_state.view;
    if (!PushTransform(s, "BX_Graphics_PushViewTransform: view transform stack is full (max size %d), transform not "
                          "pushed."))
        return;
    ++s.top;
    if (matrix)
        memcpy(s.matrices[s.top], matrix, 16 * sizeof(float));
    else
        SetIdentity(s.matrices[s.top]);
    g_state.view_position_valid = false;
    RecomputeWorldView();
}

void BX_CALL BX_Graphics_PushWorldTransform(const float* matrix) {
    TransformStack& s = g_state.world;
    if (!PushTransform(s, "BX_Graphics_PushWorldTransform: world transform stack is full (max size %d), transform "
                          "not pushed."))
        return;
    float m[16];
    if (!matrix)
        SetIdentity(m);
    else if (s.top < 0)
        memcpy(m, matrix, sizeof m);
    else
        BXI_MultiplyMatrices(m, s.matrices[s.top], matrix);
    memcpy(s.matrices[++s.top], m, sizeof m);
    RecomputeWorldView();
}

void BX_CALL BX_Graphics_PopProjectionTransform(void) {
    PopTransform(g_state.projection, "BX_Graphics_PopProjectionTransform: called too many times.");
}

void BX_CALL BX_Graphics_PopViewTransform(void) {
    if (!PopTransform(g_state.view, "BX_Graphics_PopViewTransform: called too many times.")) return;
    g_state.view_position_valid = false;
    RecomputeWorldView();
}

void BX_CALL BX_Graphics_PopWorldTransform(void) {
    if (!PopTransform(g_state.world, "BX_Graphics_PopWorldTransform: called too many times.")) return;
    if (g_state.world.top < 0) SetIdentity(g_state.world.matrices[0]);
    RecomputeWorldView();
}

float* BX_CALL BX_Graphics_PeekProjectionTransform(float* out) {
    if (!out) return out;
    if (g_state.projection.top < 0)
        BXI_GetDefaultProjection(out);
    else
        memcpy(out, g_state.projection.matrices[g_state.projection.top], 16 * sizeof(float));
    return out;
}

float* BX_CALL BX_Graphics_PeekViewTransform(float* out) {
    if (out) TopOrIdentity(g_state.view, out);
    return out;
}

float* BX_CALL BX_Graphics_PeekWorldTransform(float* out) {
    if (out) TopOrIdentity(g_state.world, out);
    return out;
}

const float* BX_CALL BX_Graphics_GetViewPosition(void) {
    if (!g_state.view_position_valid) {
        float m[16];
        TopOrIdentity(g_state.view, m);
        BXI_InvertMatrix(m);
        g_state.view_position[0] = m[3];
        g_state.view_position[1] = m[7];
        g_state.view_position[2] = m[11];
        g_state.view_position_valid = true;
    }
    return g_state.view_position;
}

void BX_CALL BX_Graphics_SetProjectionParameters(float p0, float p1, float p2) {
    BXI_FlushBatch();
    if (!std::isfinite(p0) || !std::isfinite(p2) || !(p0 < p2)) return;
    g_state.projection_parameters[0] = p0;
    g_state.projection_parameters[1] = p1;
    g_state.projection_parameters[2] = p2;
    if (g_state.projection.top >= 0) BXI_GetDefaultProjection(g_state.projection.matrices[g_state.projection.top]);
}

// ---------------------------------------------------------------------------------------
// Render states

void BXI_ClearRenderStateFlags() {
    for (RenderStateEntry& e : g_state.render_states) e.set = false;
}

namespace {
bool InCache(int state) { return state >= 0 && state < BX_RENDER_STATE_COUNT; }
}  // namespace

void BX_CALL BX_Graphics_SetRenderStateb(int state, bool value) {
    if (InCache(state)) {
        RenderStateEntry& e = g_state.render_states[state];
        if (e.set && e.b == value) return;
        BXI_FlushBatch();
        e.set = true;
        e.b = value;
    }
    RendererImplementation* r = BXI_GetRenderer();
    switch (state) {
        case BX_RENDER_STATE_DEPTH_TEST: if (r) r->SetDepthTest(value); return;
        case BX_RENDER_STATE_DEPTH_WRITE: if (r) r->SetDepthWrite(value); return;
        case BX_RENDER_STATE_COLOR_WRITE: if (r) r->SetColorWrite(value); return;
        default:
            BXI_Popup(BX_LOG_WARNING, "BX_Graphics_SetRenderStateb: (%d, %s) state not supported with this method.",
                      state, value ? "true" : "false");
    }
}

void BX_CALL BX_Graphics_SetRenderStatei(int state, int value) {
    if (InCache(state)) {
        RenderStateEntry& e = g_state.render_states[state];
        if (e.set && e.i == value) return;
        BXI_FlushBatch();
        e.set = true;
        e.i = value;
    }
    RendererImplementation* r = BXI_GetRenderer();
    switch (state) {
        case BX_RENDER_STATE_DEPTH_FUNCTION: if (r) r->SetDepthFunction(value); return;
        case BX_RENDER_STATE_CULL_MODE: if (r) r->SetCullMode(value); return;
        default:
            BXI_Popup(BX_LOG_WARNING, "BX_Graphics_SetRenderStatei: (%d, %d) state not supported with this method.",
                      state, value);
    }
}

void BX_CALL BX_Graphics_SetRenderStatef(int state, float value) {
    if (InCache(state)) {
        RenderStateEntry& e = g_state.render_states[state];
        if (!e.set || e.f != value) {
            e.set = true;
            e.f = value;
        }
    }
    BXI_Popup(BX_LOG_WARNING, "SetRenderStatef (%d, %g) state not supported with this method.", state,
              static_cast<double>(value));
}

bool BX_CALL BX_Graphics_GetRenderStateb(int state) { return InCache(state) ? g_state.render_states[state].b : false; }
float BX_CALL BX_Graphics_GetRenderStatef(int state) { return InCache(state) ? g_state.render_states[state].f : 0.0f; }
int BX_CALL BX_Graphics_GetRenderStatei(int state) { return InCache(state) ? g_state.render_states[state].i : 0; }

// ---------------------------------------------------------------------------------------
// Texture units

void BX_CALL BX_Graphics_SetTextureAddressMode(int unit, int u, int v, int w) {
    if (unit < 0 || unit >= BX_TEXTURE_UNITS) return;
    int32_t* a = g_state.texture_address[unit];
    if (a[0] != u || a[1] != v || a[2] != w) g_state.batch_state_changed = true;
    a[0] = u;
    a[1] = v;
    a[2] = w;
}

void BX_CALL BX_Graphics_SetTextureFilter(int unit, int magnification, int minification, int mip) {
    if (unit < 0 || unit >= BX_TEXTURE_UNITS) return;
    if (mip == BX_TEXTURE_FILTER_ANISOTROPIC) mip = BX_TEXTURE_FILTER_LINEAR;
    int32_t* f = g_state.texture_filter[unit];
    if (f[0] != magnification || f[1] != minification || f[2] != mip) g_state.batch_state_changed = true;
    f[0] = magnification;
    f[1] = minification;
    f[2] = mip;
}

void BX_CALL BX_Graphics_SetTexture(int unit, BitmapRecord* bitmap) {
    if (unit < 0 || unit >= BX_TEXTURE_UNITS) return;
    BXI_FlushBatch();
    g_batch.set_texture(unit, bitmap);
}

int BX_CALL BX_Graphics_GetTextureIndex(ShaderRecord* shader, const char* name) {
    if (!shader || !name) return -1;
    int count = shader->texture_input_count;
    if (count > BX_MAX_SHADER_TEXTURE_INPUTS) count = BX_MAX_SHADER_TEXTURE_INPUTS;
    for (int i = 0; i < count; ++i) {
        const char* input = shader->texture_inputs[i].name;
        if (input && strcmp(input, name) == 0) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// Scissor

bool BX_CALL BX_Graphics_SetScissorRectangle(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    BXI_FlushBatch();
    int limit_w = 0, limit_h = 0;
    const BitmapRecord* target = g_state.bound_targets.color[0];
    if (target) {
        limit_w = target->width;
        limit_h = target->height;
    } else {
        const AutoscaleState& a = BXI_GetAutoscaleState();
        if (a.enabled) {
            x = BXI_TruncateToIntSafe(static_cast<float>(x) * a.sx + a.ox);
            y = BXI_TruncateToIntSafe(static_cast<float>(y) * a.sy + a.oy);
            width = BXI_TruncateToIntSafe(static_cast<float>(width) * a.sx);
            height = BXI_TruncateToIntSafe(static_cast<float>(height) * a.sy);
        }
        int bw = 0, bh = 0;
        BXI_GetBackBufferSize(&bw, &bh);
        const BraxoState& engine = BXI_GetEngineState();
        const float z = engine.overlay_zoom;
        bool whole = x == 0 && y == 0 && width == bw && height == bh;
        if (std::fabs(z - 1.0f) >= 1e-6f && !whole) {
            x = BXI_TruncateToIntSafe(static_cast<float>(x) * z + static_cast<float>(engine.overlay_offset_x));
            y = BXI_TruncateToIntSafe(static_cast<float>(y) * z + static_cast<float>(engine.overlay_offset_y));
            width = BXI_TruncateToIntSafe(static_cast<float>(width) * z);
            height = BXI_TruncateToIntSafe(static_cast<float>(height) * z);
        }
        limit_w = bw;
        limit_h = bh;
        if (BXI_IsOrientationExchanged()) {
            limit_w = bh;
            limit_h = bw;
        }
    }
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (width > limit_w) width = limit_w;
    if (height > limit_h) height = limit_h;
    RendererImplementation* r = ReadyRenderer();
    return r ? r->SetScissorRectangle(x, y, width, height) : false;
}

void BX_CALL BX_Graphics_DisableScissorRectangle(void) {
    BXI_FlushBatch();
    if (RendererImplementation* r = ReadyRenderer()) r->DisableScissorRectangle();
}

namespace {
void ApplyScissorTop() {
    const int32_t* rect = g_state.scissor[g_state.scissor_top];
    int64_t w = int64_t{rect[2]} - rect[0];
    int64_t h = int64_t{rect[3]} - rect[1];
    BX_Graphics_SetScissorRectangle(rect[0], rect[1], static_cast<int>(w < INT32_MIN ? INT32_MIN : w),
                                    static_cast<int>(h < INT32_MIN ? INT32_MIN : h));
}
int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}
}  // namespace

void BX_CALL BX_Graphics_PushScissorRectangle(int x, int y, int width, int height) {
    if (g_state.scissor_top > BX_SCISSOR_STACK_SIZE - 2) {
        BXI_Popup(BX_LOG_ERROR,
                  "BX_Graphics_PushScissorRectangle: scissor rectangle stack overflow (%d):make sure each push "
                  "operation matches pop in each frame.",
                  BX_SCISSOR_STACK_SIZE);
        return;
    }
    int32_t rect[4] = {x, y, ClampToInt32(int64_t{x} + width), ClampToInt32(int64_t{y} + height)};
    if (g_state.scissor_top >= 0) {
        const int32_t* prev = g_state.scissor[g_state.scissor_top];
        if (prev[0] > rect[0]) rect[0] = prev[0];
        if (prev[1] > rect[1]) rect[1] = prev[1];
        if (prev[2] < rect[2]) rect[2] = prev[2];
        if (prev[3] < rect[3]) rect[3] = prev[3];
    }
    memcpy(g_state.scissor[++g_state.scissor_top], rect, sizeof rect);
    ApplyScissorTop();
}

void BX_CALL BX_Graphics_PopScissorRectangle(void) {
    if (g_state.scissor_top < 0) {
        g_state.scissor_top = -1;
        BXI_Popup(BX_LOG_ERROR,
                  "BX_Graphics_PopScissorRectangle: too many pop operations called! Make sureonly one pop is called "
                  "per each push each frame.");
        return;
    }
    --g_state.scissor_top;
    if (g_state.scissor_top < 0) {
        BXI_FlushBatch();
        if (RendererImplementation* r = ReadyRenderer()) r->DisableScissorRectangle();
        return;
    }
    ApplyScissorTop();
}

// ---------------------------------------------------------------------------------------
// Render targets

void BXI_SetRenderTargets(const RenderTargetSet* targets) {
    if (!targets) return;
    for (int i = 0; i < 4; ++i) {
        const BitmapRecord* c = targets->color[i];
        if (!c) continue;
        if (!IsRenderTarget(c)) return;
        if (c->texture_type == BX_TEXTURE_TYPE_CUBE && (targets->cube_side[i] >= 6 || targets->cube_side[i] < 0)) {
            BXI_Popup(BX_LOG_ERROR, "BXI_SetRenderTargets: invalid cube map side specified.");
            return;
        }
    }
    if (targets->depth && !IsRenderTarget(targets->depth)) return;
    if (BXI_SameRenderTargets(*targets, g_state.bound_targets)) return;
    if (g_state.targets_unbound) {
        BXI_FlushBatch();
        g_state.targets_unbound = false;
    }
    for (int i = 0; i < 4; ++i) {
        const BitmapRecord* c = targets->color[i];
        if (c && !c->hardware.loaded) {
            BXI_FlushBatch();
            g_state.targets_unbound = true;
            return;
        }
    }
    if (RendererImplementation* r = ReadyRenderer()) {
        BXI_FlushBatch();
        g_batch.release_target_textures(targets);
        r->SetRenderTargets(targets);
        int w = 0, h = 0;
        if (targets->color[0]) {
            w = targets->color[0]->hardware.texture_width;
            h = targets->color[0]->hardware.texture_height;
        } else {
            BXI_GetBackBufferSize(&w, &h);
        }
        r->SetViewport(0, 0, w, h, 0.0f, 1.0f);
    }
    g_state.bound_targets = *targets;
}

bool BXI_IsBoundRenderTarget(const BitmapRecord* bitmap) {
    if (!bitmap) return false;
    for (const BitmapRecord* color : g_state.bound_targets.color)
        if (color == bitmap) return true;
    return g_state.bound_targets.depth == bitmap;
}

void BXI_UnbindRenderTarget(const BitmapRecord* bitmap) {
    const RenderTargetSet empty = {};
    BXI_SetRenderTargets(&empty);
    BXArray<RenderTargetSet>& stack = g_state.render_targets;
    for (int i = 0; i < stack.Count(); ++i) {
        bool holds = stack[i].depth == bitmap;
        for (const BitmapRecord* color : stack[i].color) holds = holds || color == bitmap;
        if (holds) stack[i] = empty;
    }
}

void BXI_PushBaseRenderTarget() {
    g_state.render_targets.Clear();
    g_state.render_targets.Push(RenderTargetSet{});
}

void BX_CALL BX_Graphics_PushRenderTargets(const RenderTargetSet* targets) {
    RenderTargetSet set = targets ? *targets : RenderTargetSet{};
    BXI_SetRenderTargets(&set);
    g_state.render_targets.Push(set);
    BX_Graphics_PushProjectionTransform(nullptr);
    BX_Graphics_PushWorldTransform(nullptr);
}

void BX_CALL BX_Graphics_PushRenderTarget(BitmapRecord* color) {
    RenderTargetSet set{};
    set.color[0] = color;
    BX_Graphics_PushRenderTargets(&set);
}

void BX_CALL BX_Graphics_PushRenderTargetWithDepth(BitmapRecord* color, BitmapRecord* depth) {
    RenderTargetSet set{};
    set.color[0] = color;
    set.depth = depth;
    BX_Graphics_PushRenderTargets(&set);
}

void BX_CALL BX_Graphics_PopRenderTarget(void) {
    BXArray<RenderTargetSet>& stack = g_state.render_targets;
    if (stack.Count() <= 1) {
        BXI_Popup(BX_LOG_WARNING,
                  "BX_Graphics_PopRenderTarget: Render target stack is empty! You've called PopRenderTarget() too "
                  "many times. The number of PushRenderTarget(s) and PopRenderTarget calls during a render frame "
                  "needs to be the same.");
    } else {
        BXI_FlushBatch();
        BXI_SetRenderTargets(&stack[stack.Count() - 2]);
        stack.Pop();
    }
    BX_Graphics_PopWorldTransform();
    BX_Graphics_PopProjectionTransform();
}

BitmapRecord* BX_CALL BX_Graphics_PeekRenderTarget(void) {
    const BXArray<RenderTargetSet>& stack = g_state.render_targets;
    return stack.Count() > 0 ? stack[stack.Count() - 1].color[0] : nullptr;
}

void BX_CALL BX_Graphics_GetRenderTargetSize(int* width, int* height) {
    int w = 0, h = 0;
    const BXArray<RenderTargetSet>& stack = g_state.render_targets;
    const BitmapRecord* top = stack.Count() > 1 ? stack[stack.Count() - 1].color[0] : nullptr;
    if (top) {
        w = top->hardware.texture_width;
        h = top->hardware.texture_height;
    } else {
        BXI_GetBackBufferSize(&w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

void BXI_ClampBitmapDimensions(const char* caller, const char* name, int* width, int* height) {
    if (!width || !height) return;
    RendererImplementation* r = BXI_GetRenderer();
    int m = r ? r->GetMaximumTextureSize() : 0;
    if (m == 0) return;
    if (*width > m || *height > m)
        BXI_Popup(BX_LOG_WARNING, "%s: bitmap '%s' has too large dimension(s) (%i, %i), each dimension is clamped to %i.",
                  caller ? caller : "", name ? name : "NULL", *width, *height, m);
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
    if (*width > m) *width = m;
    if (*height > m) *height = m;
}
