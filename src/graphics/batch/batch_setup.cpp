// Batch renderer set-up and release: buffers, the built-in shaders and the white texture.
//
// Rules:
// - BXI_InitializeBatchRenderer runs after every renderer initialisation and creates
//   everything anew; BXI_ReleaseBatchRendererResources and BXI_FreeBatchRendererBuffers undo
//   it at renderer shutdown.
// - The records of bound textures and the bound shader are forgotten when the buffers are
//   freed, so a restarted renderer gets every unit and the shader bound again.
#include <cstring>

#include "base/report.h"
#include "graphics/batch/batch_internal.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/batch/builtin_shaders.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_implementation.h"
#include "graphics/core/shader_record.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/shaders/shader_manager.h"
#include "shadertool/shader_xml/shader_xml_reader.h"

namespace {

// The position here is also the index into quad_format_buffers: entry 2 (format 47) is the buffer
// at quad_format_buffers[2]. Reordering this list changes which buffer each index stands for.
constexpr int kQuadFormats[4] = {1, 15, 47, 111};

// The renderer picks code from the two null-ended tables into one buffer per shader stage, and the
// record is then built from that code and the XML description. When the renderer finds nothing it
// can use, the result is null, and the caller stores that null as the shader.
ShaderRecord* CreateBuiltInShader(RendererImplementation* renderer, const char* name, const char* shader_xml,
                                  const char* const* sources, const void* const* binaries) {
    BXByteBuffer code[SHADER_STAGE_COUNT];
    if (!renderer->GetBuiltInShaderCode(sources, binaries, code)) return nullptr;
    return BXI_CreateShaderFromMemory(name, shader_xml, code);
}

// Creates an index buffer and fills it once. The indices are 16-bit, so the copy is count * 2
// bytes: 1152 bytes for the 576 quad indices.
HeapIndexBuffer* CreateIndexBuffer(RendererImplementation* renderer, int count, const uint16_t* indices) {
    HeapIndexBuffer* buffer = renderer->CreateIndexBuffer(count, 4);
    if (!buffer) return nullptr;
    void* memory = renderer->LockIndexBuffer(buffer);
    if (memory) memcpy(memory, indices, static_cast<size_t>(count) * sizeof(uint16_t));
    renderer->UnlockIndexBuffer(buffer);
    return buffer;
}

// Takes the handle by reference so that the caller's field becomes null and a second call does
// nothing. A buffer still locked is unlocked first; at shutdown that can be the batch buffer being
// collected into.
void FreeVertexBuffer(RendererImplementation* renderer, HeapVertexBuffer*& buffer) {
    if (!buffer) return;
    if (buffer->locked) renderer->UnlockVertexBuffer(buffer);
    renderer->FreeVertexBuffer(buffer);
    buffer = nullptr;
}

// Follows the same order as FreeVertexBuffer: unlock if locked, free, then clear the caller's
// handle.
void FreeIndexBuffer(RendererImplementation* renderer, HeapIndexBuffer*& buffer) {
    if (!buffer) return;
    if (buffer->locked) renderer->UnlockIndexBuffer(buffer);
    renderer->FreeIndexBuffer(buffer);
    buffer = nullptr;
}

}  // namespace

// Makes a 16x16 RGBA8 bitmap with every byte 255. Its texels read as (1, 1, 1, 1), so the default
// shader's product of colour and texel leaves the vertex colour unchanged, and untextured drawing
// needs no shader of its own. The result is null when the bitmap could not be created.
BitmapRecord* BXI_CreateWhiteTexture() {
    // Through the API table, as every engine area reaches the bitmap manager's services.
    BitmapCreateParameters parameters = {};
    parameters.format = BX_TEXTURE_FORMAT_RGBA8;
    parameters.texture_type = BX_TEXTURE_TYPE_2D;
    parameters.mip_levels = 1;
    parameters.width = 16;
    parameters.height = 16;
    parameters.depth = 1;
    parameters.render_target = 0;
    BitmapRecord* white = BX_Graphics_CreateBitmap("WHITE_TEXTURE", &parameters);
    BXI_Print(BX_LOG_INFO, "Created default white texture.");
    if (white && white->pixels) {
        BXI_Print(BX_LOG_INFO, "Setting white texture pixels (size %dx%d).", white->pixel_width, white->pixel_height);
        // The size comes from the record, not from the parameters above; at 16x16 it is 16 * 16 *
        // 4 = 1024 bytes. The refresh has to follow the fill, since it is what passes the changed
        // pixels on.
        memset(white->pixels, 0xFF, static_cast<size_t>(white->pixel_width) * static_cast<size_t>(white->pixel_height) * 4);
        BXI_Print(BX_LOG_INFO, "Refreshing default white texture...");
        BX_Graphics_RefreshBitmap(white);
    }
    BXI_Print(BX_LOG_INFO, "Initialized default white texture.");
    return white;
}

