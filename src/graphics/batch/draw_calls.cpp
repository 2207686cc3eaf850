// Drawing entries: geometry of the quads and lines, the clears and DrawTriangles.
#include "graphics/batch/draw_calls.h"

#include <cmath>
#include <cstring>

#include "base/report.h"
#include "graphics/batch/batch_internal.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_implementation.h"
#include "image/bitmap_record.h"

namespace {

// Read for every quad: held here so that the hot path makes no call for it.
GraphicsState& g_requested = BXI_GetGraphicsState();

// The graphics state's quad template: top-left, top-right, bottom-left, bottom-right, with z
// and colour kept by the state's setters.
BX_BatchVertex* Quad() { return BXI_GetGraphicsState().quad_template; }

// Rejects infinities as well as NaN, so neither can reach vertex positions or texture coordinates
// through the checked arguments.
bool Finite(float v) { return std::isfinite(v); }

// Reads the by-pointer arguments; false when one is missing (logged: a caller error) or not a
// finite number. A value that is not finite is skipped silently, like a null bitmap: both can
// come from a game's per-frame state and would otherwise flood the log every frame.
bool ReadArguments(const char* caller, std::initializer_list<const float*> pointers, float* out) {
    // The index follows the position in the list, and the message counts from 1: with x given and
    // y null it reports argument 2. On a false return, out may be partly filled and must not be
    // used. It needs room for as many floats as there are pointers.
    int i = 0;
    for (const float* p : pointers) {
        if (!p) {
            BXI_Print(BX_LOG_ERROR, "%s: argument %d is null, nothing drawn.", caller, i + 1);
            return false;
        }
        if (!Finite(*p)) return false;
        out[i++] = *p;
    }
    return true;
}

// A null bitmap and a bitmap still loading are skipped without a message.
bool Drawable(BitmapRecord* bitmap) { return bitmap && BXI_IsBitmapDrawable(bitmap); }

// Looks at the alpha of the current draw colour, so only entries that draw with the template's
// colour may use it to skip work. Entries with colours of their own, such as
// BX_Graphics_DrawBitmapLine, must not.
bool AlphaVisible() { return g_requested.color[3] > 0.0f; }

// Writes x and y only. Depth and colour in the template stay as the state's setters left them, and
// texture coordinates stay from the previous call until they are set too.
void SetPositions(float x0, float y0, float x1, float y1) {
    BX_BatchVertex* g_quad = Quad();
    g_quad[0].x = x0; g_quad[0].y = y0;
    g_quad[1].x = x1; g_quad[1].y = y0;
    g_quad[2].x = x0; g_quad[2].y = y1;
    g_quad[3].x = x1; g_quad[3].y = y1;
}

// The corner order must match SetPositions, otherwise the image comes out mirrored or twisted.
void SetTextureArea(float left, float top, float right, float bottom) {
    BX_BatchVertex* g_quad = Quad();
    g_quad[0].u = left;  g_quad[0].v = top;
    g_quad[1].u = right; g_quad[1].v = top;
    g_quad[2].u = left;  g_quad[2].v = bottom;
    g_quad[3].u = right; g_quad[3].v = bottom;
}

// A bitmap may cover only part of its texture, so its own area is used instead of 0 to 1.
void SetBitmapTextureArea(const BitmapRecord* bitmap) {
    const BitmapHardwareData& h = bitmap->hardware;
    SetTextureArea(h.left, h.top, h.right, h.bottom);
}

int VertexColorOrder() { return BXI_GetVertexColorOrderInUse(); }

// Keeps alpha and green in place and exchanges the lowest and third bytes: 0xFF112233 becomes
// 0xFF332211. Applying it twice gives back the input.
uint32_t SwapRedBlue(uint32_t color) {
    return (color & 0xFF00FF00u) | ((color >> 16) & 0xFFu) | ((color & 0xFFu) << 16);
}

}  // namespace

void BX_CALL BX_Graphics_ClearScreen(float r, float g, float b) { BX_Graphics_ClearScreenWithAlpha(r, g, b, 1.0f); }

void BX_CALL BX_Graphics_ClearScreenWithAlpha(float r, float g, float b, float a) {
    // Quads still waiting in the batch were requested before the clear. Without the flush they
    // would be drawn after it and stay visible.
    BXI_FlushBatchRenderer();
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (renderer) renderer->ClearColor(r, g, b, a);
}

