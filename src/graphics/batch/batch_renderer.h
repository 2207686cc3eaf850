// The batch renderer: collects immediate 2D drawing (quads, lines) into locked vertex buffers
// and draws it with as few renderer calls as possible, owns the built-in shaders, the white
// texture and the per-unit texture and sampler state, and fills the draw sub-table.
//
// Rules:
// - Main thread only. Every renderer call made here happens on a state change or on a full
//   buffer (96 quads, 192 lines); appending is a compare and a 96-byte copy.
// - Requested state (what the program set, kept in the graphics state) and applied state (what
//   the renderer last got) are kept apart; BXI_ApplyBatchState sends only the differences, and
//   only after a flush, so that what was collected is drawn with the state it was collected
//   under.
// - A shader's texture inputs override the requested sampler state per component (non-zero
//   components win) until the next reset.
// - Appends do nothing while no batch buffer is locked (before initialisation, after
//   shutdown). Draws are skipped while the render targets are marked unbound.
// - The renderer is the bound one (renderer set-up); with none bound nothing is drawn. The
//   set-up and the graphics state reach this module through the hooks it installs
//   (BXI_InstallBatchRendererHooks).
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

struct ShaderRecord;
struct BitmapRecord;
struct HeapVertexBuffer;
struct HeapIndexBuffer;
class RendererImplementation;

constexpr int BX_BATCH_BUFFER_COUNT = 16;
constexpr int BX_BATCH_BUFFER_VERTICES = 384;  // 96 quads or 192 lines
constexpr int BX_BATCH_QUAD_INDICES = 576;
constexpr int BX_BATCH_LINE_INDICES = 384;
constexpr int BX_STREAMING_CAPACITY = 16384;   // vertices and indices of one DrawTriangles call
constexpr int BX_TEXTURE_UNIT_COUNT = 8;

enum BatchPrimitive : int32_t { BATCH_PRIMITIVE_LINES = 0, BATCH_PRIMITIVE_TRIANGLES = 1 };

struct BatchSamplerState {
    int32_t address[3];  // u, v, w (0 = not set)
    int32_t filter[3];   // magnification, minification, mip (0 = not set)
};

struct BatchRendererState {
    int32_t primitive;
    bool applied;  // requested state has been compared with the applied one

    int32_t applied_blend;
    BatchSamplerState applied_units[BX_TEXTURE_UNIT_COUNT];
    BatchSamplerState shader_overrides[BX_TEXTURE_UNIT_COUNT];

    BitmapRecord* bound_bitmaps[BX_TEXTURE_UNIT_COUNT];
    void* bound_textures[BX_TEXTURE_UNIT_COUNT];

    HeapVertexBuffer* batch_buffers[BX_BATCH_BUFFER_COUNT];  // renderer vertex buffer handles, format 7
    int32_t buffer_index;
    BX_BatchVertex* locked;  // memory of the current batch buffer, null when none is locked
    int32_t collected;       // vertices collected in it

    HeapIndexBuffer* quad_indices;
    HeapIndexBuffer* line_indices;
    HeapIndexBuffer* streaming_indices[2];
    HeapVertexBuffer* streaming_vertices[2];
    int32_t streaming_pair;
    HeapVertexBuffer* quad_format_buffers[4];  // formats 1, 15, 47, 111

    ShaderRecord* default_shader;
    ShaderRecord* distance_field_shader;
    ShaderRecord* text_shader;
    ShaderRecord* pending_shader;
    ShaderRecord* bound_shader;
    BitmapRecord* white_texture;
    bool drawing;  // between the frame's start and end
};

BatchRendererState& BXI_GetBatchRendererState();

void BXI_InitializeBatchRenderer();
// The frame's start: marks the batch as drawing, resets its state and locks the current batch
// buffer when none is locked. The frame's end: flushes, unlocks and forgets the buffer, and
// marks the batch as not drawing (appends then do nothing until the next start).
void BXI_BeginBatchFrame();
void BXI_EndBatchFrame();
void BXI_FreeBatchRendererBuffers();
void BXI_ResetBatchRendererState();
void BXI_ResetDrawingDefaults();
void BXI_FlushBatchRenderer();
void BXI_ApplyBatchState();
void BXI_BatchAppendQuad(BitmapRecord* bitmap, const BX_BatchVertex vertices[4]);
// Quads of loaded bitmaps' texture areas from (x0, y0) to (x1, y1) with the graphics state's
// quad template's colours and depth, in order: what BXI_BatchAppendQuad appends for each,
// written straight into the batch buffer (text appends its glyphs this way). Rects that share
// the bound texture while the state is applied and the buffer has room take the same short
// path as a DrawBitmap, with the state tested once for all of them.
struct BatchBitmapRect {
    BitmapRecord* bitmap;
    float x0, y0, x1, y1;
};
void BXI_BatchAppendBitmapRects(const BatchBitmapRect* rects, int count);
// One such quad: the path of every DrawBitmap, kept short for the common case (state applied,
// texture bound, room in the buffer) and the same as BXI_BatchAppendBitmapRects otherwise.
void BXI_BatchAppendBitmapRect(BitmapRecord* bitmap, float x0, float y0, float x1, float y1);
void BXI_BatchAppendLine(const BX_BatchVertex* a, const BX_BatchVertex* b);
void BXI_BatchBindTexture(int unit, BitmapRecord* bitmap);
void BXI_SetBatchShader(ShaderRecord* shader);
// The program's shader for what it draws next (null: the default one); a shader without an
// uploaded program is ignored.
void BX_CALL BX_Graphics_SetShader(ShaderRecord* shader);
void BXI_PrepareShaderForDraw(ShaderRecord* shader);

// Switches the primitive type, flushing what was collected under the other one.
void BXI_SetBatchPrimitive(int32_t primitive);
// Binds the pending shader when it differs from the bound one and prepares it for a draw.
void BXI_BindPendingShader();
// Before a draw that does not go through the collected vertices (the draw sub-table's quads,
// program vertex buffers): draws what was collected, switches to triangles, sends the batch
// state (blend, addressing, filters) and binds the pending shader with its transform
// constants up to date. False when nothing may be drawn (no renderer, targets unbound).
bool BXI_PrepareDirectDraw();


// Releases the white texture and both built-in shaders' programs and records (renderer
// shutdown, before BXI_FreeBatchRendererBuffers).
void BXI_ReleaseBatchRendererResources();

// Installs the batch renderer's hooks into the graphics state (flush, texture binding, render
// targets) and its part of the renderer set-up's resource hooks (shader translation set-up,
// reloading .xml shaders, the batch renderer itself, freeing programs and the batch's
// resources), and the bitmap lookup of Shader XML texture sources. Filling the graphics
// sub-table does it.
void BXI_InstallBatchRendererHooks();

// True while the bound render targets are marked unbound (draws are skipped).
bool BXI_AreBatchTargetsUnbound();

// Program vertex-buffer draws (buffer_draws.cpp): prepared as the batch's own direct draws.
void BX_CALL BX_Graphics_DrawVertexBuffer(VertexBufferRecord* vertices, IndexBufferRecord* indices);
void BX_CALL BX_Graphics_DrawVertexBufferRange(VertexBufferRecord* vertices, IndexBufferRecord* indices,
                                               const int* first_index, const int* index_count);
void BX_CALL BX_Graphics_DrawVertexBufferInstanced(VertexBufferRecord* vertices, IndexBufferRecord* indices,
                                                   int instances);

// The one-entry draw sub-table.
void BX_CALL BX_Draw_DrawQuad(int vertex_format, const void* vertices);
void BXI_FillDrawInterface(BX_DrawInterface* table);
