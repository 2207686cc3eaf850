// The lifecycle end to end on the headless host: start-up, frames, re-initialisation and
// shutdown of the sample game over scripted devices.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/sleep.h"
#include "base/threading/threads.h"
#include "core/engine_state.h"
#include "core/program/program_library.h"
#include "filesystem/file_api.h"
#include "lifecycle/lifecycle.h"
#include "support/lifecycle_test_env.h"
#include "platform/clock.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace fs = std::filesystem;

namespace {

// Under AddressSanitizer this tells the leak checker to leave the block out of its report; in
// other builds it does nothing. The cast to void keeps the parameter used when the sanitizer call
// is compiled out.
void IgnoreLeak(const void* block) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    __lsan_ignore_object(block);
#endif
#endif
    (void)block;
}

// A real TrueType font from the host system, which the first test copies under the name
// global.ttf. It must be installed there, because the copy throws if the source does not exist.
std::string FontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

}  // namespace

// Drives the phases by hand instead of through RunGame, so that state can be read between them and
// a file can be left open on purpose. The log and the device calls are compared only after
// shutdown, when both are complete.
TEST_F(LifecycleTest, SampleGameRunsThroughEveryPhaseInOrder) {
    PutGame("sample_frames=\"12\"", "console_toggle_key=\"A\"");
    // Only the second of the two font names exists.
    const fs::path fonts = fs::read_symlink("/proc/self/exe").parent_path() / "fonts";
    // The directory lies beside the test executable, found through the /proc/self/exe link, and
    // not in the test's own data directory. That is why the test removes it itself after shutdown.
    fs::create_directories(fonts);
    fs::copy_file(FontPath(), fonts / "global.ttf", fs::copy_options::overwrite_existing);
    // The bitmap and the sound the sample game loads.
    for (const char* file : {"test.png", "beep.wav"})
        fs::copy_file(fs::path(BRAXO_SAMPLE_RES) / file, fonts.parent_path() / file, fs::copy_options::overwrite_existing);
    bool developer_mode_seen = false;
    int toggle_key = 0;
    ASSERT_TRUE(BXI_PreInitialize());
    // Both values are copied out before the core starts, so the later checks show that
    // pre-initialisation alone had set them.
    developer_mode_seen = BXI_IsDeveloperMode();
    toggle_key = BXI_GetEngineState().console_toggle_key;
    ASSERT_TRUE(BXI_InitializeCore());
    EXPECT_TRUE(BXI_GetLifecycleState().global_font_ready);
    // Tracked once the core runs: reported at shutdown.
    BX_FileHandle* left_open = BX_FileSystem_OpenFile("res://prog.xml", "r");
    ASSERT_NE(left_open, nullptr);
    // Shutdown reports open files and leaves them open, as a process that ends would.
    IgnoreLeak(left_open);
    // The sample asks to quit after its 12 frames. The limit of 100 only keeps a run that never
    // asks from hanging the test.
    for (int frame = 0; frame < 100 && !BXI_GetEngineState().quit_requested.load(); ++frame) BXI_RunFrame();
    BXI_Shutdown();
    fs::remove_all(fonts);

    EXPECT_TRUE(developer_mode_seen);
    EXPECT_EQ(toggle_key, 'A');
    const std::string log = LogText();
    // The list covers the whole run, from the first logging line to the leftover report that
    // follows the error count. The file opened above must be the one file named at the end.
    EXPECT_TRUE(InOrder(log, {"Logging Verbose Level set to 0.", "Program implementation validation OK.",
                              "Checking for multiple program instances...", "No other instances running.",
                              "Locale not set.", "Checking parameters with the program before video init.",
                              "Adding packages...", "Preinitialization complete.", "Endianness: 1234.",
                              "No Sound Implementation available.",
                              "TrueType font 'fonts/global.ttf' rendering initialized.",
                              "Initializing Program 'Sample Game'..", "sample: init",
                              "Program initialization OK. Running program.", "BRAXO Shutdown.",
                              "Waiting for threads to exit...", "sample: result frames=12 updates=12",
                              "Releasing Sound Implementation.", "Unloading ProgImp Library.",
                              "Shutdown successful. Closing console and logging.", "BRAXO log: 0 errors",
                              "1 files left open..", "File 'res://prog.xml' left open."}))
        << log;
    EXPECT_NE(log.find("init_before_first_event=1 posted_event_frame=4 pool_jobs=100"), std::string::npos) << log;
    EXPECT_EQ(log.find("Time out"), std::string::npos);
    EXPECT_TRUE(popups.empty()) << popups.front();
    // The window must exist before the renderer is initialised on it, so these two calls have to
    // come first, in this order.
    EXPECT_EQ(devices.calls.front(), "create_window");
    EXPECT_EQ(devices.calls[1], "initialize_renderer");
    // Taking just the last three calls leaves out whatever the frames recorded in between.
    // Teardown mirrors start-up: the renderer goes before its window, and the instance is released
    // last.
    const std::vector<std::string> tail(devices.calls.end() - 3, devices.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"shutdown_renderer", "destroy_window", "release_instance"}));
}

