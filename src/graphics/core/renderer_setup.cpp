/*
 * Owns the one renderer object and takes it through loading, initialization, shutdown and
 * deletion. A factory must be set before BXI_LoadRendererImplementation can create the object, and
 * a usable display size must be requested before BXI_InitializeRenderer can bring it up.
 * Initialization tries the requested display, falls back to earlier parameters when that fails,
 * and then rebuilds GPU resources through a table of hooks. Shutdown releases those resources but
 * keeps the object, so the renderer can be initialized again; BXI_DeleteRenderer destroys it. All
 * of this shares g_renderer, whose ready flag is set only once the resources are rebuilt.
 */
#include "graphics/core/renderer_setup.h"

#include <cstring>

#include "base/report.h"
#include "core/api/interface_tables.h"
#include "core/config/configuration.h"
#include "core/config/features.h"
#include "core/engine_state.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/vertex_buffers.h"
#include "platform/startup_trace.h"

namespace {

RendererState g_renderer;
BXRendererFactory g_factory = nullptr;

bool TranslationReady() { return true; }
void Nothing() {}
// Fills each slot with a callable default, so the hooks can be called without null checks. The
// translation step answers true, so initialization passes when no translator is installed.
const BXRendererResourceHooks kNoResources = {TranslationReady, Nothing, Nothing, Nothing, Nothing, Nothing,
                                              Nothing,          Nothing, Nothing, Nothing, Nothing};
BXRendererResourceHooks g_resources = kNoResources;
// When set, this is used in place of the initialize_shader_translation hook.
BXShaderToolSetup g_shader_tool_setup = nullptr;

// windowed is an int, so it is compared as a truth value: 1 and 2 both count as windowed.
bool SameDisplay(const BX_VideoParameters& a, const BX_VideoParameters& b) {
    return a.width == b.width && a.height == b.height && (a.windowed != 0) == (b.windowed != 0);
}

// The shader-tool step of builds with a run-time compiler.
bool SetUpShaderTool(RendererImplementation* renderer, bool developer) {
    BXString output_path;
    if (developer) BXI_ChooseShaderDebugFolder(output_path);
    // The translator mutex is held during the set-up call, so g_renderer.translator_mutex must be
    // fetched before this function runs.
    BX_Threading_LockMutex(g_renderer.translator_mutex);
    const bool ok = g_shader_tool_setup(static_cast<uint32_t>(renderer->GetShaderTargets()),
                                        static_cast<uint32_t>(renderer->GetShaderProfile()), output_path, developer);
    BX_Threading_UnlockMutex(g_renderer.translator_mutex);
    if (!ok) BXI_Popup(BX_LOG_ERROR, "Failed to initialize the shader translator.");
    return ok;
}

}  // namespace

// Leaves path untouched unless the debug_shaders value starts with '1' or 't', so the caller's
// empty path means no debug folder. A missing database, array or value is treated as switched off.
void BXI_ChooseShaderDebugFolder(BXString& path) {
    DMDatabase* database = BXI_GetDatabase("res://developer.xml");
    DMArray* array = database ? database->FindArray("PARAMETERS") : nullptr;
    const char* value = array ? array->GetNodeValue("DEVELOPER", "debug_shaders") : nullptr;
    if (value && (value[0] == '1' || value[0] == 't')) {
        BX_FileSystem_CreateDirectory("user://shaders");
        path = "user://shaders";
    }
}

RendererState& BXI_GetRendererState() { return g_renderer; }

// Only records the wish; it takes effect at the next BXI_InitializeRenderer. source appears in the
// error message when the size is unusable.
void BXI_RequestDisplay(int width, int height, bool windowed, const char* source) {
    g_renderer.requested_width = width;
    g_renderer.requested_height = height;
    g_renderer.requested_windowed = windowed;
    g_renderer.requested_by = source;
}
RendererImplementation* BXI_GetRenderer() { return g_renderer.renderer; }
bool BXI_IsRendererReady() { return g_renderer.renderer && g_renderer.ready; }
void BXI_SetRendererFactory(BXRendererFactory factory) { g_factory = factory; }
void BXI_SetShaderToolSetup(BXShaderToolSetup setup) { g_shader_tool_setup = setup; }
BXRendererFactory BXI_GetRendererFactory() { return g_factory; }
BXShaderToolSetup BXI_GetShaderToolSetup() { return g_shader_tool_setup; }
const BXRendererResourceHooks& BXI_GetRendererResourceHooks() { return g_resources; }

