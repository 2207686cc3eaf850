// Program vertex-buffer draws: each is prepared as the batch renderer prepares its own direct
// draws (what was collected is drawn first, the program's shader, blend mode and sampler state
// apply), then goes to the renderer while it is ready.
#include "base/report.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/vertex_buffers.h"

namespace {

// Gives null while the renderer is not ready, so callers need a single test for both "not ready"
// and "none bound".
RendererImplementation* ReadyRenderer() { return BXI_IsRendererReady() ? BXI_GetRenderer() : nullptr; }

}  // namespace

void BX_CALL BX_Graphics_DrawVertexBufferRange(VertexBufferRecord* vertices, IndexBufferRecord* indices,
                                               const int* first_index, const int* index_count) {
    if (!vertices || !indices || !first_index || !index_count) return;
    int first = *first_index, count = *index_count;
    // The sum is made in 64 bits, so a huge first plus count cannot wrap round and pass. A range
    // may end exactly at the buffer's end: 30 + 6 is accepted for 36 indices, 30 + 7 is not.
    if (first < 0 || count < 0 || int64_t{first} + count > indices->index_count) {
        BXI_Print(BX_LOG_ERROR,
                  "BX_Graphics_DrawVertexBufferRange: indices %d to %d are outside the buffer's %d indices.", first,
                  first + (count > 0 ? count : 0), indices->index_count);
        return;
    }
    if (!BXI_PrepareDirectDraw()) return;
    RendererImplementation* renderer = ReadyRenderer();
    if (!renderer) return;
    HeapVertexBuffer* vh = vertices->renderer_handle;
    // The renderer takes triangles, so indices beyond a multiple of three are dropped: first 6 and
    // count 7 draw two triangles from index 6. The start is an index position and need not be a
    // multiple of three.
    renderer->DrawIndexedTriangles(vh, vh ? vh->vertex_count : 0, indices->renderer_handle, count / 3, first);
}

// Draws the whole buffer as a range from 0, so the range check and preparation are shared.
void BX_CALL BX_Graphics_DrawVertexBuffer(VertexBufferRecord* vertices, IndexBufferRecord* indices) {
    if (!vertices || !indices) return;
    int first = 0, count = indices->index_count;
    BX_Graphics_DrawVertexBufferRange(vertices, indices, &first, &count);
}

// Draws the whole index buffer once per instance. It has no range to check, so it prepares the
// draw and calls the renderer itself instead of going through BX_Graphics_DrawVertexBufferRange.
void BX_CALL BX_Graphics_DrawVertexBufferInstanced(VertexBufferRecord* vertices, IndexBufferRecord* indices,
                                                   int instances) {
    if (!vertices || !indices) return;
    if (!BXI_PrepareDirectDraw()) return;
    RendererImplementation* renderer = ReadyRenderer();
    if (!renderer) return;
    HeapVertexBuffer* vh = vertices->renderer_handle;
    renderer->DrawIndexedTrianglesInstanced(vh, vh ? vh->vertex_count : 0, indices->renderer_handle,
                                            indices->index_count / 3, instances);
}