void BX_CALL BX_Graphics_ClearDepth(float depth) {
    BXI_FlushBatchRenderer();
    // The batch has already been flushed here, so even a call that ends up clearing nothing splits
    // the batch.
    if (!BX_Graphics_GetRenderStateb(BX_RENDER_STATE_DEPTH_WRITE)) {
        if (BXI_IsDeveloperMode()) {
            BXI_Popup(BX_LOG_WARNING,
                      "BX_Graphics_ClearDepth: Depth writes are disabled, calling ClearDepth() has no effect. Enable "
                      "depth writes first.");
        }
        return;
    }
    // When a colour target is bound without a depth target, there is no depth buffer belonging to
    // it, so the clear is left out. With no colour target bound the clear goes ahead.
    const RenderTargetSet& targets = BXI_GetGraphicsState().bound_targets;
    bool color = false;
    for (BitmapRecord* target : targets.color) color = color || target;
    if (color && !targets.depth) return;
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (renderer) renderer->ClearDepth(depth);
}

void BX_CALL BX_Graphics_DrawBitmap(BitmapRecord* bitmap, const float* x, const float* y) {
    // The hot path: the checks of ReadArguments inline.
    if (!x || !y || !Finite(*x) || !Finite(*y)) {
        // The slow path runs the same checks again only to get the log message for a null pointer.
        // Its result can be ignored because at least one check is already known to fail.
        float a[2];
        ReadArguments("BX_Graphics_DrawBitmap", {x, y}, a);
        return;
    }
    if (!Drawable(bitmap) || !AlphaVisible()) return;
    const float x0 = *x, y0 = *y;
    // Straight into the batch buffer with the template's depth and colour.
    BXI_BatchAppendBitmapRect(bitmap, x0, y0, x0 + static_cast<float>(bitmap->width),
                              y0 + static_cast<float>(bitmap->height));
}

void BX_CALL BX_Graphics_DrawSubBitmap(BitmapRecord* bitmap, const float* x, const float* y, const float* left,
                                       const float* top, const float* right, const float* bottom) {
    static const char* caller = "BX_Graphics_DrawSubBitmap";
    float a[6];
    if (!ReadArguments(caller, {x, y, left, top, right, bottom}, a)) return;
    // Equal edges pass and give an empty quad; only a right or bottom edge before its opposite is
    // an error.
    if (a[4] < a[2] || a[5] < a[3]) {
        BXI_Print(BX_LOG_ERROR, "%s: negative size (%g x %g), nothing drawn.", caller, a[4] - a[2], a[5] - a[3]);
        return;
    }
    if (!Drawable(bitmap)) return;
    // The sizes are divisors below, so an empty bitmap has to stop here.
    if (bitmap->width <= 0 || bitmap->height <= 0) return;
    SetPositions(a[0], a[1], a[0] + (a[4] - a[2]), a[1] + (a[5] - a[3]));
    const BitmapHardwareData& h = bitmap->hardware;
    const float w = static_cast<float>(bitmap->width), ht = static_cast<float>(bitmap->height);
    // Turns pixel edges into the bitmap's part of the texture. For a bitmap 64 wide whose area
    // runs from 0 to 0.5, left 16 and right 48 become 0.125 and 0.375, and the quad is 32 wide.
    // Edges outside the bitmap are not clamped.
    SetTextureArea(h.left + (a[2] / w) * (h.right - h.left), h.top + (a[3] / ht) * (h.bottom - h.top),
                   h.left + (a[4] / w) * (h.right - h.left), h.top + (a[5] / ht) * (h.bottom - h.top));
    BXI_BatchAppendQuad(bitmap, Quad());
}

void BX_CALL BX_Graphics_DrawBitmapRotated(BitmapRecord* bitmap, const float* x, const float* y,
                                           const float* angle, const float* scale) {
    float a[4];
    if (!ReadArguments("BX_Graphics_DrawBitmapRotated", {x, y, angle, scale}, a)) return;
    if (!Drawable(bitmap)) return;
    const float s = a[3];
    const float hw = static_cast<float>(bitmap->width) * s / 2.0f;
    const float hh = static_cast<float>(bitmap->height) * s / 2.0f;
    float cx = a[0], cy = a[1];
    // An odd size puts the half extent between pixels, so the centre moves back by half a scaled
    // pixel. At scale 1 and angle 0, width 5 spans x - 3 to x + 2, with edges on whole pixels,
    // while width 4 spans x - 2 to x + 2.
    if (bitmap->width % 2 != 0) cx -= s / 2.0f;
    if (bitmap->height % 2 != 0) cy -= s / 2.0f;
    const float c = std::cos(a[2]), sn = std::sin(a[2]);
    BX_BatchVertex* g_quad = Quad();
    // Corner offsets from the centre in the template's order. Each is scaled already and is
    // rotated by the angle in radians; a positive angle turns the x axis towards positive y.
    const float offsets[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i][0], dy = offsets[i][1];
        g_quad[i].x = cx + dx * c - dy * sn;
        g_quad[i].y = cy + dx * sn + dy * c;
    }
    SetBitmapTextureArea(bitmap);
    BXI_BatchAppendQuad(bitmap, Quad());
}

