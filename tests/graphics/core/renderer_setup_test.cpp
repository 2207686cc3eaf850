// Binding, initialising with roll-back, and shutting down the renderer.
#include <string>
#include <vector>

#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics_test_env.h"

namespace {

// Drives renderer start-up and shutdown from outside and judges them by three records: the hook
// steps in g_steps, the calls logged by the recording renderer, and the text collected in reports.
// The installed hooks do no real work; they append a word to g_steps, so the order of resource
// work can be compared as a list. Tests bind the renderer, queue the results its device attempts
// should give, then request a size and inspect what was tried. Bound renderer, roll-back
// parameters and failure count carry over between calls within a test, so the order of the calls
// in a test matters.
std::vector<std::string> g_steps;
// The answer the translation hook gives. Setting it to false makes initialisation fail after the
// device has come up, a path that queued device results can't reach.
bool g_translation_ok = true;
// The lambdas capture nothing and work on the two globals above. Value-initialising the struct
// first means a hook that isn't assigned here doesn't hold an indeterminate value.
BXRendererResourceHooks RecordingHooks() {
    BXRendererResourceHooks h{};
    h.initialize_shader_translation = [] {
        g_steps.push_back("translation");
        return g_translation_ok;
    };
    h.recreate_bitmaps = [] { g_steps.push_back("bitmaps"); };
    h.recreate_font_atlases = [] { g_steps.push_back("fonts"); };
    h.reload_xml_shaders = [] { g_steps.push_back("shaders"); };
    h.upload_fallback_glyphs = [] { g_steps.push_back("glyphs"); };
    h.initialize_batch_renderer = [] { g_steps.push_back("batch"); };
    h.free_bitmap_gpu_data = [] { g_steps.push_back("free bitmaps"); };
    h.free_font_atlases = [] { g_steps.push_back("free fonts"); };
    h.free_shader_programs = [] { g_steps.push_back("free shaders"); };
    h.free_fallback_glyphs = [] { g_steps.push_back("free glyphs"); };
    h.free_batch_renderer = [] { g_steps.push_back("free batch"); };
    return h;
}

class SetupTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The globals outlive a single test, so steps or a false translation answer left by one
        // test would otherwise show up in the next.
        g_steps.clear();
        g_translation_ok = true;
        BXRendererResourceHooks hooks = RecordingHooks();
        BXI_SetRendererResourceHooks(&hooks);
    }
    // Writes the request straight into the renderer state instead of going through
    // BXI_RequestDisplay, so no source text is passed along. The tests that check the source in
    // the error call BXI_RequestDisplay themselves.
    bool Initialize(int w, int h, bool windowed) {
        RendererState& r = BXI_GetRendererState();
        r.requested_width = w;
        r.requested_height = h;
        r.requested_windowed = windowed;
        return BXI_InitializeRenderer();
    }
    // Searching backwards from position 0 can match only at the start of the string, so
    // "FinishInitialization()" is not taken for an attempt. Entries keep log order and include the
    // result, as in "Initialize(800x600 windowed) -> 1".
    std::vector<std::string> Attempts() const {
        std::vector<std::string> out;
        for (const std::string& c : renderer->Calls())
            if (c.rfind("Initialize(", 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(SetupTest, BindingOnceAndWithoutAFactory) {
    BXI_SetRendererFactory(nullptr);
    EXPECT_FALSE(BXI_LoadRendererImplementation());
    EXPECT_FALSE(BXI_InitializeRenderer());
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Renderer doesn't exist, can't continue with init."), 1);
    BXI_ShutdownRenderer();  // without a renderer: only its first line
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Braxo RendImp Shutdown."), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Batch renderer freeing assets."), 0);
    EXPECT_TRUE(g_steps.empty());

    UseRecordingFactory();
    ASSERT_TRUE(BindRenderer());
    EXPECT_EQ(BXI_GetRenderer(), renderer);
    EXPECT_TRUE(BXI_LoadRendererImplementation());  // already bound
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Using static RendImp."), 2);  // not for the bound one
}

TEST_F(SetupTest, InitialisationRecreatesResourcesThenShutdownFreesThem) {
    // Stale values are planted before start-up. Initialisation has to clear the render state flag
    // and replace the width of 1 with 1024, which the checks further down confirm.
    BXI_GetGraphicsState().render_states[10].set = true;
    BXI_GetDeviceScreenState().width = 1;
    ASSERT_TRUE(BindRenderer());
    // The two orders get different values, so a mix-up between them on their way into the renderer
    // state would show.
    renderer->vertex_color_order = 0;
    renderer->pixel_order = 1;
    ASSERT_TRUE(Initialize(1024, 768, true));
    EXPECT_TRUE(BXI_IsRendererReady());
    EXPECT_EQ(g_steps, (std::vector<std::string>{"translation", "bitmaps", "fonts", "shaders", "glyphs", "batch"}));
    // FindCall answers a position in the log: 0 makes the device attempt the very first call, and
    // a position above 0 puts FinishInitialization after it.
    EXPECT_EQ(renderer->FindCall("Initialize(1024x768 windowed) -> 1"), 0);
    EXPECT_GT(renderer->FindCall("FinishInitialization()"), 0);
    EXPECT_FALSE(BXI_GetGraphicsState().render_states[10].set);
    EXPECT_EQ(BXI_GetDeviceScreenState().width, 1024);
    EXPECT_EQ(BXI_GetRendererState().vertex_color_order, 0);
    EXPECT_EQ(BXI_GetRendererState().pixel_order, 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Renderer Initializing: 1024x768 windowed.."), 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Renderer ready."), 1);
    EXPECT_NE(BXI_GetRendererState().translator_mutex, nullptr);

    // A second initialisation shuts the ready renderer down first.
    g_steps.clear();
    ASSERT_TRUE(Initialize(800, 600, true));
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Renderer in ready state, shutting it down before new init."), 1);
    // Only the first step is compared, because the list also holds the steps of the initialisation
    // that follows the frees.
    EXPECT_EQ(g_steps.front(), "free bitmaps");

    g_steps.clear();
    BXI_ShutdownRenderer();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"free bitmaps", "free fonts", "free shaders", "free glyphs",
                                                 "free batch"}));
    EXPECT_FALSE(BXI_IsRendererReady());
    EXPECT_EQ(BXI_GetRendererState().translator_mutex, nullptr);
    // The log is not cleared in this test, so the two shutdowns are the one forced by the second
    // initialisation and the explicit one above.
    EXPECT_EQ(renderer->CountCalls("Shutdown()"), 2);
    EXPECT_EQ(renderer->live_textures(), 0);
    EXPECT_EQ(renderer->live_programs(), 0);
}

