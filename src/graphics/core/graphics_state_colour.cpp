// The graphics state: drawing colour, alpha, depth and blend mode. Each change flushes the batch
// first and keeps the quad template of the 2D drawing calls in step.
#include "graphics/core/graphics_state.h"

#include <cmath>
#include <cstring>

#include "graphics/core/graphics_state_internal.h"

using graphics_state::RepackColor;

// Keeps the drawing colour, alpha, depth and blend mode in the shared graphics state and carries
// them into what the next quads are built from. The colour and alpha setters store floats first
// and then call RepackColor, which reads them back. Depth is copied into the template vertices
// directly, and a new blend mode raises batch_state_changed for the batch renderer. A null input
// pointer leaves the state untouched.
float BX_CALL BX_Graphics_GetAlpha(void) { return BXI_GetGraphicsState().color[3]; }
float BX_CALL BX_Graphics_GetDepth(void) { return BXI_GetGraphicsState().depth; }
int BX_CALL BX_Graphics_GetBlendMode(void) { return BXI_GetGraphicsState().blend_mode; }

void BX_CALL BX_Graphics_GetColor(float* rgba) {
    if (rgba) memcpy(rgba, BXI_GetGraphicsState().color, sizeof BXI_GetGraphicsState().color);
}

void BX_CALL BX_Graphics_SetAlpha(const float* alpha) {
    if (!alpha) return;
    float a = *alpha;
    // NaN fails both comparisons of the clamp below and would pass through it, so it becomes 0
    // first. After that 1.5 gives 1 and -0.2 gives 0.
    if (std::isnan(a)) a = 0.0f;
    a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    BXI_GetGraphicsState().color[3] = a;
    // This entry has no byte order of its own, unlike the colour setters, so it takes the
    // renderer's.
    RepackColor(BXI_GetVertexColorOrderInUse());
}

namespace {
void SetRgb(const float* r, const float* g, const float* b, int order) {
    if (!r || !g || !b) return;
    BXI_GetGraphicsState().color[0] = *r;
    BXI_GetGraphicsState().color[1] = *g;
    BXI_GetGraphicsState().color[2] = *b;
    // Alpha is not an input here; the stored one is packed again with the new colour.
    RepackColor(order);
}
void SetRgba(const float* rgba, int order) {
    if (!rgba) return;
    memcpy(BXI_GetGraphicsState().color, rgba, sizeof BXI_GetGraphicsState().color);
    RepackColor(order);
}
}  // namespace

void BX_CALL BX_Graphics_SetColor(const float* r, const float* g, const float* b) { SetRgb(r, g, b, 1); }
void BX_CALL BX_Graphics_SetColorRGBA(const float* r, const float* g, const float* b) { SetRgb(r, g, b, 0); }
void BX_CALL BX_Graphics_SetColorWithAlpha(const float* rgba) { SetRgba(rgba, 1); }
void BX_CALL BX_Graphics_SetColorWithAlphaRGBA(const float* rgba) { SetRgba(rgba, 0); }

void BX_CALL BX_Graphics_SetDepth(const float* depth) {
    if (!depth) return;
    BXI_GetGraphicsState().depth = *depth;
    for (BX_BatchVertex& v : BXI_GetGraphicsState().quad_template) v.z = *depth;
}

void BX_CALL BX_Graphics_SetBlendMode(int mode) {
    // Compared before the store below, since afterwards the two would be equal and the flag would
    // never go up.
    if (mode != BXI_GetGraphicsState().blend_mode) BXI_GetGraphicsState().batch_state_changed = true;
    BXI_GetGraphicsState().blend_mode = mode;
}