// Null restores the defaults. Otherwise the given hooks are merged in: a null member keeps the
// hook already installed, so several callers can each supply a part.
void BXI_SetRendererResourceHooks(const BXRendererResourceHooks* hooks) {
    if (!hooks) {
        g_resources = kNoResources;
        return;
    }
#define BX_TAKE(member) \
    if (hooks->member) g_resources.member = hooks->member
    BX_TAKE(initialize_shader_translation);
    BX_TAKE(recreate_bitmaps);
    BX_TAKE(recreate_font_atlases);
    BX_TAKE(reload_xml_shaders);
    BX_TAKE(upload_fallback_glyphs);
    BX_TAKE(initialize_batch_renderer);
    BX_TAKE(free_bitmap_gpu_data);
    BX_TAKE(free_font_atlases);
    BX_TAKE(free_shader_programs);
    BX_TAKE(free_fallback_glyphs);
    BX_TAKE(free_batch_renderer);
#undef BX_TAKE
}

// Does nothing and returns true when a renderer already exists. Without a factory, or when the
// factory yields null, it returns false and may be called again later.
bool BXI_LoadRendererImplementation() {
    if (g_renderer.renderer) return true;
    BXI_Print(BX_LOG_SYSTEM, "Loading renderer implementation...");
    BXI_Print(BX_LOG_SYSTEM, "Using static RendImp.");
    RendererImplementation* renderer = g_factory ? g_factory() : nullptr;
    g_renderer.renderer = renderer;
    g_renderer.renderer_copy = renderer;
    if (!renderer) return false;
    // The colour setters of the graphics sub-table follow the renderer's vertex colour order.
    BXI_FillInterfaceTables(BXI_GetInterface());
    return true;
}