TEST_F(LifecycleTest, CoreInitialisationFailuresReportAndStop) {
    struct Case {
        bool window_fails, renderer_fails;
        const char* popup;
        std::vector<std::string> calls;
    };
    // A window failure stops before the renderer is tried. A renderer failure comes when the
    // window already exists, so that row also expects the window to be destroyed.
    const Case cases[] = {
        {true, false, "Unable to create window. Please try rebooting your system.", {"create_window"}},
        {false, true, "Unable to initialize the graphics (", {"create_window", "initialize_renderer", "destroy_window"}},
    };
    for (const Case& c : cases) {
        // Both rows run in one fixture, so the scripted devices and the collected popups are reset
        // by hand; otherwise calls from the first row would lead the second row's list.
        devices = ScriptedDevices();
        devices.window_fails = c.window_fails;
        devices.renderer_fails = c.renderer_fails;
        popups.clear();
        PutGame();
        ASSERT_TRUE(BXI_PreInitialize());
        EXPECT_FALSE(BXI_InitializeCore());
        // The renderer's popup comes through the engine's popup entry, the window's through
        // the developer popup, which in developer mode before init shows it too.
        EXPECT_FALSE(BXI_GetEngineState().core_initialized);
        // Shutdown is called even though core initialisation failed, so it has to cope with a
        // half-started engine.
        BXI_Shutdown();
        ASSERT_FALSE(popups.empty());
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // renderer's popup goes on after the opening bracket, so its full text is not compared.
        EXPECT_EQ(popups.front().rfind(c.popup, 0), 0u) << popups.front();
        // Only as many calls as the row lists are compared, so calls that follow them are ignored.
        // The min keeps the range valid when fewer were recorded; the comparison then fails
        // instead of reading past the end.
        const std::vector<std::string> first(devices.calls.begin(),
                                             devices.calls.begin() + std::min(devices.calls.size(), c.calls.size()));
        EXPECT_EQ(first, c.calls);
    }
}

// A global.ttf that FreeType cannot open: the start-up popup of developer mode is not
// logged, so a line of its own names the file; the game still runs.
TEST_F(LifecycleTest, BrokenGlobalFontIsNamedInTheLog) {
    PutGame();
    // The length is given because the text starts with a zero byte, and without it the string
    // would be empty. Four escaped bytes, eleven characters and the closing zero make 16.
    PutResource("global.ttf", std::string("\0\1\0\0 not a font", 16));
    ASSERT_TRUE(RunGame(5));
    EXPECT_EQ(Count("Global fallback font 'global.ttf' is unusable (FreeType error "), 1) << LogText();
}