// A size no window can have never reaches the device: the error names where it came from.
TEST_F(SetupTest, UnusableRequestedSizesAreErrorsNamingTheirSource) {
    ASSERT_TRUE(BindRenderer());
    struct Case {
        int w, h;
        const char* source;  // null: nothing was requested
        const char* error;
    } const cases[] = {
        {0, 0, nullptr, "the display size 0x0 (from no resolution choice: nothing chose a size) is not usable."},
        {0, 0, "the program's own size (FREE_RESOLUTION)",
         "the display size 0x0 (from the program's own size (FREE_RESOLUTION)) is not usable."},
        {800, 0, "a re-initialisation request", "the display size 800x0 (from a re-initialisation request)"},
        {9000, 600, "the variant's resolutions", "the display size 9000x600 (from the variant's resolutions)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Clearing both records for each case ties the single error and the empty attempt list to
        // the size under test.
        reports->Clear();
        renderer->ClearLog();
        BXI_RequestDisplay(c.w, c.h, true, c.source);
        EXPECT_FALSE(BXI_InitializeRenderer());
        EXPECT_FALSE(BXI_IsRendererReady());
        EXPECT_TRUE(Attempts().empty());
        EXPECT_EQ(reports->Count(ReportRecorder::kPrint, c.error), 1);
    }
    // An ordinary size after four refusals must still start the same renderer, so a refusal may
    // not leave it blocked.
    BXI_RequestDisplay(640, 480, true, "the variant's resolutions");
    EXPECT_TRUE(BXI_InitializeRenderer());
}

TEST_F(SetupTest, FailedTranslationSetUpLeavesTheRendererNotReady) {
    ASSERT_TRUE(BindRenderer());
    g_translation_ok = false;
    EXPECT_FALSE(Initialize(1024, 768, true));
    EXPECT_FALSE(BXI_IsRendererReady());
    // The list ends at "translation": once that hook fails, none of the resource hooks may run.
    EXPECT_EQ(g_steps, std::vector<std::string>{"translation"});
}

TEST_F(SetupTest, FailuresRollBackThenGiveUp) {
    ASSERT_TRUE(BindRenderer());
    // This success supplies the parameters that the failing request below rolls back to.
    ASSERT_TRUE(Initialize(1280, 720, false));
    renderer->ClearLog();
    // Each device attempt uses up one queued result. Five go to the first failing request and the
    // sixth to the single attempt of the next one.
    renderer->initialize_results = {false, false, false, false, false, false};
    EXPECT_FALSE(Initialize(1920, 1080, false));
    // The request and the roll-back alternate: 1920x1080 fails, 1280x720 fullscreen fails,
    // 1920x1080 fails, 1280x720 is tried in a window, and 1920x1080 fails a third time. That gives
    // three failures of the request and two roll-backs, matching the counts below.
    EXPECT_EQ(Attempts(), (std::vector<std::string>{
                              "Initialize(1920x1080 fullscreen) -> 0", "Initialize(1280x720 fullscreen) -> 0",
                              "Initialize(1920x1080 fullscreen) -> 0", "Initialize(1280x720 windowed) -> 0",
                              "Initialize(1920x1080 fullscreen) -> 0"}));
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup,
                             "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers "
                             "and rebooting."),
              1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPrint, "Rolling back parms.."), 2);
    EXPECT_EQ(BXI_GetRendererState().failure_count, 3);

    // The count stays: the next failure gives up at once.
    renderer->ClearLog();
    EXPECT_FALSE(Initialize(1280, 720, true));
    EXPECT_EQ(Attempts().size(), 1u);
    // A success resets it.
    renderer->initialize_results.clear();
    EXPECT_TRUE(Initialize(1280, 720, true));
    EXPECT_EQ(BXI_GetRendererState().failure_count, 0);
}

