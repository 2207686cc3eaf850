// Batch renderer: state, flushing, appending and the texture, shader and sampler state.
#include "graphics/batch/batch_renderer.h"

#include <cstring>

#include "base/report.h"
#include "core/api/interface_tables.h"
#include "graphics/batch/batch_internal.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_implementation.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/core/shader_record.h"
#include "graphics/core/vertex_format.h"

namespace {

// Shared by all functions here. Vertices wait in the locked buffer, counted by collected, and are
// drawn with whatever is bound at the flush. So anything that changes texture, shader, primitive
// or sampler state has to flush before it makes the change.
BatchRendererState g_batch;
// Read for every quad: held here so that the hot path makes no call for it.
GraphicsState& g_requested = BXI_GetGraphicsState();

bool SameSampler(const int32_t a[3], const int32_t b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

void* WhiteTextureHandle() {
    BitmapRecord* white = g_batch.white_texture;
    return white ? BXI_GetBitmapTextureHandle(white) : nullptr;
}

// The texture unit 0 gets when nothing is bound explicitly.
void* UntexturedHandle() {
    return (g_batch.pending_shader && g_batch.pending_shader == g_batch.default_shader) ? WhiteTextureHandle()
                                                                                        : nullptr;
}

// Must follow the same condition as UntexturedHandle, so that the bitmap and the handle recorded
// for unit 0 belong together.
BitmapRecord* UntexturedBitmap() {
    return (g_batch.pending_shader && g_batch.pending_shader == g_batch.default_shader) ? g_batch.white_texture
                                                                                        : nullptr;
}

void BindUnit(RendererImplementation* renderer, int unit, BitmapRecord* bitmap, void* handle) {
    // Handles are compared, not bitmaps: two bitmaps that share one texture cause no flush, and
    // bound_bitmaps then keeps the earlier one.
    if (handle == g_batch.bound_textures[unit]) return;
    // The waiting vertices still need the old texture, so they are drawn before it is replaced.
    BXI_FlushBatchRenderer();
    g_batch.bound_bitmaps[unit] = bitmap;
    g_batch.bound_textures[unit] = handle;
    renderer->SetTexture(unit, handle);
}

void LockCurrentBuffer(RendererImplementation* renderer) {
    HeapVertexBuffer* buffer = g_batch.batch_buffers[g_batch.buffer_index];
    // With no buffer or a failed lock this is null, and the append functions then drop what they
    // are given.
    g_batch.locked = buffer ? static_cast<BX_BatchVertex*>(renderer->LockVertexBuffer(buffer)) : nullptr;
}

}  // namespace

BatchRendererState& BXI_GetBatchRendererState() { return g_batch; }

bool BXI_AreBatchTargetsUnbound() { return BXI_GetGraphicsState().targets_unbound; }

void BXI_FlushBatchRenderer() {
    // An empty batch keeps its buffer locked and its place in the ring, so repeated flushes cost
    // next to nothing.
    if (g_batch.collected == 0) return;
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (!renderer) return;
    HeapVertexBuffer* buffer = g_batch.batch_buffers[g_batch.buffer_index];
    // The buffer is unlocked before the draw call reads from it.
    if (buffer && buffer->locked) {
        renderer->UnlockVertexBuffer(buffer);
        g_batch.locked = nullptr;
    }
    BXI_BindPendingShader();
    // With no targets bound the vertices are discarded, yet the ring still advances and the count
    // is cleared below.
    if (!BXI_AreBatchTargetsUnbound()) {
        if (g_batch.primitive == BATCH_PRIMITIVE_LINES) {
            renderer->DrawIndexedLines(buffer, g_batch.line_indices, g_batch.collected / 2);
        } else {
            // Every four vertices make one quad of two triangles: 12 collected vertices are 3
            // quads, and 12 * 2 / 4 gives 6 triangles. As lines the same 12 would be 6 pairs.
            renderer->DrawIndexedTriangles(buffer, g_batch.collected, g_batch.quad_indices, g_batch.collected * 2 / 4, 0);
        }
    }
    // The next vertices go into another buffer than the one just drawn. The index moves before the
    // lock, because LockCurrentBuffer takes the buffer at the index.
    g_batch.buffer_index = (g_batch.buffer_index + 1) % BX_BATCH_BUFFER_COUNT;
    LockCurrentBuffer(renderer);
    g_batch.collected = 0;
}

void BXI_BindPendingShader() {
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (!renderer) return;
    // Choosing a shader only records it as pending; the renderer hears of it here, right before a
    // draw.
    if (g_batch.pending_shader != g_batch.bound_shader) {
        renderer->SetShader(g_batch.pending_shader);
        g_batch.bound_shader = g_batch.pending_shader;
    }
    // Runs for an unchanged shader as well, since the transforms may have moved on since the last
    // draw.
    if (g_batch.bound_shader) BXI_PrepareShaderForDraw(g_batch.bound_shader);
}

void BXI_SetBatchPrimitive(int32_t primitive) {
    // Lines and quads share the vertex buffers but are drawn with different indices, so one batch
    // never mixes them.
    if (g_batch.primitive == primitive) return;
    BXI_FlushBatchRenderer();
    g_batch.primitive = primitive;
}

void BXI_ApplyBatchState() {
    GraphicsState& requested = BXI_GetGraphicsState();
    // Clearing g_batch.applied forces a full pass even when no requested setting has changed; a
    // changed shader override relies on that.
    if (g_batch.applied && !requested.batch_state_changed) return;
    g_batch.applied = true;
    requested.batch_state_changed = false;
    // Vertices already waiting were appended under the old blend and sampler state, so they are
    // drawn before the renderer gets the new one.
    BXI_FlushBatchRenderer();
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (!renderer) return;
    if (requested.blend_mode != g_batch.applied_blend) {
        renderer->SetBlendMode(requested.blend_mode);
        g_batch.applied_blend = requested.blend_mode;
    }
    for (int unit = 0; unit < BX_TEXTURE_UNIT_COUNT; ++unit) {
        const BatchSamplerState& overrides = g_batch.shader_overrides[unit];
        BatchSamplerState& applied = g_batch.applied_units[unit];
        int32_t address[3];
        int32_t filter[3];
        for (int i = 0; i < 3; ++i) {
            // A non-zero value from the shader wins over the requested one, and zero leaves the
            // choice to the request. This is decided per component, so a shader can fix one axis
            // and leave the others.
            address[i] = overrides.address[i] ? overrides.address[i] : requested.texture_address[unit][i];
            filter[i] = overrides.filter[i] ? overrides.filter[i] : requested.texture_filter[unit][i];
        }
        // A triple is sent only when it differs from the last one sent and has no zero left in it,
        // as zero stands for not set.
        if (!SameSampler(address, applied.address) && address[0] && address[1] && address[2]) {
            renderer->SetTextureAddressMode(unit, address[0], address[1], address[2]);
            memcpy(applied.address, address, sizeof(address));
        }
        if (!SameSampler(filter, applied.filter) && filter[0] && filter[1] && filter[2]) {
            // The renderer takes minification before magnification.
            renderer->SetTextureFilter(unit, filter[1], filter[0], filter[2]);
            memcpy(applied.filter, filter, sizeof(filter));
        }
    }
}

void BXI_BatchAppendQuad(BitmapRecord* bitmap, const BX_BatchVertex vertices[4]) {
    // Outside a frame, or after a failed lock, the quad is dropped.
    if (!g_batch.locked) return;
    BXI_ApplyBatchState();
    if (g_batch.primitive != BATCH_PRIMITIVE_TRIANGLES) BXI_SetBatchPrimitive(BATCH_PRIMITIVE_TRIANGLES);
    void* handle = bitmap ? BXI_GetBitmapTextureHandle(bitmap) : UntexturedHandle();
    if (handle != g_batch.bound_textures[0]) {
        BindUnit(BXI_GetBatchRenderer(), 0, bitmap ? bitmap : UntexturedBitmap(), handle);
    }
    if (!g_batch.locked) return;  // a flush could not lock the next buffer
    // The target address is worked out only now: each step above may flush, which switches the
    // buffer and sets collected back to zero.
    memcpy(g_batch.locked + g_batch.collected, vertices, 4 * sizeof(BX_BatchVertex));
    g_batch.collected += 4;
    // Flushing as soon as the buffer is full means the next append finds room for its four
    // vertices without a check. This relies on the capacity being a multiple of four.
    if (g_batch.collected >= BX_BATCH_BUFFER_VERTICES) BXI_FlushBatchRenderer();
}

namespace {

// One rect the long way: state applied, primitive and texture switched as needed, the buffer
// flushed once full.
void AppendBitmapRectChecked(const GraphicsState& state, const BatchBitmapRect& r) {
    if (!g_batch.locked) return;
    if (!g_batch.applied || state.batch_state_changed) BXI_ApplyBatchState();
    if (g_batch.primitive != BATCH_PRIMITIVE_TRIANGLES) BXI_SetBatchPrimitive(BATCH_PRIMITIVE_TRIANGLES);
    void* handle = BXI_GetBitmapTextureHandle(r.bitmap);
    if (handle != g_batch.bound_textures[0]) BindUnit(BXI_GetBatchRenderer(), 0, r.bitmap, handle);
    if (!g_batch.locked) return;
    // Straight into the buffer: no round trip of the positions through the template.
    const BX_BatchVertex* t = state.quad_template;
    const BitmapHardwareData& h = r.bitmap->hardware;
    BX_BatchVertex* q = g_batch.locked + g_batch.collected;
    // Corners run left top, right top, left bottom, right bottom, the order the quad indices are
    // used with. Positions and texture coordinates come from the rect and its bitmap, depth and
    // colour from the matching template corner.
    q[0] = {r.x0, r.y0, t[0].z, t[0].color, h.left, h.top};
    q[1] = {r.x1, r.y0, t[1].z, t[1].color, h.right, h.top};
    q[2] = {r.x0, r.y1, t[2].z, t[2].color, h.left, h.bottom};
    q[3] = {r.x1, r.y1, t[3].z, t[3].color, h.right, h.bottom};
    g_batch.collected += 4;
    if (g_batch.collected >= BX_BATCH_BUFFER_VERTICES) BXI_FlushBatchRenderer();
}

}  // namespace

void BXI_BatchAppendBitmapRects(const BatchBitmapRect* rects, int count) {
    const GraphicsState& state = g_requested;
    int i = 0;
    while (i < count) {
        // The short path of a run (glyphs of one atlas): with the state applied, triangles
        // collected and the texture bound, the rects that share that texture and leave the
        // buffer short of full go straight in; the checks and the template are read once.
        if (g_batch.locked && g_batch.applied && !state.batch_state_changed &&
            g_batch.primitive == BATCH_PRIMITIVE_TRIANGLES) {
            const int collected = g_batch.collected;
            // Counts the quads that fit while leaving the buffer short of full. With a capacity of
            // 16 and 4 collected, (16 - 1 - 4) / 4 is 2, which stops at 12; the quad that reaches
            // 16 must take the checked path, because only that one flushes.
            const int room = (BX_BATCH_BUFFER_VERTICES - 1 - collected) / 4;
            const int n = count - i < room ? count - i : room;
            const void* const bound = g_batch.bound_textures[0];
            const BX_BatchVertex* t = state.quad_template;
            const float z0 = t[0].z, z1 = t[1].z, z2 = t[2].z, z3 = t[3].z;
            const uint32_t c0 = t[0].color, c1 = t[1].color, c2 = t[2].color, c3 = t[3].color;
            BX_BatchVertex* q = g_batch.locked + collected;
            int k = 0;
            for (; k < n; ++k) {
                const BatchBitmapRect& r = rects[i + k];
                // The first rect with another texture ends the run; rebinding needs a flush, which
                // would make q stale.
                if (BXI_GetBitmapTextureHandle(r.bitmap) != bound) break;
                const BitmapHardwareData& h = r.bitmap->hardware;
                q[0] = {r.x0, r.y0, z0, c0, h.left, h.top};
                q[1] = {r.x1, r.y0, z1, c1, h.right, h.top};
                q[2] = {r.x0, r.y1, z2, c2, h.left, h.bottom};
                q[3] = {r.x1, r.y1, z3, c3, h.right, h.bottom};
                q += 4;
            }
            // Nothing in the loop flushes, so the count can be written back once, covering the k
            // quads really stored.
            g_batch.collected = collected + 4 * k;
            i += k;
            if (i == count) return;
        }
        // Takes the rect that ended the run: it binds the new texture or fills and flushes the
        // buffer, after which the loop can try the short path again. While no buffer is locked,
        // each rect ends up here and is dropped.
        AppendBitmapRectChecked(state, rects[i]);
        ++i;
    }
}

void BXI_BatchAppendBitmapRect(BitmapRecord* bitmap, float x0, float y0, float x1, float y1) {
    const GraphicsState& state = g_requested;
    void* handle = BXI_GetBitmapTextureHandle(bitmap);
    // The direct write below is allowed only if nothing would need a flush. A quad that would fill
    // the buffer is sent the long way too, as this function never flushes by itself.
    if (!g_batch.locked || !g_batch.applied || state.batch_state_changed ||
        g_batch.primitive != BATCH_PRIMITIVE_TRIANGLES || handle != g_batch.bound_textures[0] ||
        g_batch.collected + 4 >= BX_BATCH_BUFFER_VERTICES) {
        const BatchBitmapRect rect = {bitmap, x0, y0, x1, y1};
        BXI_BatchAppendBitmapRects(&rect, 1);
        return;
    }
    const BX_BatchVertex* t = state.quad_template;
    const BitmapHardwareData& h = bitmap->hardware;
    BX_BatchVertex* q = g_batch.locked + g_batch.collected;
    q[0] = {x0, y0, t[0].z, t[0].color, h.left, h.top};
    q[1] = {x1, y0, t[1].z, t[1].color, h.right, h.top};
    q[2] = {x0, y1, t[2].z, t[2].color, h.left, h.bottom};
    q[3] = {x1, y1, t[3].z, t[3].color, h.right, h.bottom};
    g_batch.collected += 4;
}

void BXI_BatchAppendLine(const BX_BatchVertex* a, const BX_BatchVertex* b) {
    // Primitive, texture and state are settled before the buffer is tested, since each of them can
    // flush and so change both the locked pointer and the count.
    BXI_SetBatchPrimitive(BATCH_PRIMITIVE_LINES);
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    // Lines carry no bitmap, so unit 0 gets the same texture as an untextured quad: white under
    // the default shader, none under another one.
    if (renderer) BindUnit(renderer, 0, UntexturedBitmap(), UntexturedHandle());
    BXI_ApplyBatchState();
    if (!g_batch.locked) return;
    g_batch.locked[g_batch.collected] = *a;
    g_batch.locked[g_batch.collected + 1] = *b;
    g_batch.collected += 2;
    if (g_batch.collected >= BX_BATCH_BUFFER_VERTICES) BXI_FlushBatchRenderer();
}

void BXI_BatchBindTexture(int unit, BitmapRecord* bitmap) {
    if (unit < 0 || unit >= BX_TEXTURE_UNIT_COUNT) return;
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (!renderer) return;
    void* handle;
    if (bitmap) {
        // A bitmap whose texture is not loaded gives a null handle, which unbinds the unit instead
        // of falling back to white.
        handle = BXI_GetBitmapTextureHandle(bitmap);
    } else if (unit == 0) {
        // Unit 0 has a fallback of its own; the other units are simply emptied.
        bitmap = UntexturedBitmap();
        handle = UntexturedHandle();
    } else {
        handle = nullptr;
    }
    BindUnit(renderer, unit, bitmap, handle);
}

void BXI_SetBatchShader(ShaderRecord* shader) {
    // Null and a shader the renderer holds no handle for both mean the default shader.
    if (!shader || !shader->renderer_handle) shader = g_batch.default_shader;
    if (shader == g_batch.pending_shader) return;
    // Must come before the assignment: the flush binds pending_shader, so the waiting vertices
    // would otherwise be drawn with the new shader.
    BXI_FlushBatchRenderer();
    g_batch.pending_shader = shader;
    if (!shader) return;
    for (int unit = 0; unit < BX_TEXTURE_UNIT_COUNT && unit < shader->texture_input_count; ++unit) {
        const ShaderTextureInput& input = shader->texture_inputs[unit];
        // The first input without a name ends the list.
        if (!input.name) break;
        if (input.default_bitmap) BXI_BatchBindTexture(unit, input.default_bitmap);
        BatchSamplerState& overrides = g_batch.shader_overrides[unit];
        const int32_t* address = input.address;
        const int32_t* filter = input.filter;
        // The overrides are only stored here. Clearing applied makes the next BXI_ApplyBatchState
        // merge them with the requested settings and send the result.
        if (!SameSampler(address, overrides.address) || !SameSampler(filter, overrides.filter)) {
            memcpy(overrides.address, address, sizeof(overrides.address));
            memcpy(overrides.filter, filter, sizeof(overrides.filter));
            g_batch.applied = false;
        }
    }
}

void BX_CALL BX_Graphics_SetShader(ShaderRecord* shader) {
    // A shader that is not uploaded is ignored and the current one stays; null passes on and
    // selects the default.
    if (shader && !(shader->flags & SHADER_FLAG_UPLOADED)) return;
    BXI_SetBatchShader(shader);
}

void BXI_PrepareShaderForDraw(ShaderRecord* shader) {
    if (!shader || !(shader->flags & SHADER_FLAG_UPLOADED)) return;
    float storage[4][16];
    ShaderTransformMatrices matrices;
    BXI_GetShaderTransformMatrices(&matrices, storage);
    // The flag is handed through the vertex, pixel and general constants in turn, and its final
    // value is kept in the shader for the next draw.
    bool in_step = (shader->flags & SHADER_FLAG_CONSTANTS_IN_STEP) != 0;
    BXI_UpdateShaderTransformConstants(&shader->constants[SHADER_CONSTANTS_VERTEX], matrices, &in_step);
    BXI_UpdateShaderTransformConstants(&shader->constants[SHADER_CONSTANTS_PIXEL], matrices, &in_step);
    BXI_UpdateShaderTransformConstants(&shader->constants[SHADER_CONSTANTS_GENERAL], matrices, &in_step);
    if (in_step) {
        shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;
    } else {
        shader->flags &= static_cast<uint8_t>(~SHADER_FLAG_CONSTANTS_IN_STEP);
    }
}

void BXI_ResetBatchRendererState() {
    // Zero counts as never sent, so the next apply sees each non-zero sampler setting as changed
    // and sends it again.
    memset(&g_batch.applied_units, 0, sizeof(g_batch.applied_units));
    memset(&g_batch.shader_overrides, 0, sizeof(g_batch.shader_overrides));
    g_batch.applied_blend = 0;
    g_batch.applied = false;
    GraphicsState& requested = BXI_GetGraphicsState();
    for (int unit = 0; unit < BX_TEXTURE_UNIT_COUNT; ++unit) {
        for (int i = 0; i < 3; ++i) {
            requested.texture_address[unit][i] = BX_TEXTURE_ADDRESS_CLAMP;
            requested.texture_filter[unit][i] = BX_TEXTURE_FILTER_LINEAR;
        }
    }
    requested.blend_mode = BX_BLEND_MODE_ALPHA;
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (renderer) {
        for (int unit = 0; unit < BX_TEXTURE_UNIT_COUNT; ++unit) {
            BitmapRecord* bitmap = unit == 0 ? UntexturedBitmap() : nullptr;
            BindUnit(renderer, unit, bitmap, unit == 0 ? UntexturedHandle() : nullptr);
        }
    }
    BXI_ResetDrawingDefaults();
    if (renderer && g_batch.bound_shader != g_batch.default_shader) renderer->SetShader(g_batch.default_shader);
    // Pending and bound are set to the same shader, so the next flush does not bind it a second
    // time.
    g_batch.pending_shader = g_batch.default_shader;
    g_batch.bound_shader = g_batch.default_shader;
    // With applied cleared above, this pass cannot return early and sends the defaults at once.
    BXI_ApplyBatchState();
}

void BXI_FillDrawInterface(BX_DrawInterface* table) {
    if (table) table->BX_Draw_DrawQuad = BX_Draw_DrawQuad;
}

// For draws that bypass the batch: what is waiting goes out first, which keeps the drawing order,
// then state and shader are brought up to date as for a flush. False means there is no renderer or
// no target, and the caller must not draw.
bool BXI_PrepareDirectDraw() {
    BXI_FlushBatchRenderer();
    BXI_FlushBatchRenderer();
    BXI_ApplyBatchState();
    BXI_SetBatchPrimitive(BATCH_PRIMITIVE_TRIANGLES);
    BXI_BindPendingShader();
    return BXI_GetBatchRenderer() && !BXI_AreBatchTargetsUnbound();
}

void BX_CALL BX_Draw_DrawQuad(int vertex_format, const void* vertices) {
    if (!BXI_PrepareDirectDraw()) return;
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    int slot;
    // Each accepted format has its own buffer in quad_format_buffers; for any other value nothing
    // is drawn.
    switch (vertex_format) {
        case 1: slot = 0; break;
        case 15: slot = 1; break;
        case 47: slot = 2; break;
        case 111: slot = 3; break;
        default: return;
    }
    if (!vertices) {
        BXI_Print(BX_LOG_ERROR, "BX_Draw_DrawQuad: no vertices given, nothing drawn.");
        return;
    }
    HeapVertexBuffer* buffer = g_batch.quad_format_buffers[slot];
    if (!buffer) return;
    void* memory = renderer->LockVertexBuffer(buffer);
    // The caller's data must hold four whole vertices of the given format, as the size copied is
    // four times its stride.
    if (memory) memcpy(memory, vertices, static_cast<size_t>(4 * BXI_GetVertexFormatStride(vertex_format)));
    renderer->UnlockVertexBuffer(buffer);
    // Uses the start of the batch's quad indices: 4 vertices, 2 triangles.
    if (memory) renderer->DrawIndexedTriangles(buffer, 4, g_batch.quad_indices, 2, 0);
}

void BXI_ResetDrawingDefaults() {
    // Through the API table, as the text settings' entries live with the text drawing.
    BX_Interface* api = BXI_GetInterface();
    BX_GraphicsInterface* graphics = api ? api->graphics : nullptr;
    const float one = 1.0f;
    // The table or a single entry may still be empty, so each is tested before the call.
    if (graphics && graphics->BX_Graphics_SetTextTransform) graphics->BX_Graphics_SetTextTransform(1.0f, 1.0f, 0.0f);
    if (graphics && graphics->BX_Graphics_SetTextAlignment) graphics->BX_Graphics_SetTextAlignment(0);
    BX_Graphics_SetAlpha(&one);
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    // The renderer's colour order selects the setter; without a renderer the second one is used.
    // Both are given full intensity.
    if (renderer && renderer->GetVertexColorOrder() == 0) {
        BX_Graphics_SetColorRGBA(&one, &one, &one);
    } else {
        BX_Graphics_SetColor(&one, &one, &one);
    }
    BX_Graphics_SetBlendMode(BX_BLEND_MODE_ALPHA);
}

void BXI_BeginBatchFrame() {
    g_batch.drawing = true;
    BXI_ResetBatchRendererState();
    // BXI_EndBatchFrame leaves no buffer locked, so a new frame has to lock one before anything
    // can be appended.
    if (!g_batch.locked && BXI_GetBatchRenderer()) LockCurrentBuffer(BXI_GetBatchRenderer());
}

void BXI_EndBatchFrame() {
    BXI_ResetDrawingDefaults();
    BXI_FlushBatchRenderer();
    // Read after the flush, which may have moved on to the next buffer and locked it; that is the
    // one to be unlocked here.
    HeapVertexBuffer* buffer = g_batch.batch_buffers[g_batch.buffer_index];
    if (BXI_GetBatchRenderer() && buffer && buffer->locked) BXI_GetBatchRenderer()->UnlockVertexBuffer(buffer);
    // From here until the next frame begins, the append functions find no buffer and drop their
    // input.
    g_batch.locked = nullptr;
    g_batch.drawing = false;
}