TEST_F(LifecycleTest, NoSoundUsesTheNullImplementationWithoutTryingTheMixer) {
    PutGame("sample_frames=\"3\" features=\"NO_SOUND\"");
    ASSERT_TRUE(RunGame());
    EXPECT_EQ(Count("Sounds disabled. Null Sound Implementation in use."), 1);
    // The absence of this line shows that the null implementation was chosen directly and not as a
    // fallback after a failed load.
    EXPECT_EQ(Count("Loading Sound Implementation..."), 0);
}

TEST_F(LifecycleTest, ProgramWithoutVariantsEndsWithMinusOne) {
    // Written by hand instead of through PutGame, so that the program file holds a PARAMETERS
    // array and nothing else.
    PutResource("prog.xml",
                "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" "
                "program_id=\"sample\" />\n</array>\n</root>\n");
    PutResource("developer.xml", "<?xml version=\"1.0\"?>\n<root>\n</root>\n");
    EXPECT_FALSE(RunGame());
    // Before logging starts and outside developer mode the popup has nowhere to go; the exit
    // code says it all.
    EXPECT_EQ(exit_codes, std::vector<int>{-1});
}

TEST_F(LifecycleTest, AnotherRunningInstanceEndsTheProcessWithZero) {
    PutGame();
    devices.other_instance = true;
    EXPECT_FALSE(RunGame());
    EXPECT_EQ(exit_codes, std::vector<int>{0});
    // The instance check has to end the run before any window appears. The log then holds the line
    // that starts the check but not the one that reports no other instance.
    EXPECT_EQ(std::count(devices.calls.begin(), devices.calls.end(), "create_window"), 0);
    EXPECT_EQ(Count("Checking for multiple program instances..."), 1);
    EXPECT_EQ(Count("No other instances running."), 0);
}

TEST_F(LifecycleTest, UnbalancedTransformsArePoppedUpEveryFrame) {
    PutGame("sample_frames=\"3\"");
    // Every draw leaves one world transform pushed and never popped, so three frames give three
    // log lines.
    devices.world_pushes_per_draw = 1;
    ASSERT_TRUE(RunGame());
    // Developer mode shows each distinct text once; the log has one line per frame.
    EXPECT_EQ(Count("[POPUP] Too many Push(World)Transform calls made. Check your code."), 3);
}

TEST_F(LifecycleTest, DrawIsSkippedWhileTheRendererIsNotReady) {
    PutGame("sample_frames=\"4\"");
    devices.ready_to_render = false;
    ASSERT_TRUE(RunGame());
    // Updates go on without drawing, and the run still ends: the update count reaches 4 while
    // frames and draws stay at 0.
    EXPECT_NE(LogText().find("sample: result frames=0 updates=4 draws=0"), std::string::npos) << LogText();
}

// A request in update N is announced in frame N+1 and applied at the start of frame N+2.
TEST_F(LifecycleTest, ReinitialisationIsAnnouncedThenAppliedWithResize) {
    PutGame("sample_frames=\"14\" sample_reinit=\"800x600\" features=\"FREE_RESOLUTION\"");
    ASSERT_TRUE(RunGame());
    const std::string log = LogText();
    // The sample sees the request accepted first, then a notice with applied=0 before the change
    // and one with applied=1 after it. The resize comes last, once the new size is in force.
    EXPECT_TRUE(InOrder(log, {"sample: reinitialize 800x600 accepted", "sample: reinitialize applied=0",
                              "Applying ReInit: ", "sample: reinitialize applied=1", "sample: resize 800x600"}))
        << log;
    // The mode change must reach the device and, as the next check shows, must do so without
    // falling back to a full restart.
    EXPECT_NE(std::find(devices.calls.begin(), devices.calls.end(), "set_display_mode 800x600 w"), devices.calls.end());
    EXPECT_EQ(Count("Unable to do quick reinit."), 0);
}