// Gives up what the batch renderer owns: the white texture and the two built-in shader records.
// The program's own shaders are not freed here, even when one of them is pending.
void BXI_ReleaseBatchRendererResources() {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    if (batch.white_texture) BX_Graphics_ReleaseBitmap(batch.white_texture);
    batch.white_texture = nullptr;
    BXI_FreeShaderRecord(batch.default_shader);
    // Both fields may hold the same record, which must be freed only once.
    if (batch.distance_field_shader != batch.default_shader) BXI_FreeShaderRecord(batch.distance_field_shader);
    batch.default_shader = nullptr;
    batch.distance_field_shader = nullptr;
    // These two only refer to shaders owned elsewhere, so they are cleared without freeing.
    batch.text_shader = nullptr;
    batch.pending_shader = nullptr;
}

// Without a bound renderer this returns before touching any state. Otherwise the shaders and the
// white texture come first, then the buffers, and locking the first batch buffer comes last, since
// that is what lets appends begin.
void BXI_InitializeBatchRenderer() {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (!renderer) return;
    batch.applied = false;
    BXI_ResetBatchRendererState();

    batch.default_shader = CreateBuiltInShader(renderer, "internal_default", BXI_BuiltInDefaultShaderXML,
                                               BXI_BuiltInDefaultShaderSources, BXI_BuiltInDefaultShaderBinaries);
    // Text shares the default shader's record, and the same record is made pending so that drawing
    // has a shader before the program sets one.
    batch.text_shader = batch.default_shader;
    batch.pending_shader = batch.default_shader;
    batch.distance_field_shader =
        CreateBuiltInShader(renderer, "internal_distance_field", BXI_BuiltInDistanceFieldShaderXML,
                            BXI_BuiltInDistanceFieldShaderSources, BXI_BuiltInDistanceFieldShaderBinaries);

    batch.white_texture = BXI_CreateWhiteTexture();

    BXI_Print(BX_LOG_INFO, "Batch renderer initializing buffers.");
    batch.buffer_index = 0;
    batch.collected = 0;
    for (HeapVertexBuffer*& buffer : batch.batch_buffers) buffer = renderer->CreateVertexBuffer(7, BX_BATCH_BUFFER_VERTICES, 1);

    uint16_t quad_indices[BX_BATCH_QUAD_INDICES];
    // Each quad uses 4 vertices and 6 indices, as two triangles sharing the edge between corners 1
    // and 2. Quad 1 has base 4 and gives 4, 5, 6, 5, 7, 6; the last one, quad 95, has base 380 and
    // ends at vertex 383, the last of the 384 in a batch buffer.
    for (int quad = 0; quad < BX_BATCH_QUAD_INDICES / 6; ++quad) {
        const uint16_t base = static_cast<uint16_t>(quad * 4);
        const uint16_t pattern[6] = {0, 1, 2, 1, 3, 2};
        for (int i = 0; i < 6; ++i) quad_indices[quad * 6 + i] = static_cast<uint16_t>(base + pattern[i]);
    }
    batch.quad_indices = CreateIndexBuffer(renderer, BX_BATCH_QUAD_INDICES, quad_indices);
    uint16_t line_indices[BX_BATCH_LINE_INDICES];
    for (int i = 0; i < BX_BATCH_LINE_INDICES; ++i) line_indices[i] = static_cast<uint16_t>(i);
    batch.line_indices = CreateIndexBuffer(renderer, BX_BATCH_LINE_INDICES, line_indices);

    // The index and vertex buffers of a pair belong together under one index, which streaming_pair
    // holds; it starts at pair 0.
    for (int pair = 0; pair < 2; ++pair) {
        batch.streaming_indices[pair] = renderer->CreateIndexBuffer(BX_STREAMING_CAPACITY, 1);
        batch.streaming_vertices[pair] = renderer->CreateVertexBuffer(7, BX_STREAMING_CAPACITY, 1);
    }
    batch.streaming_pair = 0;
    for (int i = 0; i < 4; ++i) {
        batch.quad_format_buffers[i] = renderer->CreateVertexBuffer(kQuadFormats[i], BX_BATCH_BUFFER_VERTICES, 1);
    }
    HeapVertexBuffer* first = batch.batch_buffers[0];
    // If the first buffer is missing or cannot be locked, locked stays null and appends do
    // nothing.
    batch.locked = first ? static_cast<BX_BatchVertex*>(renderer->LockVertexBuffer(first)) : nullptr;
    BXI_Print(BX_LOG_INFO, "Batch renderer initializing done.");
}

