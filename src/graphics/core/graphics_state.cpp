// The graphics state itself: the one record, its reset, the batch hooks, and colour bytes.
// The state's entries of the graphics sub-table are in the graphics_state_*.cpp files beside
// this one, one per part of the state.
#include "graphics/core/graphics_state.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/report.h"
#include "base/util/maths.h"
#include "core/config/features.h"
#include "core/engine_state.h"
#include "graphics/core/graphics_state_internal.h"
#include "graphics/core/renderer_setup.h"

namespace {

GraphicsState g_state;

void NoFlush() {}
void NoRebind(ShaderRecord*) {}
void NoSetTexture(int, BitmapRecord*) {}
void NoRelease(const RenderTargetSet*) {}
// The empty functions keep every hook callable, so BXI_FlushBatch needs no null test before a
// batch is installed.
BXBatchHooks g_batch = {NoFlush, NoSetTexture, NoRelease, NoRebind};

// The template vertices hold their own copy of the packed colour, so this has to follow each
// change of packed_color.
void UpdateQuadColor() {
    for (BX_BatchVertex& v : g_state.quad_template) v.color = g_state.packed_color;
}

}  // namespace

namespace graphics_state {

// The float colour is the source and the packed value is derived from it, so a change of byte
// order loses nothing.
void RepackColor(int order) {
    g_state.packed_color = BXI_PackVertexColor(g_state.color, order);
    UpdateQuadColor();
}

}  // namespace graphics_state

using graphics_state::RepackColor;
using graphics_state::SetIdentity;

GraphicsState& BXI_GetGraphicsState() { return g_state; }

void BXI_ResetGraphicsState() {
    GraphicsState& s = g_state;
    s.color[0] = s.color[1] = s.color[2] = s.color[3] = 1.0f;
    s.depth = 0.5f;
    s.blend_mode = BX_BLEND_MODE_ALPHA;
    s.projection_parameters[0] = 0.1f;
    s.projection_parameters[1] = 0.5f;
    s.projection_parameters[2] = 1.0f;
    // A top of -1 marks a stack as empty; the first world matrix is still set to identity.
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
    // Clearing has to come first, since depth and colour are then written into the same vertices.
    memset(s.quad_template, 0, sizeof s.quad_template);
    for (BX_BatchVertex& v : s.quad_template) v.z = s.depth;
    RepackColor(BXI_GetVertexColorOrderInUse());
}

const BXBatchHooks& BXI_GetBatchHooks() { return g_batch; }

// Null restores the empty hooks. In a given set, a null member keeps the hook already installed,
// so parts can be replaced one at a time.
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

// Fractions are cut off and the low byte is kept, without clamping: 0.5 gives 127, 1.0 gives 255,
// but 1.01 gives 257 and so 1.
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
    // As a float this limit rounds up to 2147483648. The largest float below it is 2147483520,
    // which converts without overflow.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(value);
}

// Opaque red packs to 0xFF0000FF with order 0 and to 0xFFFF0000 with any other order. Green and
// alpha keep their places.
uint32_t BXI_PackVertexColor(const float rgba[4], int order) {
    uint32_t r = BXI_ColorByteFromFloat(rgba[0]);
    uint32_t g = BXI_ColorByteFromFloat(rgba[1]);
    uint32_t b = BXI_ColorByteFromFloat(rgba[2]);
    uint32_t a = BXI_ColorByteFromFloat(rgba[3]);
    // Memory order B, G, R, A is the little-endian value 0xAARRGGBB.
    if (order == 0) return r | (g << 8) | (b << 16) | (a << 24);
    return b | (g << 8) | (r << 16) | (a << 24);
}

// Without a renderer the order is 1, so BXI_ResetGraphicsState can pack the colour before one
// exists.
int BXI_GetVertexColorOrderInUse() {
    RendererImplementation* renderer = BXI_GetRenderer();
    return renderer ? renderer->GetVertexColorOrder() : 1;
}
