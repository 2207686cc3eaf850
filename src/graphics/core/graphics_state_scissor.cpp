// The graphics state: the scissor stack, clamped to the bound render target.
#include "graphics/core/graphics_state.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/report.h"
#include "core/engine_state.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state_internal.h"

using graphics_state::ReadyRenderer;

// Turns nested scissor rectangles into the one rectangle the device uses. A push cuts the new
// rectangle down to the one below it and stores the result as edges; ApplyScissorTop converts the
// top entry back to position and size and hands it to BX_Graphics_SetScissorRectangle. That
// function maps it to back buffer pixels when no colour target is bound, limits it and passes it
// to the renderer. Popping the last entry switches scissoring off.
bool BX_CALL BX_Graphics_SetScissorRectangle(int x, int y, int width, int height) {
    // Refused before the flush, so neither the batch nor the device is touched.
    if (width <= 0 || height <= 0) return false;
    BXI_FlushBatch();
    int limit_w = 0, limit_h = 0;
    const BitmapRecord* target = BXI_GetGraphicsState().bound_targets.color[0];
    // With a colour target bound, the coordinates are already pixels of that target, so neither
    // autoscale nor overlay zoom applies.
    if (target) {
        limit_w = target->width;
        limit_h = target->height;
    } else {
        const AutoscaleState& a = BXI_GetAutoscaleState();
        // The offset moves the position only: with a scale of 2 and an offset of 10, x = 5 becomes
        // 20 and a width of 100 becomes 200.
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
        // Compared after autoscaling, in back buffer pixels. A rectangle covering the whole back
        // buffer is exempt from the zoom below and so keeps covering all of it.
        bool whole = x == 0 && y == 0 && width == bw && height == bh;
        // At a zoom of 1, within a millionth, the overlay offsets are skipped too. With zoom 0.5
        // and offset 100, x = 40 becomes 120 and a width of 200 becomes 100.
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
    // Moving the left edge to 0 takes the part outside off the width, so the right edge stays: x =
    // -10 with width 100 becomes 0 with 90. The same goes for the top edge below.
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

// Leaves the scissor stack alone, so the next push or pop with an entry remaining sets a rectangle
// again.
void BX_CALL BX_Graphics_DisableScissorRectangle(void) {
    BXI_FlushBatch();
    if (RendererImplementation* r = ReadyRenderer()) r->DisableScissorRectangle();
}

namespace {
void ApplyScissorTop() {
    const int32_t* rect = BXI_GetGraphicsState().scissor[BXI_GetGraphicsState().scissor_top];
    // Needs at least one entry on the stack. The difference is taken in 64 bits because disjoint
    // rectangles can give a right edge far left of the left one, below the int32 range. Only the
    // lower limit is checked, since cutting never makes a rectangle wider than the int width it
    // was pushed with.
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
    // The top index is 31 when all 32 entries are in use.
    if (BXI_GetGraphicsState().scissor_top > BX_SCISSOR_STACK_SIZE - 2) {
        BXI_Popup(BX_LOG_ERROR,
                  "BX_Graphics_PushScissorRectangle: scissor rectangle stack overflow (%d):make sure each push "
                  "operation matches pop in each frame.",
                  BX_SCISSOR_STACK_SIZE);
        return;
    }
    // The sums are made in 64 bits and clamped: x = 2147483000 with width 1000 gives a right edge
    // of 2147483647 instead of overflowing.
    int32_t rect[4] = {x, y, ClampToInt32(int64_t{x} + width), ClampToInt32(int64_t{y} + height)};
    // Keeps the larger left and top and the smaller right and bottom. With 0, 0, 100, 100 below,
    // pushing a 100 x 100 rectangle at 50, 50 has edges 50, 50, 150, 150 and is stored as 50, 50,
    // 100, 100.
    if (BXI_GetGraphicsState().scissor_top >= 0) {
        const int32_t* prev = BXI_GetGraphicsState().scissor[BXI_GetGraphicsState().scissor_top];
        if (prev[0] > rect[0]) rect[0] = prev[0];
        if (prev[1] > rect[1]) rect[1] = prev[1];
        if (prev[2] < rect[2]) rect[2] = prev[2];
        if (prev[3] < rect[3]) rect[3] = prev[3];
    }
    memcpy(BXI_GetGraphicsState().scissor[++BXI_GetGraphicsState().scissor_top], rect, sizeof rect);
    ApplyScissorTop();
}

void BX_CALL BX_Graphics_PopScissorRectangle(void) {
    if (BXI_GetGraphicsState().scissor_top < 0) {
        BXI_GetGraphicsState().scissor_top = -1;
        BXI_Popup(BX_LOG_ERROR,
                  "BX_Graphics_PopScissorRectangle: too many pop operations called! Make sureonly one pop is called "
                  "per each push each frame.");
        return;
    }
    --BXI_GetGraphicsState().scissor_top;
    if (BXI_GetGraphicsState().scissor_top < 0) {
        // Flushed while the scissor is still on, so what was collected under it is still clipped.
        BXI_FlushBatch();
        if (RendererImplementation* r = ReadyRenderer()) r->DisableScissorRectangle();
        return;
    }
    // The entry now on top was already cut to those beneath it when pushed, so applying it alone
    // is enough.
    ApplyScissorTop();
}