// Frees the handles through the bound renderer. The bookkeeping after that is cleared even when no
// renderer is bound, so no append can write through an old locked pointer.
void BXI_FreeBatchRendererBuffers() {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (renderer) {
        for (HeapVertexBuffer*& buffer : batch.batch_buffers) FreeVertexBuffer(renderer, buffer);
        FreeIndexBuffer(renderer, batch.quad_indices);
        FreeIndexBuffer(renderer, batch.line_indices);
        for (int pair = 0; pair < 2; ++pair) {
            FreeIndexBuffer(renderer, batch.streaming_indices[pair]);
            FreeVertexBuffer(renderer, batch.streaming_vertices[pair]);
        }
        for (HeapVertexBuffer*& buffer : batch.quad_format_buffers) FreeVertexBuffer(renderer, buffer);
    }
    batch.collected = 0;
    batch.buffer_index = 0;
    batch.locked = nullptr;
    memset(batch.bound_bitmaps, 0, sizeof(batch.bound_bitmaps));
    memset(batch.bound_textures, 0, sizeof(batch.bound_textures));
    batch.bound_shader = nullptr;
}

namespace {

// The graphics sub-table's texture binding: a bitmap whose texture is not loaded binds the
// white texture.
void SetTextureHook(int unit, BitmapRecord* bitmap) {
    // Only a bitmap that exists but is not loaded is replaced; null is passed on as null.
    if (bitmap && !bitmap->hardware.loaded) bitmap = BXI_GetBatchRendererState().white_texture;
    BXI_BatchBindTexture(unit, bitmap);
}

// Before colour targets are bound: a unit holding one of them gets what an untextured draw
// binds (the white texture on unit 0 with the default shader, else nothing).
void ReleaseTargetTexturesHook(const RenderTargetSet* targets) {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (!targets || !renderer) return;
    for (int unit = 0; unit < BX_TEXTURE_UNIT_COUNT; ++unit) {
        BitmapRecord* held = batch.bound_bitmaps[unit];
        if (!held) continue;
        bool is_target = false;
        for (BitmapRecord* color : targets->color) is_target = is_target || (color && color == held);
        if (!is_target) continue;
        // The test for a pending shader matters: without it, a null pending shader would equal a
        // null default shader and count as the default one.
        const bool white = unit == 0 && batch.pending_shader && batch.pending_shader == batch.default_shader;
        BitmapRecord* bitmap = white ? batch.white_texture : nullptr;
        void* handle = white ? BXI_GetBitmapTextureHandle(batch.white_texture) : nullptr;
        // The records and the renderer's unit are changed together, so the records keep describing
        // what is really bound.
        batch.bound_bitmaps[unit] = bitmap;
        batch.bound_textures[unit] = handle;
        renderer->SetTexture(unit, handle);
    }
}

// A texture being freed: units holding it let go of it, so no draw uses a freed texture.
void UnbindTextureHook(void* texture) {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    RendererImplementation* renderer = BXI_GetBatchRenderer();
    if (!texture) return;
    for (int unit = 0; unit < BX_TEXTURE_UNIT_COUNT; ++unit) {
        if (batch.bound_textures[unit] != texture) continue;
        // The flush comes before the unit is cleared, so that quads already collected with this
        // texture are still drawn with it. The loop goes on after a match because several units
        // may hold the same texture.
        BXI_FlushBatchRenderer();
        batch.bound_bitmaps[unit] = nullptr;
        batch.bound_textures[unit] = nullptr;
        if (renderer) renderer->SetTexture(unit, nullptr);
    }
}

// A reloaded shader that is pending or bound is bound again with its new program. The record
// stays the same while its program changed (and the renderer may have dropped the freed old
// one), so the record counts as bound no longer: the next draw hands it to the renderer again.
void RebindShaderHook(ShaderRecord* shader) {
    BatchRendererState& batch = BXI_GetBatchRendererState();
    if (batch.pending_shader == shader || batch.bound_shader == shader) {
        if (batch.bound_shader == shader) batch.bound_shader = nullptr;
        // For a shader other than the default one, going by way of the default makes the second
        // call a real change, even if the shader was already pending.
        BXI_SetBatchShader(batch.default_shader);
        BXI_SetBatchShader(shader);
    }
}

// Asks for the renderer on every call, so the bitmap side gets the one bound at that moment, not
// the one bound when the hooks were installed.
RendererImplementation* BoundRenderer() { return BXI_GetRenderer(); }

// The order matters: freeing the white texture can lead to UnbindTextureHook, which flushes and
// updates the bound records, so the buffers and those records are dropped afterwards.
void FreeBatchRendererHook() {
    BXI_ReleaseBatchRendererResources();
    BXI_FreeBatchRendererBuffers();
}

}  // namespace