// Each round tries the request and then the rollback parameters. If every attempt fails and the
// displays differ, the order is request, earlier display, request, earlier display in a window,
// request, and then the error.
bool BXI_InitializeRenderer() {
    BraxoState& engine = BXI_GetEngineState();
    for (;;) {
        RendererImplementation* renderer = g_renderer.renderer;
        if (!renderer) {
            BXI_Print(BX_LOG_ERROR, "Renderer doesn't exist, can't continue with init.");
            return false;
        }
        if (g_renderer.ready) {
            BXI_Print(BX_LOG_SYSTEM, "Renderer in ready state, shutting it down before new init.");
            // Shutdown keeps the renderer object, so the local pointer stays valid for the new
            // initialization.
            BXI_ShutdownRenderer();
        }
        // A size no window can have would give a back buffer of nothing: the picture would
        // stay the clear colour for the whole run.
        if (!BXI_IsUsableWindowSize(g_renderer.requested_width, g_renderer.requested_height)) {
            BXI_Print(BX_LOG_ERROR, "Renderer Initializing: the display size %dx%d (from %s) is not usable.",
                      g_renderer.requested_width, g_renderer.requested_height,
                      g_renderer.requested_by ? g_renderer.requested_by : "no resolution choice: nothing chose a size");
            return false;
        }
        BX_VideoParameters& video = engine.video;
        // The copy must be taken before the request overwrites engine.video, since it is what a
        // failed attempt goes back to.
        BX_VideoParameters rollback = video;
        g_renderer.ready = false;
        video.width = g_renderer.requested_width;
        video.height = g_renderer.requested_height;
        // Fullscreen needs at least 640 x 480.
        bool windowed = g_renderer.requested_windowed || video.width < 640 || video.height < 480 ||
                        engine.forced_variant != nullptr;
        // A fullscreen request of 1000x400 ends up windowed, because 400 is below 480. A forced
        // variant also forces a window.
        video.windowed = windowed ? 1 : 0;
        BXI_Print(BX_LOG_SYSTEM, "Renderer Initializing: %dx%d %s..", video.width, video.height,
                  windowed ? "windowed" : "fullscreen");
        BXI_ClearRenderStateFlags();

        bool ok = renderer->Initialize(engine.api, &engine, &video);
        if (ok) {
            // Only a success with the requested display resets the counter. After a successful
            // rollback the failure still counts at the next initialization.
            g_renderer.failure_count = 0;
        } else {
            ++g_renderer.failure_count;
            if (g_renderer.failure_count == 2) rollback.windowed = 1;
            // Retrying is pointless when the rollback equals the display that just failed. The
            // limit of two failed requests keeps the loop from running for ever.
            if (g_renderer.failure_count > 2 || SameDisplay(rollback, video)) {
                BXI_Popup(BX_LOG_ERROR,
                          "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers "
                          "and rebooting.");
                return false;
            }
            video = rollback;
            BXI_Print(BX_LOG_SYSTEM, "Rolling back parms..");
            ok = renderer->Initialize(engine.api, &engine, &video);
            if (!ok) continue;  // the request again
        }

        BXI_TraceStartupStep("renderer: implementation initialised");
        // Must precede SetUpShaderTool, which locks this mutex.
        g_renderer.translator_mutex = BX_Threading_GetMutex("ShaderTranslator");
        // Exactly one of the two translator paths runs. If it fails, initialization ends with
        // ready still false.
        if (g_shader_tool_setup ? !SetUpShaderTool(renderer, BXI_IsDeveloperMode())
                                : !g_resources.initialize_shader_translation())
            return false;
        renderer->FinishInitialization();
        BXI_TraceStartupStep("renderer: shader translator");
        BXI_Print(BX_LOG_SYSTEM, "Renderer Initialization done.");

        DeviceScreenState& screen = BXI_GetDeviceScreenState();
        // A fixed screen size is kept even when the display was initialized with another one.
        if (!screen.size_fixed) {
            screen.width = video.width;
            screen.height = video.height;
        }
        // Stored before the resource hooks run, so they can already read the new device's colour
        // orders.
        g_renderer.pixel_order = renderer->GetBitmapPixelOrder();
        g_renderer.vertex_color_order = renderer->GetVertexColorOrder();

        // The initialized device holds none of the earlier GPU data, so bitmaps, fonts, shaders,
        // glyphs and program buffers are built again before the batch renderer starts.
        g_resources.recreate_bitmaps();
        g_resources.recreate_font_atlases();
        g_resources.reload_xml_shaders();
        g_resources.upload_fallback_glyphs();
        BXI_RecreateProgramBuffers();
        BXI_TraceStartupStep("renderer: resources recreated");
        g_resources.initialize_batch_renderer();
        BXI_TraceStartupStep("renderer: batch renderer and built-in shaders");

        g_renderer.ready = true;
        GraphicsState& graphics = BXI_GetGraphicsState();
        // The stored depth is passed through a local copy, so the setter does not receive a
        // pointer into the state it may be changing.
        float depth = graphics.depth;
        BX_Graphics_SetDepth(&depth);
        // Setting the parameters to their own values looks redundant, but it recomputes the top
        // projection entry for the new back-buffer size and pixel offset.
        BX_Graphics_SetProjectionParameters(graphics.projection_parameters[0], graphics.projection_parameters[1],
                                            graphics.projection_parameters[2]);
        BXI_Print(BX_LOG_SYSTEM, "Renderer ready.");
        return true;
    }
}

// GPU resources go first, while the device still exists, and the renderer's own Shutdown follows.
// Without a renderer, only the log line is written.
void BXI_ShutdownRenderer() {
    BXI_Print(BX_LOG_SYSTEM, "Braxo RendImp Shutdown.");
    RendererImplementation* renderer = g_renderer.renderer;
    if (!renderer) return;
    g_resources.free_bitmap_gpu_data();
    g_resources.free_font_atlases();
    g_resources.free_shader_programs();
    g_resources.free_fallback_glyphs();
    // The program keeps its buffer handles; their contents stay in the records.
    BXI_ReleaseProgramBuffers();
    BXI_Print(BX_LOG_SYSTEM, "Batch renderer freeing assets.");
    g_resources.free_batch_renderer();
    renderer->Shutdown();
    g_renderer.ready = false;
    // Clearing the pointer keeps a second shutdown from releasing the mutex twice; the next
    // initialization fetches it again.
    if (g_renderer.translator_mutex) {
        BX_Threading_ReleaseMutex(g_renderer.translator_mutex);
        g_renderer.translator_mutex = nullptr;
    }
}

// Destroys the object without calling Shutdown or the freeing hooks, so an initialized renderer
// has to go through BXI_ShutdownRenderer first. With the pointer cleared, loading calls the
// factory again.
void BXI_DeleteRenderer() {
    delete g_renderer.renderer;
    g_renderer.renderer = nullptr;
    g_renderer.renderer_copy = nullptr;
    g_renderer.ready = false;
}