TEST_F(SetupTest, RollBackSuccessAndSmallFullscreenRequests) {
    ASSERT_TRUE(BindRenderer());
    ASSERT_TRUE(Initialize(1280, 720, true));
    renderer->ClearLog();
    // The request itself fails and the roll-back attempt succeeds, so the call answers true
    // although the size asked for was not obtained.
    renderer->initialize_results = {false, true};
    EXPECT_TRUE(Initialize(1920, 1080, true));  // the previous parameters are taken
    EXPECT_EQ(BXI_GetEngineState().video.width, 1280);
    EXPECT_EQ(BXI_GetRendererState().failure_count, 1);  // not reset by a roll-back success
    EXPECT_TRUE(BXI_IsRendererReady());

    // Fullscreen needs 640 x 480: 600 x 800 is initialised in a window.
    renderer->ClearLog();
    // The width of 600 alone is below the minimum; a height of 800 doesn't make up for it.
    EXPECT_TRUE(Initialize(600, 800, false));
    EXPECT_EQ(Attempts(), std::vector<std::string>{"Initialize(600x800 windowed) -> 1"});

    // The failed attempt equals the roll-back copy: the popup follows the first failure.
    renderer->ClearLog();
    renderer->initialize_results = {false};
    EXPECT_FALSE(Initialize(600, 800, false));
    EXPECT_EQ(Attempts().size(), 1u);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "Unable to initialize the renderer."), 1);
}

TEST_F(SetupTest, ForcedVariantsAreWindowed) {
    ASSERT_TRUE(BindRenderer());
    BXI_SetStateString(BXI_GetEngineState().forced_variant, "WINDOWS");
    // 1920x1080 is well above the fullscreen minimum, so the window can come only from the forced
    // variant.
    EXPECT_TRUE(Initialize(1920, 1080, false));
    EXPECT_EQ(Attempts(), std::vector<std::string>{"Initialize(1920x1080 windowed) -> 1"});
}

}  // namespace
