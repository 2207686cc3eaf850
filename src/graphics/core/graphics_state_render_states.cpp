// The graphics state: the render-state cache (the 32 states, their set flags) in front of the
// renderer.
#include "graphics/core/graphics_state.h"

#include "base/report.h"
#include "graphics/core/graphics_state_internal.h"
#include "graphics/core/renderer_setup.h"

// Remembers the last value given for each render state so that repeats cost neither a flush nor a
// device call. The bool and int setters return at once when the entry is marked set and holds the
// same value; otherwise they flush the batch, store the value and call the matching renderer
// setter. Clearing the flags keeps the values, so the getters still answer while the next set of a
// state goes through to the renderer again.
void BXI_ClearRenderStateFlags() {
    for (RenderStateEntry& e : BXI_GetGraphicsState().render_states) e.set = false;
}

namespace {
bool InCache(int state) { return state >= 0 && state < BX_RENDER_STATE_COUNT; }
}  // namespace

void BX_CALL BX_Graphics_SetRenderStateb(int state, bool value) {
    if (InCache(state)) {
        RenderStateEntry& e = BXI_GetGraphicsState().render_states[state];
        // The flag is needed besides the value: a fresh entry holds false, so a first call with
        // false would otherwise be taken for a repeat and never reach the device.
        if (e.set && e.b == value) return;
        // Must come before the renderer call below, so geometry collected under the old value is
        // still drawn with it.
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
    // A state outside the table must not index it; it skips the cache and goes straight to the
    // switch.
    if (InCache(state)) {
        RenderStateEntry& e = BXI_GetGraphicsState().render_states[state];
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

// No float state is passed to the renderer. The value is only kept for
// BX_Graphics_GetRenderStatef, and the popup appears on every call, repeats included.
void BX_CALL BX_Graphics_SetRenderStatef(int state, float value) {
    if (InCache(state)) {
        RenderStateEntry& e = BXI_GetGraphicsState().render_states[state];
        if (!e.set || e.f != value) {
            e.set = true;
            e.f = value;
        }
    }
    BXI_Popup(BX_LOG_WARNING, "SetRenderStatef (%d, %g) state not supported with this method.", state,
              static_cast<double>(value));
}

// The getters read the cache, not the device, and do not look at the set flag.
bool BX_CALL BX_Graphics_GetRenderStateb(int state) { return InCache(state) ? BXI_GetGraphicsState().render_states[state].b : false; }
float BX_CALL BX_Graphics_GetRenderStatef(int state) { return InCache(state) ? BXI_GetGraphicsState().render_states[state].f : 0.0f; }
int BX_CALL BX_Graphics_GetRenderStatei(int state) { return InCache(state) ? BXI_GetGraphicsState().render_states[state].i : 0; }