void BX_CALL BX_Graphics_DrawBitmapLine(BitmapRecord* bitmap, const float* p1, const float* p2, float width1,
                                        float width2, const float* color1, const float* color2) {
    static const char* caller = "BX_Graphics_DrawBitmapLine";
    if (!p1 || !p2 || !color1 || !color2) {
        BXI_Print(BX_LOG_ERROR, "%s: a point or colour argument is null, nothing drawn.", caller);
        return;
    }
    float a[6];
    if (!ReadArguments(caller, {&p1[0], &p1[1], &p2[0], &p2[1], &width1, &width2}, a)) return;
    if (!Drawable(bitmap)) return;
    // This is the line's direction turned by a quarter, so the ends are widened across the line.
    // From (0,0) to (10,0) the normal is (0,-1), and a width1 of 4 puts the first two corners at
    // (0,2) and (0,-2).
    const float dx = a[3] - a[1], dy = a[0] - a[2];
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction and would divide by zero. The negated comparison also
    // turns away NaN.
    if (!(length >= 1e-6f)) return;
    const float nx = dx / length, ny = dy / length;
    const float h1 = a[4] / 2.0f, h2 = a[5] / 2.0f;
    BX_BatchVertex* g_quad = Quad();
    g_quad[0].x = a[0] - nx * h1; g_quad[0].y = a[1] - ny * h1;
    g_quad[1].x = a[0] + nx * h1; g_quad[1].y = a[1] + ny * h1;
    g_quad[2].x = a[2] - nx * h2; g_quad[2].y = a[3] - ny * h2;
    g_quad[3].x = a[2] + nx * h2; g_quad[3].y = a[3] + ny * h2;
    SetBitmapTextureArea(bitmap);
    // The end colours go into a copy, because the template's packed colour must survive for later
    // calls that draw with the current colour.
    BX_BatchVertex quad[4];
    memcpy(quad, g_quad, sizeof(quad));
    const int order = VertexColorOrder();
    quad[0].color = quad[1].color = BXI_PackVertexColor(color1, order);
    quad[2].color = quad[3].color = BXI_PackVertexColor(color2, order);
    BXI_BatchAppendQuad(bitmap, quad);
}

void BX_CALL BX_Graphics_DrawBitmapQuad(BitmapRecord* bitmap, const BX_BatchVertex* vertices) {
    if (!vertices) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_DrawBitmapQuad: vertices are null, nothing drawn.");
        return;
    }
    // A null bitmap is allowed and gives an untextured quad; only a bitmap that exists but is not
    // drawable is skipped.
    if (bitmap && !BXI_IsBitmapDrawable(bitmap)) return;
    BX_BatchVertex quad[4];
    memcpy(quad, vertices, sizeof(quad));
    // Caller colours are 0xAARRGGBB, so red and blue change places when the order in use is 0. The
    // work is done on a copy, leaving the caller's array as it was.
    const bool swap = VertexColorOrder() == 0;
    for (BX_BatchVertex& v : quad) {
        if (swap) v.color = SwapRedBlue(v.color);
        if (bitmap) {
            const BitmapHardwareData& h = bitmap->hardware;
            // The caller's 0 to 1 range is mapped into the bitmap's area: with an area from 0.25
            // to 0.75, u = 1 becomes 0.75.
            v.u = h.left + v.u * (h.right - h.left);
            v.v = h.top + v.v * (h.bottom - h.top);
        }
    }
    BXI_BatchAppendQuad(bitmap, quad);
}

void BX_CALL BX_Graphics_DrawRectangle(const float* x, const float* y, const float* width, const float* height) {
    float a[4];
    if (!ReadArguments("BX_Graphics_DrawRectangle", {x, y, width, height}, a)) return;
    if (a[2] < 0.0f || a[3] < 0.0f) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_DrawRectangle: negative size (%g x %g), nothing drawn.", a[2], a[3]);
        return;
    }
    if (!AlphaVisible()) return;
    SetPositions(a[0], a[1], a[0] + a[2], a[1] + a[3]);
    // All corners share one texture point, so nothing varies across the rectangle but its
    // position.
    SetTextureArea(0.5f, 0.5f, 0.5f, 0.5f);
    BXI_BatchAppendQuad(nullptr, Quad());
}

