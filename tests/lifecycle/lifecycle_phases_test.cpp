// Start-up, frame and re-initialisation details on the headless host: identity warnings and
// folder names, the parameter check, popups queued by other threads, slow uploads, pacing,
// forced and odd re-initialisation requests, a thread that ends during the shutdown wait, and
// the frame's orientation steps.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <thread>

#include "base/threading/sleep.h"
#include "base/threading/threads.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "filesystem/search_paths.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "image/bitmap_record.h"
#include "lifecycle/lifecycle.h"
#include "support/lifecycle_test_env.h"
#include "platform/clock.h"
#include "support/recording_renderer.h"

namespace {

BX_VideoParameters CurrentVideo() { return BXI_GetEngineState().program->video; }

}  // namespace

TEST_F(LifecycleTest, IdentityWarningsComeInOrderAndFolderNamesFallBack) {
    struct Case {
        const char* application;  // identity attributes of prog.xml
        std::vector<std::string> warnings;
        const char* developer_folder;
        const char* title_folder;
    } const cases[] = {
        {"",
         {"Program doesn't have parm title set: set value prog->title",
          "Program doesn't have parm id set: set value prog->id",
          "Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"",
          "Program doesn't have parm developer: set value prog->developer_name"},
         "Vexlor",
         "unknown"},
        {"program_id=\"p\" name=\"My Game: 2\" developer=\"Dev\" version=\"2.0\"", {}, "Dev", "My_Game__2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        popups.clear();
        PutResource("prog.xml", std::string("<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node "
                                            "id=\"APPLICATION\" fps_limit=\"498\" ") +
                                    c.application +
                                    " />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" /></array>\n</root>\n");
        PutResource("developer.xml",
                    "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"DEVELOPER\" "
                    "developer_mode=\"1\" logging=\"1\" logging_verbose_level=\"INFO\" />\n</array>\n</root>\n");
        ASSERT_TRUE(BXI_PreInitialize());
        const BraxoState& state = BXI_GetEngineState();
        EXPECT_STREQ(state.developer_folder, c.developer_folder);
        EXPECT_STREQ(state.title_folder, c.title_folder);
        BXI_Shutdown();
        std::vector<std::string> warnings;
        for (const std::string& text : popups)
            if (text.rfind("Program doesn't have parm", 0) == 0) warnings.push_back(text);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// The program sees the root table and its own video record in the parameter check, and the
// size it asks for there holds when the device supports it.
TEST_F(LifecycleTest, SizeAskedForInTheParameterCheckHoldsWhenSupported) {
    struct Case {
        const char* asked;
        int width, height;
    } const cases[] = {{"1024x768", 1024, 768}, {"1900x1050", 1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        PutGame(std::string("features=\"FREE_RESOLUTION\" sample_size=\"") + c.asked + "\"");
        ASSERT_TRUE(BXI_PreInitialize());
        const BraxoState& state = BXI_GetEngineState();
        EXPECT_EQ(state.video.width, c.width);
        EXPECT_EQ(state.video.height, c.height);
        EXPECT_EQ(state.program->video.width, c.width);
        EXPECT_TRUE(state.video.windowed);  // developer mode
        BXI_Shutdown();
        const std::string log = LogText();
        EXPECT_NE(log.find(std::string("Checking if program selected resolution (") + c.asked + " windowed)"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("wrong records"), std::string::npos) << log;
        std::error_code ignored;
        std::filesystem::remove_all(data_home_, ignored);
    }
}

TEST_F(LifecycleTest, PopupsOfOtherThreadsWaitForTheFrameInQueueOrder) {
    PutGame("sample_frames=\"1000\"");
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    RunFrames(2);
    popups.clear();
    for (const char* text : {"first from a worker", "second from a worker"}) {
        std::thread worker([text] { BXI_GetInterface()->BX_Popup(BX_LOG_WARNING, "%s", text); });
        worker.join();
    }
    EXPECT_TRUE(popups.empty());
    RunFrames(1);
    EXPECT_EQ(popups, (std::vector<std::string>{"first from a worker", "second from a worker"}));
    BXI_Shutdown();
}

TEST_F(LifecycleTest, SlowResourceQueuesAreReported) {
    PutGame("sample_frames=\"2\"");
    devices.upload_ms = 210;
    ASSERT_TRUE(RunGame());
    const std::string log = LogText();
    const size_t at = log.find("Spent ");
    ASSERT_NE(at, std::string::npos) << log;
    const int spent = std::atoi(log.c_str() + at + 6);
    EXPECT_GE(spent, 201);
    EXPECT_NE(log.find(" msecs uploading resources to GPU!", at), std::string::npos);
}

namespace {
uint32_t g_ms = 0;
// Each read of the clock moves it on by 1 ms, so a frame's wait ends after `period` reads.
uint32_t SteppingMs() {
    return ++g_ms;
}
int64_t SteppingNs() { return int64_t(g_ms) * 1000000; }
}  // namespace

TEST(LifecycleUnits, PacingWaitsForTheFramePeriod) {
    BXI_ResetEngineState();
    BraxoState& state = BXI_GetEngineState();
    state.program = &state.host_program;
    const BXClockSource clock = {SteppingMs, SteppingNs};
    BXI_SetClockSource(&clock);
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    struct Case {
        int32_t period;
        float step;
    } const cases[] = {{16, 0.016f}, {0, 0.001f}, {250, 0.030303031f}};
    for (const Case& c : cases) {
        state.host_program.video.frame_time = c.period;
        lifecycle.last_frame_ms = g_ms;
        const uint32_t start = g_ms;
        EXPECT_FLOAT_EQ(BXI_DetermineFrameTimeDelta(), c.step) << c.period;
        EXPECT_GE(g_ms - start, static_cast<uint32_t>(std::max(c.period, 1))) << c.period;
    }
    BXI_SetClockSource(nullptr);
}

TEST_F(LifecycleTest, ForcedResolutionOverridesReinitialisationRequests) {
    PutGame("sample_frames=\"1000\"", "force_resolution=\"800x600\"");
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    RunFrames(2);
    BX_VideoParameters video = CurrentVideo();
    video.width = 1024;
    video.height = 768;
    video.windowed = 0;
    EXPECT_TRUE(BXI_RequestReinitialization(&video));
    const BraxoState& state = BXI_GetEngineState();
    EXPECT_EQ(state.video.width, 800);
    EXPECT_EQ(state.video.height, 600);
    EXPECT_EQ(state.video.windowed, 1);
    RunFrames(3);
    BXI_Shutdown();
    EXPECT_TRUE(InOrder(LogText(), {"ReinitializeWithParameters - Forcing resolution to 800x600 based on developer.xml.",
                                    "ReinitializeWithParameters - Forcing screen mode to windowed because "
                                    "force_resolution is set in developer.xml."}));
}

TEST_F(LifecycleTest, SmallFullscreenModesRunWindowedAndSoundOnlyChangesDoNotResize) {
    // 600 x 400 is a mode of the device, so the request is accepted as fullscreen; applied, a
    // size under 640 x 480 runs windowed.
    PutGame("sample_frames=\"1000\" features=\"FREE_RESOLUTION,NO_SOUND\"");
    devices.modes.push_back({600, 400});
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    RunFrames(2);
    BX_VideoParameters video = CurrentVideo();
    video.width = 600;
    video.height = 400;
    video.windowed = 0;
    ASSERT_TRUE(BXI_RequestReinitialization(&video));
    RunFrames(3);
    EXPECT_NE(std::find(devices.calls.begin(), devices.calls.end(), "set_display_mode 600x400 w"), devices.calls.end());
    EXPECT_EQ(CurrentVideo().windowed, 1);

    // Sound back on at the same size: the sound implementation starts again, nothing resizes.
    const int resizes = Count("sample: resize");
    const int sound_loads = Count("Loading Sound Implementation...");
    video = CurrentVideo();
    video.no_sound = 0;
    ASSERT_TRUE(BXI_RequestReinitialization(&video));
    RunFrames(3);
    BXI_Shutdown();
    EXPECT_EQ(Count("sample: resize"), resizes);
    EXPECT_EQ(Count("Loading Sound Implementation..."), sound_loads + 1);
}

namespace {
std::atomic<bool> g_late_done{false};
// Ends about a second after shutdown was signalled.
void BX_CALL LateThread(void*) {
    while (!BX_IsShutdownSignalled()) BX_Threading_Sleep(5);
    BX_Threading_Sleep(1000);
    g_late_done.store(true);
}
}  // namespace

TEST_F(LifecycleTest, ShutdownWaitEndsWhenTheLastThreadEnds) {
    PutGame("sample_frames=\"3\"");
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    ASSERT_GT(BX_Threading_CreateThread("Late", LateThread, nullptr, 0), 0);
    RunFrames(100);
    const auto start = std::chrono::steady_clock::now();
    BXI_Shutdown();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(g_late_done.load());
    EXPECT_GE(waited, 0.9);
    // Below the 12 s bound with room for a loaded machine, where each of the wait's 200 ms
    // steps can take longer.
    EXPECT_LT(waited, 10.0);
    const std::string log = LogText();
    EXPECT_EQ(log.find("Time out"), std::string::npos) << log;
    EXPECT_NE(log.find("Unloading ProgImp Library."), std::string::npos) << log;
}

// The sample game makes its worker in its init; a worker that the system starts only after the
// game has quit still runs the game's code, so shutdown waits for it before the library goes.
TEST_F(LifecycleTest, ShutdownWaitsForAThreadThatHasNotStartedYet) {
    const BXThreadLauncher previous = BXI_SetThreadLauncher([](ThreadStartRecord* record) {
        std::thread([record] {
            // Held back until shutdown has begun.
            while (!BX_IsShutdownSignalled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            BXI_ThreadStart(record);
        }).detach();
    });
    PutGame("sample_frames=\"1\"");
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    RunFrames(5);
    EXPECT_EQ(BXI_GetLiveThreadCount(), 0);
    EXPECT_EQ(BXI_GetStartingThreadCount(), 1);
    BXI_Shutdown();
    BXI_SetThreadLauncher(previous);
    const std::string log = LogText();
    EXPECT_TRUE(InOrder(log, {"sample: worker", "Unloading ProgImp Library."})) << log;
    EXPECT_EQ(log.find("Time out"), std::string::npos) << log;
}

// Each package goes in front of the ones before it; res:// itself is searched last.
TEST_F(LifecycleTest, PackagesAreSearchedLastFirstAndResourcesLast) {
    PutGame("packages=\"p1,p2\"");
    ASSERT_TRUE(BXI_PreInitialize());
    std::vector<std::string> paths;
    for (int i = 0; i < BX_FileSystem_GetNumSearchPaths(); ++i) paths.emplace_back(BX_FileSystem_GetSearchPath(i));
    BXI_Shutdown();
    auto position = [&paths](const std::string& part) {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), "res://");
    EXPECT_GE(position("p2"), 0);
    EXPECT_LT(position("p2"), position("p1"));
}

TEST_F(LifecycleTest, WithoutGamePadSupportTheInputListIsEmpty) {
    PutGame("sample_frames=\"2\"");
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    EXPECT_EQ(BXI_GetInputImplementationCount(), 0);
    EXPECT_EQ(BXI_GetInputImplementation(0), nullptr);
    RunFrames(10);
    BXI_Shutdown();
    EXPECT_EQ(Count("[WARNING] XInput is not supported on this system."), 1);
}

namespace {
RecordingRenderer* g_recording = nullptr;
RendererImplementation* RecordingFactory() { return g_recording; }

// The sample game on the engine's own graphics link over the recording renderer.
class RecordingLifecycleTest : public LifecycleTest {
protected:
    bool Start(const std::string& application = "") {
        BXI_SetGraphicsLink(nullptr);
        g_recording = new RecordingRenderer;  // deleted by the engine at shutdown
        g_recording->modes = {{640, 480}};
        BXI_SetRendererFactory(RecordingFactory);
        PutGame("sample_frames=\"1000\" " + application);
        return BXI_PreInitialize() && BXI_InitializeCore();
    }
};
}  // namespace

// The size the program chooses itself (FREE_RESOLUTION) is the one the renderer comes up with,
// and so is the one it asks for later, through the full restart (this renderer cannot switch
// modes in place).
TEST_F(RecordingLifecycleTest, TheProgramsOwnSizesReachTheRenderer) {
    ASSERT_TRUE(Start("features=\"FREE_RESOLUTION\" sample_size=\"1024x768\" sample_reinit=\"800x600\""));
    RunFrames(30);
    const std::vector<std::string> calls = g_recording->Calls();
    std::vector<std::string> initializations;
    for (const std::string& call : calls)
        if (call.rfind("Initialize(", 0) == 0) initializations.push_back(call);
    EXPECT_EQ(initializations,
              (std::vector<std::string>{"Initialize(1024x768 windowed) -> 1", "Initialize(800x600 windowed) -> 1"}));
    int width = 0, height = 0;
    BXI_GetBackBufferSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    BXI_Shutdown();
    BXI_SetRendererFactory(nullptr);
}

// With the engine's own graphics link over the recording renderer: while the overlay zoom is
// not 1 the program draws into the offscreen target, which the end of the frame draws onto the
// back buffer cleared to black.
TEST_F(RecordingLifecycleTest, OverlayZoomDrawsTheFrameOffscreenFirst) {
    ASSERT_TRUE(Start());
    RunFrames(2);

    BXI_GetEngineState().overlay_zoom = 0.5f;
    for (int frame = 0; frame < 2; ++frame) {
        g_recording->ClearLog();
        RunFrames(1);
        const std::vector<std::string> calls = g_recording->Calls();
        std::string log;
        for (const std::string& call : calls) log += call + "\n";
        EXPECT_EQ(g_recording->CountCalls("CreateBitmap(TRANSFORMED_FRAME_BUFFER"), frame == 0 ? 1 : 0) << log;
        BitmapRecord* target = BX_Graphics_GetBitmap("TRANSFORMED_FRAME_BUFFER");
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->width, 640);
        EXPECT_EQ(target->height, 480);
        EXPECT_TRUE(target->flags & BITMAP_FLAG_RENDER_TARGET);
        char bind[64];
        std::snprintf(bind, sizeof(bind), "SetTexture(0, %p)", target->hardware.texture);
        // The game's magenta clear goes to the target; the back buffer is cleared black and
        // gets the target's picture.
        EXPECT_TRUE(InOrder(log, {"BeginFrame(", "SetRenderTargets(TRANSFORMED_FRAME_BUFFER", "ClearColor(1, 0, 1",
                                  "SetRenderTargets(-, -", "ClearColor(0, 0, 0", bind, "DrawIndexedTriangles(4, 2",
                                  "EndDrawing()", "Present()"}))
            << log;
    }
    BXI_GetEngineState().overlay_zoom = 1.0f;
    g_recording->ClearLog();
    RunFrames(1);
    EXPECT_EQ(g_recording->CountCalls("SetRenderTargets(TRANSFORMED_FRAME_BUFFER"), 0);
    BXI_Shutdown();
    BXI_SetRendererFactory(nullptr);
}

// With the engine's own graphics link: every frame turns the program's orientation towards its
// target (before drawing), sets the allowed pair from the program's size and blends the angle.
TEST_F(RecordingLifecycleTest, FramesTurnTheOrientationAndSetTheAllowedPair) {
    ASSERT_TRUE(Start());
    RunFrames(1);

    OrientationState& o = BXI_GetOrientationState();
    o.program_mask = 0;
    o.program_current = BX_ORIENTATION_LANDSCAPE;
    o.program_target = BX_ORIENTATION_LANDSCAPE_FLIPPED;
    o.transition_duration = 10.0f;
    o.transition_time = 5.0f;
    RunFrames(1);
    EXPECT_EQ(o.program_mask, 12);  // 640x480: both landscape orientations
    EXPECT_EQ(o.program_current, BX_ORIENTATION_LANDSCAPE);
    EXPECT_GT(o.transition_time, 5.0f);
    // About half way from -90 to 90, eased: the frame's step (longer on a loaded machine) moved
    // the time on from 5 of 10 seconds.
    const float t = o.transition_time / 10.0f;
    EXPECT_NEAR(o.angle, -90.0f + 180.0f * t * t * (3.0f - 2.0f * t), 0.01f);

    o.transition_time = 9.9999f;
    RunFrames(1);
    EXPECT_EQ(o.program_current, BX_ORIENTATION_LANDSCAPE_FLIPPED);
    EXPECT_EQ(o.transition_time, 0.0f);
    EXPECT_EQ(o.angle, 90.0f);

    BXI_GetEngineState().program->video.width = 480;
    BXI_GetEngineState().program->video.height = 640;
    RunFrames(1);
    EXPECT_EQ(o.program_mask, 3);
    BXI_Shutdown();
    BXI_SetRendererFactory(nullptr);
}

// Autoscaling from the reference 640x480 to a forced 800x600, through the engine's own
// graphics link: the window is made at 800x600, only the program's record takes the reference
// size.
TEST_F(LifecycleTest, AutoscaleCreatesTheWindowAtTheChosenSize) {
    BXI_SetGraphicsLink(nullptr);
    g_recording = new RecordingRenderer;  // deleted by the engine at shutdown
    g_recording->modes = {{640, 480}, {800, 600}};
    BXI_SetRendererFactory(RecordingFactory);
    PutGame("sample_frames=\"1000\" features=\"AUTOSCALE\"", "force_resolution=\"800x600\" force_windowed=\"1\"");
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    RunFrames(1);
    EXPECT_EQ(devices.window_sizes, (std::vector<std::pair<int32_t, int32_t>>{{800, 600}}));
    EXPECT_EQ(CurrentVideo().width, 640);
    EXPECT_EQ(CurrentVideo().height, 480);
    EXPECT_TRUE(BXI_GetAutoscaleState().enabled);
    BXI_Shutdown();
    BXI_SetRendererFactory(nullptr);
}

// The swap interval the renderer starts with: 1, and 0 with DISABLE_VSYNC.
TEST_F(LifecycleTest, VsyncIsOnAtStartUnlessDisabled) {
    for (const char* features : {"", "DISABLE_VSYNC"}) {
        SCOPED_TRACE(features);
        BXI_GetGraphicsState().swap_interval = -7;  // whatever an earlier run left
        PutGame(std::string("features=\"") + features + "\"");
        ASSERT_TRUE(BXI_PreInitialize());
        EXPECT_EQ(BXI_GetGraphicsState().swap_interval, *features ? 0 : 1);
        BXI_Shutdown();
    }
}

// The graphics, draw and audio sub-tables belong to their subsystems: start-up registers them
// before it fills the API tables, so the program's table has them whole.
TEST_F(LifecycleTest, StartUpFillsTheSubsystemsSubTables) {
    PutGame("");
    ASSERT_TRUE(BXI_PreInitialize());
    const BX_Interface* api = BXI_GetInterface();
    ASSERT_NE(api->graphics, nullptr);
    EXPECT_NE(api->graphics->BX_Graphics_DrawBitmap, nullptr);
    EXPECT_NE(api->graphics->BX_Graphics_PushWorldTransform, nullptr);
    const struct {
        const char* name;
        const void* table;
        size_t size;
    } whole[] = {{"draw", api->draw, sizeof(BX_DrawInterface)}, {"audio", api->audio, sizeof(BX_AudioInterface)}};
    for (const auto& t : whole) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(t.table, nullptr);
        const void* const* slots = static_cast<const void* const*>(t.table);
        for (size_t i = 0; i < t.size / sizeof(void*); ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
    }
    BXI_Shutdown();
}