// Fills three hook tables, for the graphics state, the renderer set-up and the bitmap manager.
// Each starts zeroed, so an entry not assigned here is null. Flushing is given to both the
// graphics state and the bitmap manager, because either may change something that collected quads
// depend on.
void BXI_InstallBatchRendererHooks() {
    BXBatchHooks batch{};
    batch.flush = BXI_FlushBatchRenderer;
    batch.set_texture = SetTextureHook;
    batch.release_target_textures = ReleaseTargetTexturesHook;
    batch.rebind_shader = RebindShaderHook;
    BXI_SetBatchHooks(&batch);
    BXRendererResourceHooks resources{};
    resources.initialize_shader_translation = BXI_InitializeShaderTranslation;
    resources.reload_xml_shaders = BXI_ReloadShadersAfterRendererInit;
    resources.initialize_batch_renderer = BXI_InitializeBatchRenderer;
    resources.free_shader_programs = BXI_ReleaseShaderPrograms;
    resources.free_batch_renderer = FreeBatchRendererHook;
    resources.recreate_bitmaps = BXI_RecreateBitmaps;
    resources.free_bitmap_gpu_data = BXI_FreeAllBitmapGPUData;
    resources.recreate_font_atlases = BXI_RecreateFontAtlases;
    resources.free_font_atlases = BXI_FreeFontAtlases;
    resources.upload_fallback_glyphs = BXI_UploadFallbackGlyphs;
    resources.free_fallback_glyphs = BXI_FreeFallbackGlyphTextures;
    BXI_SetRendererResourceHooks(&resources);
    BXBitmapHostHooks bitmaps{};
    bitmaps.renderer = BoundRenderer;
    bitmaps.flush_batch = BXI_FlushBatchRenderer;
    bitmaps.unbind_texture = UnbindTextureHook;
    BXI_SetBitmapHostHooks(&bitmaps);
    // A Shader XML's pixel texture may name its default bitmap ("source").
    ShaderTool::SetBitmapLookup(BX_Graphics_GetBitmap);
}