void BX_CALL BX_Graphics_DrawLine(const float* x1, const float* y1, const float* x2, const float* y2) {
    float a[4];
    if (!ReadArguments("BX_Graphics_DrawLine", {x1, y1, x2, y2}, a)) return;
    // Both ends start as the first template vertex, which brings along the current depth and
    // packed colour.
    BX_BatchVertex line[2] = {Quad()[0], Quad()[0]};
    line[0].x = a[0]; line[0].y = a[1];
    line[1].x = a[2]; line[1].y = a[3];
    for (BX_BatchVertex& v : line) v.u = v.v = 0.0f;
    BXI_BatchAppendLine(&line[0], &line[1]);
}

void BX_CALL BX_Graphics_DrawLineVertices(const BX_BatchVertex* vertices) {
    if (!vertices) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_DrawLineVertices: vertices are null, nothing drawn.");
        return;
    }
    // The caller must supply two consecutive vertices; only the pointer itself is checked.
    BXI_BatchAppendLine(&vertices[0], &vertices[1]);
}

void BX_CALL BX_Graphics_DrawTriangles(BitmapRecord* bitmap, const BX_BatchVertex* vertices, int vertex_count,
                                       const uint16_t* indices, int index_count) {
    static const char* caller = "BX_Graphics_DrawTriangles";
    BatchRendererState& batch = BXI_GetBatchRendererState();
    // This call does not go through the quad buffer, so waiting quads are flushed first to keep
    // the drawing order. State, primitive and texture are set before the arguments are checked, so
    // a rejected call still leaves them changed.
    BXI_FlushBatchRenderer();
    BXI_ApplyBatchState();
    BXI_SetBatchPrimitive(BATCH_PRIMITIVE_TRIANGLES);
    BXI_BatchBindTexture(0, bitmap);  // a bitmap without a GPU texture binds nothing
    if (vertex_count > BX_STREAMING_CAPACITY) {
        BXI_Popup(BX_LOG_WARNING,
                  "Too many vertices (%d) for DrawTriangles call. Draw using vertex and index buffers instead. "
                  "Maximum is %d. Not drawing anything for this call.",
                  vertex_count, BX_STREAMING_CAPACITY);
        return;
    }
    if (index_count > BX_STREAMING_CAPACITY) {
        BXI_Popup(BX_LOG_WARNING,
                  "Too many indices (%d) for DrawTriangles call. Draw using vertex and index buffers instead. "
                  "Maximum is %d. Not drawing anything for this call.",
                  index_count, BX_STREAMING_CAPACITY);
        return;
    }
    if (vertex_count < 0 || index_count < 0 || (vertex_count > 0 && !vertices) || (index_count > 0 && !indices)) {
        BXI_Print(BX_LOG_ERROR, "%s: invalid vertices (%d) or indices (%d), nothing drawn.", caller, vertex_count,
                  index_count);
        return;
    }
    // Each index is checked before anything is copied, since one past the vertices would make the
    // draw read outside the data of this call.
    for (int i = 0; i < index_count; ++i) {
        if (indices[i] >= vertex_count) {
            BXI_Print(BX_LOG_ERROR, "%s: index %d refers to vertex %d of %d, nothing drawn.", caller, i, indices[i],
                      vertex_count);
            return;
        }
    }
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    HeapIndexBuffer* ib = batch.streaming_indices[batch.streaming_pair];
    HeapVertexBuffer* vb = batch.streaming_vertices[batch.streaming_pair];
    if (!renderer || !ib || !vb) return;
    void* memory = renderer->LockIndexBuffer(ib);
    if (memory && index_count > 0) memcpy(memory, indices, static_cast<size_t>(index_count) * sizeof(uint16_t));
    renderer->UnlockIndexBuffer(ib);
    void* vertex_memory = renderer->LockVertexBuffer(vb);
    if (vertex_memory && vertex_count > 0) {
        memcpy(vertex_memory, vertices, static_cast<size_t>(vertex_count) * sizeof(BX_BatchVertex));
    }
    renderer->UnlockVertexBuffer(vb);
    BXI_BindPendingShader();
    // Drawing needs bound targets and both copies in place. Leftover indices are dropped by the
    // division: 7 indices draw 2 triangles.
    if (!BXI_AreBatchTargetsUnbound() && memory && vertex_memory) {
        renderer->DrawIndexedTriangles(vb, vertex_count, ib, index_count / 3, 0);
    }
    // Alternates between the two buffer pairs, so the next call does not overwrite the pair just
    // handed to a draw.
    batch.streaming_pair ^= 1;
}
