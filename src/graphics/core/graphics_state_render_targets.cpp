// The graphics state: the render-target stack, binding and unbinding targets, and the sizes
// the other graphics code reads.
#include "graphics/core/graphics_state.h"

#include "base/report.h"
#include "graphics/core/graphics_state_internal.h"
#include "graphics/core/render_target.h"
#include "graphics/core/renderer_setup.h"

using graphics_state::ReadyRenderer;

namespace {

// Binds sets of colour and depth targets and keeps the stack that lets nested drawing return to
// the earlier set. A push binds the set, stores it and pushes a projection and a world transform
// with it; a pop binds the set beneath, removes the top and pops both transforms. An all-null set
// stands for the back buffer, and the base entry pushed at initialisation is such a set.
// bound_targets records what was last bound, while the stack records what was asked for, so the
// two can differ after a refused set.
bool IsRenderTarget(const BitmapRecord* bitmap) {
    return bitmap && (bitmap->flags & BITMAP_FLAG_RENDER_TARGET);
}

}  // namespace

void BXI_SetRenderTargets(const RenderTargetSet* targets) {
    if (!targets) return;
    // The whole set is checked before anything changes, so a bad entry leaves the earlier binding
    // in force. Cube maps need a side from 0 to 5; for other textures the side is not looked at.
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
    // Binding the same set again ends here, with no flush and no new viewport.
    if (BXI_SameRenderTargets(*targets, BXI_GetGraphicsState().bound_targets)) return;
    if (BXI_GetGraphicsState().targets_unbound) {
        BXI_FlushBatch();
        BXI_GetGraphicsState().targets_unbound = false;
    }
    // A colour target whose GPU data is not loaded cannot be bound. The batch is flushed, the
    // refusal is marked in targets_unbound, and bound_targets keeps the earlier set.
    for (int i = 0; i < 4; ++i) {
        const BitmapRecord* c = targets->color[i];
        if (c && !c->hardware.loaded) {
            BXI_FlushBatch();
            BXI_GetGraphicsState().targets_unbound = true;
            return;
        }
    }
    if (RendererImplementation* r = ReadyRenderer()) {
        // The order matters: the flush draws the collected geometry into the old targets, then the
        // texture units let go of the new ones, so that no texture is sampled while it is being
        // drawn to, and only then are they bound.
        BXI_FlushBatch();
        BXI_GetBatchHooks().release_target_textures(targets);
        r->SetRenderTargets(targets);
        // The viewport covers the whole first colour target. A set without one, depth-only sets
        // included, gets the back buffer's size.
        int w = 0, h = 0;
        if (targets->color[0]) {
            w = targets->color[0]->hardware.texture_width;
            h = targets->color[0]->hardware.texture_height;
        } else {
            BXI_GetBackBufferSize(&w, &h);
        }
        r->SetViewport(0, 0, w, h, 0.0f, 1.0f);
    }
    BXI_GetGraphicsState().bound_targets = *targets;
}

bool BXI_IsBoundRenderTarget(const BitmapRecord* bitmap) {
    // Unused slots of the bound set are null, so a null bitmap would otherwise match one of them.
    if (!bitmap) return false;
    for (const BitmapRecord* color : BXI_GetGraphicsState().bound_targets.color)
        if (color == bitmap) return true;
    return BXI_GetGraphicsState().bound_targets.depth == bitmap;
}

void BXI_UnbindRenderTarget(const BitmapRecord* bitmap) {
    // An empty set binds the back buffer.
    const RenderTargetSet empty = {};
    BXI_SetRenderTargets(&empty);
    BXArray<RenderTargetSet>& stack = BXI_GetGraphicsState().render_targets;
    // Entries are overwritten rather than removed, so the stack keeps its depth and later pops
    // still match their pushes. A set is replaced as a whole even if only one slot holds the
    // bitmap. The bitmap must not be null, as null would match sets without a depth target.
    for (int i = 0; i < stack.Count(); ++i) {
        bool holds = stack[i].depth == bitmap;
        for (const BitmapRecord* color : stack[i].color) holds = holds || color == bitmap;
        if (holds) stack[i] = empty;
    }
}

void BXI_PushBaseRenderTarget() {
    BXI_GetGraphicsState().render_targets.Clear();
    BXI_GetGraphicsState().render_targets.Push(RenderTargetSet{});
}

void BX_CALL BX_Graphics_PushRenderTargets(const RenderTargetSet* targets) {
    // Null asks for the back buffer.
    RenderTargetSet set = targets ? *targets : RenderTargetSet{};
    BXI_SetRenderTargets(&set);
    // Pushed even when the bind above was refused, so that the matching pop always has an entry to
    // remove.
    BXI_GetGraphicsState().render_targets.Push(set);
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
    BXArray<RenderTargetSet>& stack = BXI_GetGraphicsState().render_targets;
    // The last entry is the base and is never popped, so a count of 1 already means too many pops.
    if (stack.Count() <= 1) {
        BXI_Popup(BX_LOG_WARNING,
                  "BX_Graphics_PopRenderTarget: Render target stack is empty! You've called PopRenderTarget() too "
                  "many times. The number of PushRenderTarget(s) and PopRenderTarget calls during a render frame "
                  "needs to be the same.");
    } else {
        // Flushed here explicitly because BXI_SetRenderTargets returns without a flush when the
        // set beneath equals the bound one.
        BXI_FlushBatch();
        // With three entries this binds index 1 and then drops index 2. The entry is read in
        // place, before the stack changes.
        BXI_SetRenderTargets(&stack[stack.Count() - 2]);
        stack.Pop();
    }
    // Takes back the two transforms of BX_Graphics_PushRenderTargets, in reverse order.
    BX_Graphics_PopWorldTransform();
    BX_Graphics_PopProjectionTransform();
}

BitmapRecord* BX_CALL BX_Graphics_PeekRenderTarget(void) {
    const BXArray<RenderTargetSet>& stack = BXI_GetGraphicsState().render_targets;
    // Null can mean an empty stack, the back buffer, or a set without a first colour target.
    return stack.Count() > 0 ? stack[stack.Count() - 1].color[0] : nullptr;
}

void BX_CALL BX_Graphics_GetRenderTargetSize(int* width, int* height) {
    int w = 0, h = 0;
    const BXArray<RenderTargetSet>& stack = BXI_GetGraphicsState().render_targets;
    // Looks at the stack, not at bound_targets. With only the base entry left the back buffer's
    // size is used.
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
    // A limit of 0 means it is unknown; the sizes are then left as they are, values below 1
    // included.
    if (m == 0) return;
    // Reported before clamping so that the message shows the requested size. With a limit of 2048,
    // 4096 x 0 gives the popup and ends as 2048 x 1; a size that is merely too small is raised
    // without a message.
    if (*width > m || *height > m)
        BXI_Popup(BX_LOG_WARNING, "%s: bitmap '%s' has too large dimension(s) (%i, %i), each dimension is clamped to %i.",
                  caller ? caller : "", name ? name : "NULL", *width, *height, m);
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
    if (*width > m) *width = m;
    if (*height > m) *height = m;
}
