/*
 * Builds and clears the engine around each graphics test. SetUp resets the global state, then
 * offers a new recording renderer through a factory that returns the shared g_next pointer. A test
 * binds it with BindRenderer or brings it up fully with StartRenderer. TearDown releases it and
 * resets the globals, so that nothing carries over to the next test.
 */
#include "graphics_test_env.h"

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"

namespace {
RecordingRenderer* g_next = nullptr;
RendererImplementation* NextRenderer() { return g_next; }
}  // namespace

void GraphicsTest::SetUp() {
    reports = std::make_unique<ReportRecorder>();
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    // prog.xml's reference resolution: a landscape program.
    BXI_GetEngineState().video.reference_width = 1280;
    BXI_GetEngineState().video.reference_height = 720;
    BXI_DeleteRenderer();
    BXI_GetRendererState() = RendererState{};
    BXI_ResetDisplayState();
    BXI_ResetGraphicsState();
    BXI_SetBatchHooks(nullptr);
    BXI_SetRendererResourceHooks(nullptr);
    renderer = new RecordingRenderer;
    g_next = renderer;
    BXI_SetRendererFactory(NextRenderer);
}

void GraphicsTest::TearDown() {
    // Once bound, the renderer belongs to the engine and is freed by the call below; deleting it
    // here as well would free it twice.
    if (BXI_GetRenderer() != renderer) delete renderer;  // never bound
    BXI_DeleteRenderer();
    BXI_GetRendererState() = RendererState{};
    BXI_SetRendererFactory(nullptr);
    g_next = nullptr;
    BXI_ResetGraphicsState();
    BXI_ResetEngineState();
    BXI_DestroyNamedMutexes();
    reports.reset();
}

bool GraphicsTest::BindRenderer() { return BXI_LoadRendererImplementation(); }

bool GraphicsTest::StartRenderer(int width, int height) {
    if (!BindRenderer()) return false;
    RendererState& r = BXI_GetRendererState();
    r.requested_width = width;
    r.requested_height = height;
    r.requested_windowed = true;
    if (!BXI_InitializeRenderer()) return false;
    // The base entry goes in after initialisation and gives later pops a screen target to return
    // to.
    BXI_PushBaseRenderTarget();
    return true;
}

void GraphicsTest::UseRecordingFactory() { BXI_SetRendererFactory(NextRenderer); }

void GraphicsTest::SetFeatures(const char* list) { BXI_SetStateString(BXI_GetEngineState().features[0], list); }
