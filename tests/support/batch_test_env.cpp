/*
 * Brings the engine up around a recording renderer and takes it down again for each batch test.
 * SetUp clears global state and hooks, hands its renderer to the engine through a factory,
 * initialises it and opens a batch frame; TearDown closes the frame, shuts down, checks that no
 * graphics resource is left and resets the globals. The engine owns the renderer, so the fixture's
 * pointer is good only until the renderer is deleted.
 */
#include "support/batch_test_env.h"

#include <cstdlib>
#include <cstring>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/util/maths.h"
#include "core/engine_state.h"
#include "data/data_manager.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_manager.h"

namespace batch_test {

namespace {

// The factory is a plain function without arguments, so the renderer of the current test reaches
// it through this variable.
RecordingRenderer* g_next = nullptr;
RendererImplementation* NextRenderer() { return g_next; }
uintptr_t g_next_texture = 0x7000;

}  // namespace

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
    // Adds before it reads, so the first bitmap gets 0x7010 and the next 0x7020. Each bitmap thus
    // has a texture value of its own; no real texture stands behind it.
    record.hardware.texture = reinterpret_cast<void*>(g_next_texture += 0x10);
}

// The name was allocated by strdup, so it is released with free.
TestBitmap::~TestBitmap() { free(record.name); }

BX_BatchVertex VertexOf(const RecordingRenderer::Draw& draw, int index) {
    BX_BatchVertex v{};
    const size_t offset = static_cast<size_t>(index) * sizeof(BX_BatchVertex);
    // An index past the recorded vertices gives a vertex of zeros instead of a read beyond the
    // data.
    if (offset + sizeof(v) <= draw.vertices.size()) memcpy(&v, draw.vertices.data() + offset, sizeof(v));
    return v;
}

void WorldViewProjectionOfStacks(float out[16]) {
    float world[16], view[16], projection[16], view_world[16];
    BX_Graphics_PeekWorldTransform(world);
    BX_Graphics_PeekViewTransform(view);
    BX_Graphics_PeekProjectionTransform(projection);
    BXI_MultiplyMatrices(view_world, view, world);
    BXI_MultiplyMatrices(out, projection, view_world);
}

void BatchTest::SetUp() {
    recorder_ = std::make_unique<ReportRecorder>(developer_mode_);
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    BXI_GetEngineState().video.reference_width = 1280;
    BXI_GetEngineState().video.reference_height = 720;
    // Deleted before the renderer state is overwritten in the next line.
    BXI_DeleteRenderer();
    BXI_GetRendererState() = RendererState{};
    BXI_ResetDisplayState();
    BXI_ResetGraphicsState();
    BXI_SetBatchHooks(nullptr);
    BXI_SetRendererResourceHooks(nullptr);
    BXI_SetBitmapHostHooks(nullptr);
    // Installed after the hooks were cleared and before the renderer is initialised, since the
    // batch renderer is set up by these hooks.
    BXI_InstallBatchRendererHooks();
    renderer_ = new RecordingRenderer;
    g_next = renderer_;
    BXI_SetRendererFactory(NextRenderer);
    ASSERT_TRUE(BXI_LoadRendererImplementation());
    RendererState& state = BXI_GetRendererState();
    state.requested_width = 1280;
    state.requested_height = 720;
    state.requested_windowed = true;
    ASSERT_TRUE(BXI_InitializeRenderer());
    BXI_PushBaseRenderTarget();
    BXI_BeginBatchFrame();
    // Drops what the set-up itself recorded, so a test sees only its own calls.
    renderer_->ClearLog();
}

// The renderer object stays the same; only its resources go and come back, and the counts are
// taken between the two.
void BatchTest::Restart() {
    BXI_EndBatchFrame();
    BXI_ShutdownRenderer();
    EXPECT_EQ(renderer_->live_vertex_buffers(), 0);
    EXPECT_EQ(renderer_->live_index_buffers(), 0);
    EXPECT_EQ(renderer_->live_textures(), 0);
    EXPECT_EQ(renderer_->live_programs(), 0);
    ASSERT_TRUE(BXI_InitializeRenderer());
    BXI_BeginBatchFrame();
}

void BatchTest::TearDown() {
    BXI_EndBatchFrame();
    BXI_ShutdownRenderer();
    // The counts have to be read before BXI_DeleteRenderer, which ends the life of the object
    // behind renderer_.
    EXPECT_EQ(renderer_->live_vertex_buffers(), 0);
    EXPECT_EQ(renderer_->live_index_buffers(), 0);
    EXPECT_EQ(renderer_->live_textures(), 0);
    EXPECT_EQ(renderer_->live_programs(), 0);
    // Records of shaders made by the tests; the built-in ones were freed by the shutdown.
    ShaderRecord* table = BXI_GetShaderTable();
    for (int i = 0; i < BXI_GetShaderCount(); ++i) {
        if (table[i].name) BXI_FreeShaderRecord(&table[i]);
    }
    BXI_DeleteRenderer();
    BXI_GetRendererState() = RendererState{};
    BXI_SetRendererFactory(nullptr);
    g_next = nullptr;
    BXI_SetBatchHooks(nullptr);
    BXI_SetRendererResourceHooks(nullptr);
    BXI_SetBitmapHostHooks(nullptr);
    BXI_ResetBitmapTable();
    BXI_FreeAllDatabases();  // developer.xml, read by the shader translation set-up
    BXI_ResetGraphicsState();
    BXI_ResetEngineState();
    BXI_DestroyNamedMutexes();
    // Created first in SetUp and released last here, so the recorder is present during the whole
    // shutdown.
    recorder_.reset();
}

}  // namespace batch_test