TEST_F(LifecycleTest, FailedQuickReinitialisationRestartsOrQuitsCleanly) {
    struct Case {
        int renderer_inits_failing_after;
        bool quits;
    };
    // In the first row the restart succeeds and the game plays on. In the second, the first
    // renderer initialisation works, so start-up passes, and the one made by the restart fails.
    for (const Case c : {Case{-1, false}, Case{1, true}}) {
        devices = ScriptedDevices();
        devices.quick_reinit_works = false;
        devices.renderer_inits_failing_after = c.renderer_inits_failing_after;
        popups.clear();
        PutGame("sample_frames=\"40\" sample_reinit=\"800x600\" features=\"FREE_RESOLUTION\"");
        ASSERT_TRUE(RunGame());
        const std::string log = LogText();
        EXPECT_EQ(Count("Unable to do quick reinit. Doing full shutdown and init."), 1);
        // One initialisation belongs to start-up and one to the full restart. The count is 2 in
        // both rows, so a failed restart is not tried again.
        EXPECT_EQ(devices.renderer_inits, 2);
        const bool popup = !popups.empty() && popups.front() == "Reinitialization failed. Please restart the application.";
        EXPECT_EQ(popup, c.quits);
        // A quit ends the run well before the sample's own 40 frames, and shutdown still runs.
        EXPECT_EQ(log.find("frames=40") == std::string::npos, c.quits) << log;
        EXPECT_NE(log.find("Shutdown successful."), std::string::npos);
        // Empties the data directory so that nothing from the first row is counted in the second.
        // The error_code overload keeps a failed removal from throwing.
        std::error_code ignored;
        fs::remove_all(data_home_, ignored);
        fs::create_directories(data_home_);
    }
}

