/*
 * Runs the engine's start-up, frames and shutdown against scripted window and graphics functions
 * instead of a real display. SetUp installs the function tables, PutGame writes the program's
 * files, RunGame goes through the life cycle, and LogText, Count and InOrder examine what it left
 * behind. A test sets fields of devices before the run to choose what fails, and many of the
 * scripted functions note their call in devices.calls. They are plain functions without a context,
 * so they share devices and the g_ variables.
 */
#include "support/lifecycle_test_env.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/report.h"
#include "core/api/api_hooks.h"
#include "core/engine_state.h"
#include "data/data_manager.h"
#include "support/fs_test_env.h"
#include "lifecycle/lifecycle.h"
#include "platform/process.h"

namespace fs = std::filesystem;

ScriptedDevices LifecycleTest::devices;
std::vector<std::string> LifecycleTest::popups;
std::vector<int> LifecycleTest::exit_codes;

namespace {

ScriptedDevices& D() { return LifecycleTest::devices; }
bool g_window = false;
// The stack depths that Depths reports. Index 0 counts world transforms; the other three stay 0.
int g_depths[4] = {};
bool g_after_draw = false;

bool CreateWindowScripted() {
    D().calls.push_back("create_window");
    const BX_VideoParameters& video = BXI_GetEngineState().video;
    // The size is noted before the failure check, so refused attempts are listed too.
    D().window_sizes.emplace_back(video.width, video.height);
    if (D().window_fails) return false;
    g_window = true;
    return true;
}
void DestroyWindowScripted() {
    D().calls.push_back("destroy_window");
    g_window = false;
}
bool HasWindow() { return g_window; }
void Desktop(int32_t* w, int32_t* h) {
    *w = D().desktop_width;
    *h = D().desktop_height;
}
// The claim succeeds and is held unless the script says that another instance runs.
bool Claim(const char*, const char*, bool* held) {
    *held = !D().other_instance;
    return !D().other_instance;
}
void ReleaseInstance() { D().calls.push_back("release_instance"); }

bool Bind() { return true; }
bool Bound() { return true; }
bool InitRenderer() {
    D().calls.push_back("initialize_renderer");
    ++D().renderer_inits;
    if (D().renderer_fails) return false;
    // A negative limit means no limit. With a limit of 1 the first initialization succeeds and the
    // second, for example after a mode change, fails; with 0 the first one already fails.
    return D().renderer_inits_failing_after < 0 || D().renderer_inits <= D().renderer_inits_failing_after;
}
void ShutdownRenderer() { D().calls.push_back("shutdown_renderer"); }
void NoModeList() {}
void Nothing() {}
// Accepts exact matches with the scripted modes and nothing else.
bool ModeSupported(int w, int h) {
    for (const auto& mode : D().modes)
        if (mode.first == w && mode.second == h) return true;
    return false;
}
bool Optimal(bool, bool, int32_t* w, int32_t* h) {
    // Keeps a positive size that leaves 50 pixels of width and 70 of height free on the desktop.
    // On a 1920x1080 desktop anything up to 1870x1010 stays, while 1920x1080 itself is replaced by
    // 1280x720.
    if (*w > 0 && *h > 0 && (*w <= D().desktop_width - 50 && *h <= D().desktop_height - 70)) return true;
    *w = 1280;
    *h = 720;
    return true;
}
bool SetMode(int w, int h, bool windowed) {
    D().calls.push_back("set_display_mode " + std::to_string(w) + "x" + std::to_string(h) + (windowed ? " w" : " fs"));
    // False makes the quick change of mode fail, so a test can follow what the engine does next.
    return D().quick_reinit_works;
}
void BeginFrame(float) {
    D().calls.push_back("begin_frame");
    // Sets the depth rather than adding to it, so transforms left over from one frame do not carry
    // into the next.
    g_depths[0] = 1;  // the frame's base transform
    g_after_draw = false;
}
bool Ready() { return D().ready_to_render; }
// The second query of a frame comes after the program's draw, which leaves the scripted
// number of world transforms behind.
void Depths(int depths[4]) {
    // With 2 pushes per draw the first query reports 1 and the second 3. A further query in the
    // same frame would add the pushes again, so this relies on two queries per frame.
    if (g_after_draw) g_depths[0] += D().world_pushes_per_draw;
    g_after_draw = true;
    for (int i = 0; i < 4; ++i) depths[i] = g_depths[i];
}
void EndDrawing(float) { g_depths[0] = 0; }
void Present() { D().calls.push_back("present"); }
// The engine's own queue work, plus the scripted extra time.
void SlowQueues() {
    // Calls the engine's own link, because the entry in the installed link is this very function.
    BXI_GetEngineGraphicsLink().process_resource_queues();
    if (D().upload_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(D().upload_ms));
}

BXPopupButton RecordPopup(BXPopupButtons, const char*, const char* text) {
    LifecycleTest::popups.emplace_back(text ? text : "");
    return BX_POPUP_OK;
}
void RecordExit(int code) { LifecycleTest::exit_codes.push_back(code); }

// Reads the link under /proc, so this works on Linux only.
std::string ExecutableFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

}  // namespace

