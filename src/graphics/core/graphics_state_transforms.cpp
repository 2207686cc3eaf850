// The graphics state: the projection, view and world transform stacks, the world-view cache,
// the view position and the default projection.
#include "graphics/core/graphics_state.h"

#include <cmath>
#include <cstring>

#include "base/report.h"
#include "base/util/maths.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state_internal.h"
#include "graphics/core/renderer_setup.h"

using graphics_state::SetIdentity;

namespace {

// The product is built in a local array, so out may be the same array as a or b.
void Multiply(float out[16], const float a[16], const float b[16]) {
    float result[16];
    BXI_MultiplyMatrices(result, a, b);
    memcpy(out, result, sizeof result);
}

// top is the index of the current entry and is negative for an empty stack, which reads as
// identity.
void TopOrIdentity(const TransformStack& stack, float out[16]) {
    if (stack.top < 0)
        SetIdentity(out);
    else
        memcpy(out, stack.matrices[stack.top], 16 * sizeof(float));
}

// The cache holds view x world. An empty stack counts as identity, so with only one side present
// its matrix is copied without multiplying.
void RecomputeWorldView() {
    GraphicsState& s = BXI_GetGraphicsState();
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

// Texture size of the bound set's first colour target, else the back buffer's.
void BoundTargetSize(int* width, int* height) {
    const BitmapRecord* target = BXI_GetGraphicsState().bound_targets.color[0];
    if (target) {
        *width = target->hardware.texture_width;
        *height = target->hardware.texture_height;
    } else {
        BXI_GetBackBufferSize(width, height);
    }
}

// Checks for room and flushes, but leaves top alone: after true the caller must raise top and fill
// the new slot. full_message is a format string and needs one %d for the stack size.
bool PushTransform(TransformStack& stack, const char* full_message) {
    if (stack.top >= BX_TRANSFORM_STACK_SIZE - 1) {
        BXI_Popup(BX_LOG_WARNING, full_message, BX_TRANSFORM_STACK_SIZE);
        return false;
    }
    // Geometry batched so far was meant for the old transform, so it has to go out before the
    // caller changes the stack.
    BXI_FlushBatch();
    return true;
}

// Unlike PushTransform, this moves top itself. On an empty stack it only warns, so top never drops
// below -1 here.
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

void BXI_GetBackBufferSize(int* width, int* height) {
    const DeviceScreenState& screen = BXI_GetDeviceScreenState();
    *width = screen.width;
    *height = screen.height;
}

// Builds M x T x S for column vectors (translation in elements 3, 7 and 11): pixels are scaled,
// then shifted into clip range, then given perspective. It depends on the bound colour target, the
// renderer's pixel offset and the projection parameters, so the result goes stale when one of them
// changes.
void BXI_GetDefaultProjection(float out[16]) {
    int w = 0, h = 0;
    BoundTargetSize(&w, &h);
    // A zero size has no pixels to map; keep the arithmetic finite.
    float W = w > 0 ? static_cast<float>(w) : 1.0f;
    float H = h > 0 ? static_cast<float>(h) : 1.0f;
    float offset[2] = {0.0f, 0.0f};
    // Without a renderer the offset stays zero, so the projection can be computed before one is
    // loaded.
    if (RendererImplementation* r = BXI_GetRenderer()) r->GetPixelOffset(offset);
    const float p0 = BXI_GetGraphicsState().projection_parameters[0];
    const float p1 = BXI_GetGraphicsState().projection_parameters[1];
    const float p2 = BXI_GetGraphicsState().projection_parameters[2];

    // S and T together turn pixels into -1..1 with y pointing down. With an 800 x 600 target and
    // no offset, x 0 becomes -1 and x 800 becomes 1, while y 0 becomes 1 and y 600 becomes -1.
    float S[16], T[16], M[16], MT[16];
    SetIdentity(S);
    S[0] = 2.0f / W;
    S[5] = -2.0f / H;
    SetIdentity(T);
    T[3] = -1.0f - 2.0f * offset[0] / W;
    T[7] = 1.0f + 2.0f * offset[1] / H;
    memset(M, 0, sizeof M);
    // BX_Graphics_SetProjectionParameters stores only values with p0 < p2, which keeps this
    // divisor from being zero.
    const float range = p2 / (p2 - p0);
    M[0] = 9.0f * p1;
    M[5] = 9.0f * p1;
    M[10] = range;
    M[11] = 0.99f * 8.0f * p1 - p0 * range;
    // The bottom row makes w = z + 8 * p1. At z = p1 this equals the 9 * p1 scale of x and y, so
    // pixels map one to one at that depth: with p1 = 100, both are 900. Larger z shrinks the
    // picture.
    M[14] = 1.0f;
    M[15] = 8.0f * p1;
    BXI_MultiplyMatrices(MT, M, T);
    BXI_MultiplyMatrices(out, MT, S);
}

void BXI_GetViewTransformTop(float out[16]) { TopOrIdentity(BXI_GetGraphicsState().view, out); }
void BXI_GetWorldTransformTop(float out[16]) { TopOrIdentity(BXI_GetGraphicsState().world, out); }

// Pushes and pops of view and world rebuild the cache at once; this covers the case where the
// valid flag has been cleared elsewhere.
void BXI_UpdateWorldViewCache() {
    if (!BXI_GetGraphicsState().world_view_valid) RecomputeWorldView();
}

// The new entry replaces the one below instead of combining with it. Null pushes the default
// projection as computed now, and the stored copy does not follow a later change of render target.
void BX_CALL BX_Graphics_PushProjectionTransform(const float* matrix) {
    TransformStack& s = BXI_GetGraphicsState().projection;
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

// The given matrix stands alone and is not multiplied with the view below it; null pushes
// identity.
void BX_CALL BX_Graphics_PushViewTransform(const float* matrix) {
    TransformStack& s = BXI_GetGraphicsState().view;
    if (!PushTransform(s, "BX_Graphics_PushViewTransform: view transform stack is full (max size %d), transform not "
                          "pushed."))
        return;
    ++s.top;
    if (matrix)
        memcpy(s.matrices[s.top], matrix, 16 * sizeof(float));
    else
        SetIdentity(s.matrices[s.top]);
    // The cached position came from the previous view, so BX_Graphics_GetViewPosition has to
    // derive it again.
    BXI_GetGraphicsState().view_position_valid = false;
    RecomputeWorldView();
}

// World transforms nest: the new entry is current top x matrix, so the pushed matrix applies first
// and its parent second. With a parent that moves x by 10 and a pushed scale of 2, x = 1 ends at
// 12.
void BX_CALL BX_Graphics_PushWorldTransform(const float* matrix) {
    TransformStack& s = BXI_GetGraphicsState().world;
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
    // top moves only after the product is complete, because the multiplication reads the old top.
    memcpy(s.matrices[++s.top], m, sizeof m);
    RecomputeWorldView();
}

void BX_CALL BX_Graphics_PopProjectionTransform(void) {
    PopTransform(BXI_GetGraphicsState().projection, "BX_Graphics_PopProjectionTransform: called too many times.");
}

void BX_CALL BX_Graphics_PopViewTransform(void) {
    if (!PopTransform(BXI_GetGraphicsState().view, "BX_Graphics_PopViewTransform: called too many times.")) return;
    BXI_GetGraphicsState().view_position_valid = false;
    RecomputeWorldView();
}

void BX_CALL BX_Graphics_PopWorldTransform(void) {
    if (!PopTransform(BXI_GetGraphicsState().world, "BX_Graphics_PopWorldTransform: called too many times.")) return;
    // When the last entry goes, slot 0 is reset so it does not keep the popped matrix.
    // TopOrIdentity does not read the slot while the stack is empty.
    if (BXI_GetGraphicsState().world.top < 0) SetIdentity(BXI_GetGraphicsState().world.matrices[0]);
    RecomputeWorldView();
}

// With an empty stack the default projection is computed afresh on each call, so it follows the
// currently bound target. Null is handed back untouched.
float* BX_CALL BX_Graphics_PeekProjectionTransform(float* out) {
    if (!out) return out;
    if (BXI_GetGraphicsState().projection.top < 0)
        BXI_GetDefaultProjection(out);
    else
        memcpy(out, BXI_GetGraphicsState().projection.matrices[BXI_GetGraphicsState().projection.top], 16 * sizeof(float));
    return out;
}

float* BX_CALL BX_Graphics_PeekViewTransform(float* out) {
    if (out) TopOrIdentity(BXI_GetGraphicsState().view, out);
    return out;
}

float* BX_CALL BX_Graphics_PeekWorldTransform(float* out) {
    if (out) TopOrIdentity(BXI_GetGraphicsState().world, out);
    return out;
}

// The position is the translation column of the inverted view matrix: a view that moves points by
// (0, 0, 5) gives (0, 0, -5). The returned pointer refers to shared state, so its values can
// change with a later call after a view push or pop.
const float* BX_CALL BX_Graphics_GetViewPosition(void) {
    if (!BXI_GetGraphicsState().view_position_valid) {
        float m[16];
        TopOrIdentity(BXI_GetGraphicsState().view, m);
        BXI_InvertMatrix(m);
        BXI_GetGraphicsState().view_position[0] = m[3];
        BXI_GetGraphicsState().view_position[1] = m[7];
        BXI_GetGraphicsState().view_position[2] = m[11];
        BXI_GetGraphicsState().view_position_valid = true;
    }
    return BXI_GetGraphicsState().view_position;
}

void BX_CALL BX_Graphics_SetProjectionParameters(float p0, float p1, float p2) {
    BXI_FlushBatch();
    // Written as a negated comparison so that equal or reversed values are refused. The stored
    // parameters then stay as they were, although the batch has already been flushed.
    if (!std::isfinite(p0) || !std::isfinite(p2) || !(p0 < p2)) return;
    BXI_GetGraphicsState().projection_parameters[0] = p0;
    BXI_GetGraphicsState().projection_parameters[1] = p1;
    BXI_GetGraphicsState().projection_parameters[2] = p2;
    // The top entry is overwritten with a new default projection, even if it was pushed with a
    // matrix of its own. An empty stack needs nothing, since peeking computes the default on
    // demand.
    if (BXI_GetGraphicsState().projection.top >= 0) BXI_GetDefaultProjection(BXI_GetGraphicsState().projection.matrices[BXI_GetGraphicsState().projection.top]);
}