TEST(LifecycleUnits, ResolutionSupportFollowsTheDesktop) {
    // The engine state is shared by the whole process, so the test resets it before use and again
    // at the end, when a forced variant has been set.
    BXI_ResetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    lifecycle.desktop_width = 1920;
    lifecycle.desktop_height = 1080;
    // With a desktop 1920 wide, a window may be at most 50 pixels narrower than it: 1870 passes
    // and 1871 does not. Fullscreen may use the full 1920x1080. Zero and negative sizes are
    // refused.
    struct Case {
        int width, height;
        bool windowed, supported;
    } const cases[] = {
        {800, 600, true, true},     {1870, 1010, true, true},   {1871, 1010, true, false}, {1900, 1050, true, false},
        {1920, 1080, false, true},  {0, 600, true, false},      {-640, -480, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BXI_CheckResolutionSupport(c.width, c.height, c.windowed), c.supported) << c.width << "x" << c.height;
    // A forced variant passes every size a window can have, and no other.
    BXI_SetStateString(BXI_GetEngineState().forced_variant, "MAC");
    // The desktop no longer counts here, since 8192x8192 passes on a 1920x1080 desktop. The limit
    // is inclusive, as 8193 fails, and it holds for fullscreen too.
    const Case forced[] = {{8192, 8192, true, true}, {8193, 600, true, false}, {100000, 100000, false, false}};
    for (const Case& c : forced)
        EXPECT_EQ(BXI_CheckResolutionSupport(c.width, c.height, c.windowed), c.supported) << c.width << "x" << c.height;
    BXI_ResetEngineState();
}

namespace {
// One value feeds both fake clock functions, so milliseconds and nanoseconds cannot disagree.
uint32_t g_fake_ms = 0;
uint32_t FakeMs() { return g_fake_ms; }
// The value is widened before multiplying, because in 32 bits the product would wrap from 4295 ms
// on.
int64_t FakeNs() { return int64_t(g_fake_ms) * 1000000; }
}  // namespace

TEST(LifecycleUnits, FrameStepIsClampedForLongAndBackwardSteps) {
    BXI_ResetEngineState();
    BXI_GetEngineState().developer_mode = true;
    const BXClockSource clock = {FakeMs, FakeNs};
    BXI_SetClockSource(&clock);
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    // 16 ms passes through as 0.016, 250 ms is cut to 1/33 s, a clock that went back 10 ms gives
    // 0.001, and no change gives 0. In the last row the 32-bit counter wraps: from 0xFFFFFFF0 to 4
    // is 16 + 4 = 20 ms, which must not be taken for a backward step.
    struct Case {
        uint32_t last, now;
        float step;
    } const cases[] = {{1000, 1016, 0.016f}, {1000, 1250, 0.030303031f}, {1000, 990, 0.001f}, {1000, 1000, 0.0f}, {0xFFFFFFF0u, 4, 0.020f}};
    for (const Case& c : cases) {
        lifecycle.last_frame_ms = c.last;
        g_fake_ms = c.now;
        EXPECT_FLOAT_EQ(BXI_DetermineFrameTimeDelta(), c.step) << c.last << " -> " << c.now;
        // The last time moves to the current one even when the step was clamped, so the cut-off
        // time is not carried into the next frame.
        EXPECT_EQ(lifecycle.last_frame_ms, c.now);
    }
    // The clock source is a local of this test, so it is withdrawn before the test returns.
    BXI_SetClockSource(nullptr);
}

namespace {
// The test sets the first flag to let the thread go; the thread sets the second when it is done.
// Both are atomic because two threads share them.
std::atomic<bool> g_release_stuck{false};
std::atomic<bool> g_stuck_done{false};
void BX_CALL StuckThread(void*) {
    while (!g_release_stuck.load()) BX_Threading_Sleep(5);
    g_stuck_done.store(true);
}
}  // namespace

// The one slow test: the shutdown wait's 12 s bound.
TEST_F(LifecycleTest, ShutdownWaitEndsAndListsThreadsThatNeverEnd) {
    PutGame("sample_frames=\"3\"");
    ASSERT_TRUE(BXI_PreInitialize());
    ASSERT_TRUE(BXI_InitializeCore());
    // The thread is started after the core is up, and the sample knows nothing of it, so its
    // quitting does not end the thread.
    const int id = BX_Threading_CreateThread("Stuck", StuckThread, nullptr, 0);
    ASSERT_GT(id, 0);
    for (int frame = 0; frame < 100 && !BXI_GetEngineState().quit_requested.load(); ++frame) BXI_RunFrame();
    // Only shutdown is timed, so slow start-up or slow frames cannot affect the bounds checked
    // below.
    const auto start = std::chrono::steady_clock::now();
    BXI_Shutdown();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Released only after the measurement. The loop waits for the live thread count as well as the
    // flag, since the thread sets the flag while still inside its own function and has yet to
    // return.
    g_release_stuck.store(true);
    while (!g_stuck_done.load() || BXI_GetLiveThreadCount() > 0) BX_Threading_Sleep(5);
    // What shutdown kept for the survivor goes now that it has ended.
    BXI_UnloadProgImpLibrary();
    // These calls finish the cleanup and must follow the wait above, because a live thread could
    // still use the mutexes or its registry entry. The registry is freed last, after its lock is
    // gone.
    BXI_DestroyCoreMutexes();
    BXI_DestroyNamedMutexes();
    BXI_DestroyThreadRegistryLock();
    BXI_FreeThreadRegistry();

    // The lower bound allows 0.1 s of timer error under the 12 s wait; the upper one leaves 2 s
    // for the rest of shutdown on a slow machine.
    EXPECT_GE(waited, 11.9);
    EXPECT_LT(waited, 14.0);
    const std::string log = LogText();
    EXPECT_TRUE(InOrder(log, {"Time out: 1 threads left running!", "List of threads alive:",
                              "'Stuck' (id " + std::to_string(id) + ")",
                              "Program library stays loaded: 1 threads still run its code.",
                              "Shutdown successful."}))
        << log;
    // A normal shutdown writes this line, as the first test expects. Here it must be missing,
    // since the library has to stay loaded while a thread is running.
    EXPECT_EQ(log.find("Unloading ProgImp Library."), std::string::npos);
}