void LifecycleTest::SetUp() {
    // Returns every scripted answer to its default; a test therefore changes devices after SetUp.
    devices = ScriptedDevices();
    popups.clear();
    exit_codes.clear();
    g_window = false;
    for (int& depth : g_depths) depth = 0;
    data_home_ = fs_test::MakeTemporaryFolder();
    // Sends the engine's user data to the temporary folder, which is where LogText later looks for
    // logs. The last argument replaces a value already set.
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (data_home_ + "/Documents").c_str(), 1);

    // The entries are given by position, so their order has to match the fields of BXWindowLayer.
    const BXWindowLayer window = {CreateWindowScripted, DestroyWindowScripted, HasWindow, Desktop, Claim, ReleaseInstance,
                                  nullptr};
    BXI_SetWindowLayer(&window);
    // Starts from zero, so an entry that is not set below is null.
    BXGraphicsLink graphics = {};
    graphics.bind_renderer = Bind;
    graphics.is_renderer_bound = Bound;
    graphics.initialize_renderer = InitRenderer;
    graphics.shutdown_renderer = ShutdownRenderer;
    graphics.expand_resolution_list = NoModeList;
    graphics.delete_renderer = Nothing;
    graphics.end_drawing = EndDrawing;
    graphics.is_display_mode_supported = ModeSupported;
    graphics.select_optimal_resolution = Optimal;
    graphics.set_display_mode = SetMode;
    graphics.begin_frame = BeginFrame;
    graphics.is_ready_to_render = Ready;
    graphics.get_stack_depths = Depths;
    graphics.end_drawing = EndDrawing;
    graphics.present = Present;
    graphics.process_resource_queues = SlowQueues;
    BXI_SetGraphicsLink(&graphics);
    BXI_SetPopupSink(RecordPopup);
    BXI_SetProcessExitHandler(RecordExit);
    BXI_SetCommandLine("");
}

void LifecycleTest::TearDown() {
    // These files lie beside the executable, outside the temporary folder, so they are removed one
    // by one. A name written twice is listed twice, and removing it again does no harm.
    for (const std::string& path : written_) fs::remove(path);
    BXI_SetWindowLayer(nullptr);
    BXI_SetGraphicsLink(nullptr);
    BXI_SetPopupSink(nullptr);
    BXI_SetProcessExitHandler(nullptr);
    BXI_SetPopupsDisabled(false);
    BXI_SetPopupPolicy(nullptr);
    BXI_SetApiHooks(nullptr);
    BXI_SetReportHandlers(nullptr);
    std::error_code ignored;
    fs::remove_all(data_home_, ignored);
}

void LifecycleTest::PutResource(const std::string& name, const std::string& text) {
    const std::string path = ExecutableFolder() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the engine reads it.
    std::ofstream(path, std::ios::binary) << text;
    written_.push_back(path);
}

// Both arguments are pasted into the XML unchanged, so they have to be complete attributes such as
// name="value", escaped where needed. They must not repeat an attribute already written here,
// since XML forbids duplicates within one element.
void LifecycleTest::PutGame(const std::string& application_attributes, const std::string& developer_attributes) {
    PutResource("prog.xml",
                "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
                "<node id=\"APPLICATION\" program_id=\"sample\" name=\"Sample Game\" developer=\"Test Dev\" "
                "version=\"1.0.0\" reference_resolution=\"640x480\" fps_limit=\"498\" " +
                    application_attributes +
                    " />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" resolutions=\"640x480,800x600\" />\n"
                    "</array>\n</root>\n");
    PutResource("developer.xml",
                "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"DEVELOPER\" developer_mode=\"1\" "
                "logging=\"1\" logging_verbose_level=\"INFO\" " +
                    developer_attributes + " />\n</array>\n</root>\n");
}

bool LifecycleTest::RunGame(int max_frames) {
    // A start-up that failed ends the process in the real program; here shutdown tidies up
    // for the next test.
    if (!BXI_PreInitialize() || !exit_codes.empty()) {
        // Also reached when an exit was requested during pre-initialization: the recorder just
        // notes the code, so the check of exit_codes stands in for the process ending.
        BXI_Shutdown();
        return false;
    }
    if (!BXI_InitializeCore()) {
        BXI_Shutdown();
        return false;
    }
    RunFrames(max_frames);
    BXI_Shutdown();
    // True means that start-up succeeded, even if the program quit before max_frames.
    return true;
}

void LifecycleTest::RunFrames(int max_frames) {
    const BraxoState& state = BXI_GetEngineState();
    // The quit flag is read before each frame, so a request made during a frame lets that frame
    // finish and stops the next.
    for (int frame = 0; frame < max_frames && !state.quit_requested.load(); ++frame) BXI_RunFrame();
}

std::string LifecycleTest::LogText() const {
    std::string text;
    std::error_code ignored;
    // Searches all subfolders and joins the logs in the order the iteration finds them, which is
    // not fixed; order checks across several log files are therefore unreliable. A folder that
    // cannot be opened gives the empty text.
    for (const auto& entry : fs::recursive_directory_iterator(data_home_, ignored)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        text += bytes.str();
    }
    return text;
}

bool LifecycleTest::InOrder(const std::string& text, const std::vector<std::string>& fragments) {
    size_t at = 0;
    for (const std::string& fragment : fragments) {
        const size_t found = text.find(fragment, at);
        if (found == std::string::npos) {
            ADD_FAILURE() << "missing in order: " << fragment;
            return false;
        }
        // Goes on behind the match, so fragments may share a line but not characters: in "aba" the
        // fragments "ab" and "ba" are not in order.
        at = found + fragment.size();
    }
    return true;
}

int LifecycleTest::Count(const std::string& fragment) const {
    const std::string text = LogText();
    int count = 0;
    // Moves on by one character after each match, so overlapping matches count: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
    return count;
}
