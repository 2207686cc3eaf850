// The graphics link of the engine: the renderer set-up, display, batch and graphics-state
// calls of the graphics area, in the frame's order. While the overlay zoom is not 1 the
// program draws into the offscreen target "TRANSFORMED_FRAME_BUFFER", which the end of the
// frame draws onto the cleared back buffer. The developer overlays and the console are not
// part of this build yet; their frame steps are left out.
#include <cmath>

#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "devtools/devtools.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/core/vertex_buffers.h"
#include "graphics/fonts/font_manager.h"
#include "image/image_loader.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"

namespace {

// Fills the BXGraphicsLink table with small adapters over the renderer, the batch renderer and the
// graphics interface. BeginFrame opens drawing and may redirect it into the zoom target;
// EndDrawing restores neutral state, brings that target back onto the back buffer and closes
// drawing; ProcessQueues and Present finish the frame. These must run in that order, and the
// begin, end and present steps need a bound renderer because they use it without a test. The zoom
// target and its pushed flag are the state shared between the two halves of a frame.
constexpr int kRenderStateAlphaTest = 10;
constexpr int kRenderStateCull = 11;
constexpr int kRenderStateDepthTest = 12;
constexpr int kRenderStateFilter = 14;

// Asked for anew at each use instead of being kept, since the renderer can be bound and deleted
// during the run.
RendererImplementation* Renderer() { return BXI_GetRenderer(); }
const BX_GraphicsInterface* Graphics() { return BXI_GetInterface()->graphics; }

bool Bound() { return Renderer() != nullptr; }
// Without a renderer no mode is supported.
bool ModeSupported(int width, int height) { return Renderer() && Renderer()->IsDisplayModeSupported(width, height); }
// The choice is left in the renderer state as the requested size and read back from there. On
// failure width and height stay untouched; on success both pointers must be valid.
bool SelectOptimal(bool windowed, bool forced, int32_t* width, int32_t* height) {
    if (!BXI_SelectOptimalResolution(windowed, forced)) return false;
    const RendererState& state = BXI_GetRendererState();
    *width = state.requested_width;
    *height = state.requested_height;
    return true;
}
bool SetMode(int width, int height, bool windowed) { return Renderer() && Renderer()->SetDisplayMode(width, height, windowed); }
void WindowActive(bool active) {
    if (Renderer()) Renderer()->SetWindowActive(active);
}

// The overlay-zoom target: made on first need, kept (and resized to the back buffer) while
// the zoom stays, freed with the renderer's other bitmaps at shutdown.
BitmapRecord* g_zoom_target = nullptr;
// Remembers whether this frame pushed the target, so the end of the frame pops exactly what was
// pushed even if the program changes the zoom in between.
bool g_zoom_pushed = false;

void PushOverlayZoomTarget() {
    g_zoom_pushed = false;
    const BX_GraphicsInterface* g = Graphics();
    // A zoom within 0.000001 of 1 draws straight to the back buffer; 1.5 differs by 0.5 and goes
    // through the target.
    if (!g || std::fabs(BXI_GetEngineState().overlay_zoom - 1.0f) < 1e-6f) return;
    int width = 0, height = 0;
    BXI_GetBackBufferSize(&width, &height);
    // A back buffer without area cannot size a target, so the frame goes on without one.
    if (width <= 0 || height <= 0) return;
    if (!g_zoom_target) {
        BitmapCreateParameters parameters = {};
        parameters.format = BX_TEXTURE_FORMAT_RGB8;
        parameters.texture_type = BX_TEXTURE_TYPE_2D;
        parameters.mip_levels = 1;
        parameters.width = width;
        parameters.height = height;
        parameters.depth = 1;
        parameters.render_target = 1;
        g_zoom_target = g->BX_Graphics_CreateBitmap("TRANSFORMED_FRAME_BUFFER", &parameters);
        // The pointer stays null on failure, so this frame is drawn unzoomed and the next one
        // tries again.
        if (!g_zoom_target) return;
    } else {
        // Done in each zoomed frame, which keeps the target at the back buffer's size after a
        // display change.
        g->BX_Graphics_ResizeBitmap(g_zoom_target, width, height);
    }
    RenderTargetSet targets = {};
    targets.color[0] = g_zoom_target;
    g->BX_Graphics_PushRenderTargets(&targets);
    g_zoom_pushed = true;
}

void DrawOverlayZoomTarget() {
    if (!g_zoom_pushed) return;
    g_zoom_pushed = false;
    const BX_GraphicsInterface* g = Graphics();
    // Popped before the clear and the draw, which would otherwise land in the target itself
    // instead of on the back buffer.
    g->BX_Graphics_PopRenderTarget();
    g->BX_Graphics_ClearScreen(0.0f, 0.0f, 0.0f);
    const float x = 0.0f, y = 0.0f;
    g->BX_Graphics_DrawBitmap(g_zoom_target, &x, &y);
}

void BeginFrame(float) {
    RendererImplementation* renderer = Renderer();
    BXI_ClearRenderStateFlags();
    renderer->BeginFrame(0);
    int width = 0, height = 0;
    BXI_GetBackBufferSize(&width, &height);
    // Covers the whole back buffer with the full depth range from 0 to 1.
    renderer->SetViewport(0, 0, width, height, 0.0f, 1.0f);
    BXI_BeginBatchFrame();
    renderer->BeginDrawing();
    BXI_UpdateFrameOrientation();
    BXI_SetupFrameProjection();
    // Comes last so that the target is pushed after the frame's own set-up, and DrawProgram's
    // depth check, which starts later, already counts it.
    PushOverlayZoomTarget();
}
bool Ready() { return Renderer() && Renderer()->IsReadyToRender(); }
// The slot order must match the messages in DrawProgram. The first three values are top indices
// and the last is a count, which does no harm there because each is compared only with its own
// earlier value.
void Depths(int depths[4]) {
    const GraphicsState& state = BXI_GetGraphicsState();
    depths[0] = state.world.top;
    depths[1] = state.view.top;
    depths[2] = state.projection.top;
    depths[3] = state.render_targets.Count();
}
void ClearBlack() {
    if (Graphics() && Graphics()->BX_Graphics_ClearScreen) Graphics()->BX_Graphics_ClearScreen(0.0f, 0.0f, 0.0f);
}

// Undoes what the program left set, so that its shader, colour, alpha or blend mode does not tint
// what the host draws afterwards. Each slot is tested because the interface table may be only
// partly filled.
void RestoreDrawingDefaults() {
    const BX_GraphicsInterface* g = Graphics();
    if (!g) return;
    const float one = 1.0f;
    if (g->BX_Graphics_SetShader) g->BX_Graphics_SetShader(nullptr);
    if (g->BX_Graphics_SetAlpha) g->BX_Graphics_SetAlpha(&one);
    if (g->BX_Graphics_SetColor) g->BX_Graphics_SetColor(&one, &one, &one);
    if (g->BX_Graphics_SetBlendMode) g->BX_Graphics_SetBlendMode(1);
    if (g->BX_Graphics_SetRenderStatei) {
        g->BX_Graphics_SetRenderStatei(kRenderStateFilter, 0);
        g->BX_Graphics_SetRenderStatei(kRenderStateCull, 3);
    }
    if (g->BX_Graphics_SetRenderStateb) {
        g->BX_Graphics_SetRenderStateb(kRenderStateAlphaTest, false);
        g->BX_Graphics_SetRenderStateb(kRenderStateDepthTest, false);
    }
    if (g->BX_Graphics_SetTextTransform) g->BX_Graphics_SetTextTransform(1.0f, 1.0f, 0.0f);
    if (g->BX_Graphics_SetTextWrapWidth) g->BX_Graphics_SetTextWrapWidth(0.0f);
    if (g->BX_Graphics_SetTextAlignment) g->BX_Graphics_SetTextAlignment(0);
}

void EndDrawing(float step) {
    RestoreDrawingDefaults();
    // Drawn while the zoom target is still bound, so this output is zoomed with the program's
    // picture; the letterbox bars come after the target is drawn and keep their size.
    BXI_DrawSoundChannelsAndNotch();
    DrawOverlayZoomTarget();
    BXI_DrawLetterboxBars();
    const BX_GraphicsInterface* g = Graphics();
    // Takes the frame's base transform off only after the draws above, which still rely on it.
    if (g && g->BX_Graphics_PopWorldTransform) g->BX_Graphics_PopWorldTransform();
    const float depth = BXI_GetGraphicsState().projection_parameters[1];
    if (g && g->BX_Graphics_SetDepth) g->BX_Graphics_SetDepth(&depth);
    Renderer()->EndDrawing();
    // The developer overlays start from the defaults again, independent of the draws before them.
    BXI_ResetDrawingDefaults();
    BXI_DrawDeveloperOverlays(step);
}
void ProcessQueues() {
    BXI_ProcessBitmapResourceQueues();
    BXI_FreeReleasedFallbackGlyphs();  // none of their bitmaps is being uploaded any more
    BXI_ProcessBufferQueues();
    BXI_ProcessShaderQueue();
}
void Present() {
    BXI_ResetDrawingDefaults();
    // Batched draws have to be flushed before Present, or they would be missing from the picture
    // shown.
    BXI_EndBatchFrame();
    Renderer()->Present();
}
int ViewTop() { return BXI_GetGraphicsState().view.top; }
void ResetAfterReinitialize() {
    const BX_GraphicsInterface* g = Graphics();
    if (!g) return;
    // Both functions are required before either is called, so a push is never left without its
    // pop. The pair leaves the stack depth as it was; its purpose is the state that is set again
    // on the way.
    if (g->BX_Graphics_PushProjectionTransform && g->BX_Graphics_PopProjectionTransform) {
        g->BX_Graphics_PushProjectionTransform(nullptr);
        g->BX_Graphics_PopProjectionTransform();
    }
    if (g->BX_Graphics_PushRenderTargets && g->BX_Graphics_PopRenderTarget) {
        RenderTargetSet empty = {};
        g->BX_Graphics_PushRenderTargets(&empty);
        g->BX_Graphics_PopRenderTarget();
    }
}

// The batch renderer, the run-time shaders and the bitmap manager are hooked into renderer
// set-up and shutdown before the renderer comes up; image loaders then follow its pixel order.
void DeleteRenderer() {
    // A null pointer makes PushOverlayZoomTarget create a new target under the next renderer
    // instead of resizing a freed bitmap.
    g_zoom_target = nullptr;  // the engine's bitmaps went with the shutdown
    g_zoom_pushed = false;
    BXI_DeleteRenderer();
}

bool InitializeRenderer() {
    // The hooks must be in place before the renderer comes up, because its set-up calls them.
    BXI_InstallBatchRendererHooks();
    if (!BXI_InitializeRenderer()) return false;
    // Loaders take the pixel order from the renderer, so it is passed on only after set-up
    // succeeded.
    if (RendererImplementation* renderer = BXI_GetRenderer()) BXI_SetImagePixelOrder(renderer->GetBitmapPixelOrder());
    return true;
}

}  // namespace

// The table is filled by position, so its entries must keep the member order of BXGraphicsLink.
// Many members share one signature, and swapping two of those would compile without an error. The
// table is built on the first call, and the reference stays valid for the rest of the run.
const BXGraphicsLink& BXI_GetEngineGraphicsLink() {
    static const BXGraphicsLink link = {BXI_LoadRendererImplementation,
                                        Bound,
                                        InitializeRenderer,
                                        BXI_ShutdownRenderer,
                                        BXI_ExpandResolutionList,
                                        ModeSupported,
                                        SelectOptimal,
                                        SetMode,
                                        WindowActive,
                                        BXI_SetupAutoscale,
                                        BXI_UpdateAutoscale,
                                        BXI_SetupOrientation,
                                        BeginFrame,
                                        Ready,
                                        Depths,
                                        ClearBlack,
                                        EndDrawing,
                                        ProcessQueues,
                                        Present,
                                        ViewTop,
                                        ResetAfterReinitialize,
                                        BXI_UpdateOverlayZoomOffsets,
                                        DeleteRenderer,
                                        BXI_AdvanceOrientationTransition,
                                        BXI_RequestDisplay};
    return link;
}
