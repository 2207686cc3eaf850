/*
 * Supplies the graphics functions and fixture that let the batch renderer run against a recording
 * renderer. SetUp puts a table of small local functions in place of the interface's graphics
 * table, and these read and count in one shared GraphicsState. Bitmaps made through the table
 * reach the recording renderer by way of g_renderer, which therefore has to be set before the
 * batch renderer initializes and stay set until its resources are released. TearDown releases
 * everything, checks that no renderer object is left alive and puts the former table back.
 */
#include "batch_test_env.h"

#include <cstdlib>
#include <cstring>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/util/maths.h"
#include "core/api/interface_tables.h"
#include "graphics/renderer_implementation.h"
#include "graphics/shader_manager.h"

namespace batch_test {

namespace {

GraphicsState g_state;
RecordingRenderer* g_renderer = nullptr;
uintptr_t g_next_texture = 0x7000;

float BX_CALL GetAlpha() { return g_state.alpha; }
// Only depth write is backed by the state; any other render state reads as false.
bool BX_CALL GetRenderStateb(int state) { return state == BX_RENDER_STATE_DEPTH_WRITE && g_state.depth_write; }
float* BX_CALL PeekWorld(float* out) { memcpy(out, g_state.world, sizeof(g_state.world)); return out; }
float* BX_CALL PeekView(float* out) { memcpy(out, g_state.view, sizeof(g_state.view)); return out; }
float* BX_CALL PeekProjection(float* out) { memcpy(out, g_state.projection, sizeof(g_state.projection)); return out; }

BitmapRecord* BX_CALL CreateBitmap(const char* name, const BitmapCreateParameters* parameters) {
    auto* bitmap = static_cast<BitmapRecord*>(calloc(1, sizeof(BitmapRecord)));
    bitmap->name = strdup(name);
    bitmap->width = bitmap->pixel_width = parameters->width;
    bitmap->height = bitmap->pixel_height = parameters->height;
    bitmap->format = parameters->format;
    bitmap->texture_type = parameters->texture_type;
    // Four zeroed bytes per pixel whatever the format, so 16x16 takes 1024 bytes.
    bitmap->pixels = static_cast<uint8_t*>(calloc(static_cast<size_t>(parameters->width * parameters->height), 4));
    bitmap->state = BITMAP_STATE_READY;
    g_renderer->CreateBitmap(bitmap);
    ++g_state.created_bitmaps;
    return bitmap;
}

void BX_CALL RefreshBitmap(BitmapRecord* bitmap) {
    g_renderer->LoadBitmap(bitmap);
    ++g_state.refreshed_bitmaps;
}

// Frees what CreateBitmap allocated, the renderer's texture first, while the record holding its
// handle still exists.
void BX_CALL ReleaseBitmap(BitmapRecord* bitmap) {
    g_renderer->FreeBitmap(&bitmap->hardware);
    free(bitmap->pixels);
    free(bitmap->name);
    free(bitmap);
    ++g_state.released_bitmaps;
}

}  // namespace

GraphicsState& State() { return g_state; }

TestBitmap::TestBitmap(int width, int height, const char* name) {
    record.name = strdup(name);
    record.width = record.pixel_width = width;
    record.height = record.pixel_height = height;
    record.state = BITMAP_STATE_READY;
    record.hardware.loaded = 1;
    record.hardware.left = 0.0f;
    record.hardware.top = 0.0f;
    record.hardware.right = 1.0f;
    record.hardware.bottom = 1.0f;
    // A made-up handle, distinct for each bitmap (0x7010, then 0x7020), so draws can be told apart
    // by texture. It is not created through the renderer and so needs no release there.
    record.hardware.texture = reinterpret_cast<void*>(g_next_texture += 0x10);
}

TestBitmap::~TestBitmap() { free(record.name); }

// Copies the bytes out instead of casting the pointer, which avoids alignment trouble. An index
// past the recorded data gives a zeroed vertex.
BX_BatchVertex VertexOf(const RecordingRenderer::Draw& draw, int index) {
    BX_BatchVertex v{};
    const size_t offset = static_cast<size_t>(index) * sizeof(BX_BatchVertex);
    if (offset + sizeof(v) <= draw.vertices.size()) memcpy(&v, draw.vertices.data() + offset, sizeof(v));
    return v;
}

void BatchTest::SetUp() {
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    // The state is global and outlives a test, so counters and matrices start afresh here.
    g_state = GraphicsState{};
    BXI_SetMatrixIdentity(g_state.world);
    BXI_SetMatrixIdentity(g_state.view);
    BXI_SetMatrixIdentity(g_state.projection);
    g_renderer = &renderer_;
    table_.BX_Graphics_GetAlpha = GetAlpha;
    table_.BX_Graphics_GetRenderStateb = GetRenderStateb;
    table_.BX_Graphics_PeekWorldTransform = PeekWorld;
    table_.BX_Graphics_PeekViewTransform = PeekView;
    table_.BX_Graphics_PeekProjectionTransform = PeekProjection;
    table_.BX_Graphics_CreateBitmap = CreateBitmap;
    table_.BX_Graphics_RefreshBitmap = RefreshBitmap;
    table_.BX_Graphics_ReleaseBitmap = ReleaseBitmap;
    saved_table_ = BXI_GetInterface()->graphics;
    BXI_GetInterface()->graphics = &table_;
    BXI_SetBatchRenderer(&renderer_);
    BXI_SetBatchRenderTargetState(false, false);
    BXI_InitializeBatchRenderer();
    // Drops the calls made during initialization, so a test's counts start at zero.
    renderer_.ClearLog();
}

void BatchTest::TearDown() {
    BXI_FlushBatchRenderer();
    BXI_ReleaseShaderPrograms();
    BXI_ReleaseBatchRendererResources();
    BXI_FreeBatchRendererBuffers();
    // Meaningful only after the releases above; a count above zero is a leak.
    EXPECT_EQ(renderer_.live_vertex_buffers(), 0);
    EXPECT_EQ(renderer_.live_index_buffers(), 0);
    EXPECT_EQ(renderer_.live_textures(), 0);
    BXI_SetBatchRenderer(nullptr);
    BX_Threading_ReleaseMutex(BX_Threading_GetMutex("ShaderTranslator"));  // as renderer shutdown does
    BXI_GetInterface()->graphics = saved_table_;
    g_renderer = nullptr;
}

}  // namespace batch_test
