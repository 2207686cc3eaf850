/*
 * Gives the Steam leaderboard tests an engine environment in which the threads, log lines, popups
 * and events of the tested code can be observed. SetUp copies the engine's tables, swaps in
 * recording functions and publishes the result through g_bx; TearDown stops Steam, waits for the
 * started threads and then takes the table away. In between, a test calls StartSteam with a
 * scenario, triggers work and turns the loop with PumpUntil. The replacements are plain function
 * pointers, so what they record lands in static members, which SetUp clears for the next test.
 */
#include "steam_services_env.h"

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/threading/threads.h"
#include "core/api/interface_tables.h"
#include "core/input/events.h"
#include "core/input/input_hooks.h"
#include "support/fs_test_env.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "modules/steam/steam_api.h"
#include "modules/steam/steam_host.h"
#include "modules/steam/steam_manager.h"

// The module's root table and Steam state; in the module library its entry point and Steam
// start-up set them.
BX_Interface* g_bx = nullptr;
bool SteamManager::initialised = false;

BX_Interface SteamServicesTest::bx;
std::set<std::string> SteamServicesTest::features;
std::map<std::string, std::string> SteamServicesTest::product_values;
std::map<std::string, std::string> SteamServicesTest::call_answers;
std::vector<std::pair<std::string, std::string>> SteamServicesTest::calls;
std::mutex SteamServicesTest::mutex;
std::vector<SteamRecordedEvent> SteamServicesTest::events;
std::vector<std::string> SteamServicesTest::debug_lines;
std::vector<std::pair<int, std::string>> SteamServicesTest::print_lines;
std::vector<std::pair<int, std::string>> SteamServicesTest::popup_lines;
std::vector<std::string> SteamServicesTest::thread_names;
std::vector<std::pair<std::string, int>> SteamServicesTest::long_sleeps;
std::atomic<bool> SteamServicesTest::shutdown_signalled{false};
std::atomic<int> SteamServicesTest::threads_running{0};
BX_ThreadingInterface SteamServicesTest::threading_;

namespace {

// Set by RunThread for threads started through the replaced slot. On other threads, such as the
// test's own, it stays empty, and Sleep then records an empty name.
thread_local std::string t_thread_name;

// Carries the real entry point and its argument into RunThread. CreateThread allocates it and
// RunThread deletes it; the name is a copy, so it does not depend on the caller's buffer.
struct ThreadStart {
    BX_ThreadFunction entry;
    void* user_data;
    std::string name;
};

// Text beyond 4095 characters is cut. The caller started args and has to end it.
std::string Format(const char* format, va_list args) {
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, args);
    return text;
}

}  // namespace

void SteamServicesTest::SetUp() {
    // The base class goes first, because steam_root_ below is built from its base_.
    EngineFilesTest::SetUp();
    QueueEventsTo(RecordEvent);

    features.clear();
    product_values.clear();
    call_answers.clear();
    calls.clear();
    events.clear();
    debug_lines.clear();
    print_lines.clear();
    popup_lines.clear();
    thread_names.clear();
    long_sleeps.clear();
    shutdown_signalled = false;

    bx = BX_Interface{};
    BXI_FillInterfaceTables(&bx);
    // The table is copied and the copy edited, so the one the engine handed out keeps its own
    // functions.
    threading_ = *bx.threading;
    threading_.BX_Threading_CreateThread = CreateThread;
    threading_.BX_Threading_Sleep = Sleep;
    bx.threading = &threading_;
    bx.BX_PrintDebug = RecordDebug;
    bx.BX_Print = RecordPrint;
    bx.BX_Popup = RecordPopup;
    bx.BX_HasFeature = HasFeature;
    bx.BX_GetProductValue = GetProductValue;
    bx.BX_CallFunction = CallFunction;
    bx.BX_IsShutdownSignalled = IsShutdownSignalled;
    g_bx = &bx;

    steam_root_ = base_ + "/steam";
    fs_test::MakeNativeFolders(steam_root_);
    setenv("BRAXO_STEAM_STANDIN_ROOT", steam_root_.c_str(), 1);
}

void SteamServicesTest::TearDown() {
    // The wait after this lasts roughly 10 s at most (2000 turns of 5 ms) and ends as soon as the
    // counter is zero. g_bx is cleared after it, because a running thread may still call through
    // the table.
    StopSteam();
    // Every thread a test started has ended before the next test's state is set up.
    for (int i = 0; i < 2000 && threads_running.load() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(threads_running.load(), 0) << "a service thread outlived its test";
    unsetenv("BRAXO_STEAM_STANDIN_ROOT");
    g_bx = nullptr;
    BXI_ShutdownEvents();
    State().program->event = nullptr;
    EngineFilesTest::TearDown();
}

bool SteamServicesTest::StartSteam(const std::string& scenario) {
    std::ofstream(steam_root_ + "/scenario.txt") << scenario;
    steam_started_ = SteamAPI_Init();
    SteamManager::initialised = steam_started_;
    return steam_started_;
}

void SteamServicesTest::StopSteam() {
    // Shutdown follows a successful start, so the call from TearDown does nothing more when a test
    // has already stopped Steam.
    if (steam_started_) SteamAPI_Shutdown();
    steam_started_ = false;
    SteamManager::initialised = false;
}

void SteamServicesTest::PutCategories(const std::vector<std::string>& nodes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n  <array id=\"CATEGORIES\">\n";
    // The node text goes in as it is, so special XML characters must arrive already escaped.
    for (const std::string& node : nodes) xml += "    <node " + node + " />\n";
    xml += "  </array>\n</root>\n";
    Put(SCHEME_RES, "leaderboards/leaderboards.xml", xml);
    BX_FileSystem_AddSearchPath("res://", false);
}

bool SteamServicesTest::PumpUntil(const std::function<bool()>& done, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        SteamAPI_RunCallbacks();
        BXI_DispatchPendingEvents();
        // Asked after the callbacks and the dispatch of this turn and before the clock is checked,
        // so even a timeout of 0 gives the condition one chance.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SteamServicesTest::Pump(int milliseconds) {
    // A condition that stays false makes PumpUntil run to its deadline.
    PumpUntil([] { return false; }, milliseconds);
}

std::vector<std::string> SteamServicesTest::Calls(const std::string& prefix) const {
    std::ifstream log(steam_root_ + "/calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

// The whole line has to match, at whatever level it was printed.
bool SteamServicesTest::Printed(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& p : print_lines)
        if (p.second == line) return true;
    return false;
}

bool SteamServicesTest::Popped(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& p : popup_lines)
        if (p.second == line) return true;
    return false;
}

bool SteamServicesTest::Debugged(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& d : debug_lines)
        if (d == line) return true;
    return false;
}

size_t SteamServicesTest::EventCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return events.size();
}

bool SteamServicesTest::ThreadsEndSoon() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (threads_running.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read once more after the loop, so a thread that ended right at the deadline still counts.
    return threads_running.load() == 0;
}

int BX_CALL SteamServicesTest::RecordEvent(BX_Event event) {
    SteamRecordedEvent r;
    r.type = event.type;
    if (event.type == BX_EVENT_LEADERBOARD_SCORES) {
        const BX_EventLeaderboardScores& p = event.payload.leaderboard_scores;
        r.success = p.success;
        r.error = p.error ? p.error : "";
        r.category = p.category ? p.category : "";
        r.total = p.total;
        r.filter = p.filter;
        r.first_rank = p.first_rank;
        r.count = p.count;
        // Keeps a null array apart from one with zero entries, since both leave scores empty.
        r.has_scores = p.scores != nullptr;
        for (int i = 0; p.scores && i < p.count; ++i) r.scores.push_back(p.scores[i]);
    } else if (event.type == BX_EVENT_UGC) {
        r.ugc_failed = event.payload.ugc.failed;
    }
    // Taken after the copy is complete, so the mutex is held just for the append.
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(r);
    return 0;
}

int BX_CALL SteamServicesTest::RecordDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = Format(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mutex);
    debug_lines.push_back(line);
    return static_cast<int>(line.size());
}

int BX_CALL SteamServicesTest::RecordPrint(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = Format(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mutex);
    print_lines.emplace_back(level, line);
    return static_cast<int>(line.size());
}

int BX_CALL SteamServicesTest::RecordPopup(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = Format(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mutex);
    popup_lines.emplace_back(level, line);
    return 4;
}

bool BX_CALL SteamServicesTest::HasFeature(const char* name) { return name && features.count(name) > 0; }

// The pointer belongs to the map's entry and stays valid until the test changes or clears it. A
// null or unknown key answers null.
const char* BX_CALL SteamServicesTest::GetProductValue(const char* key) {
    auto it = key ? product_values.find(key) : product_values.end();
    return it == product_values.end() ? nullptr : it->second.c_str();
}

const char* BX_CALL SteamServicesTest::CallFunction(const char* command, const char* argument) {
    // Recorded before the lookup, so commands without an answer show up too, and null arguments
    // appear as "(null)".
    calls.emplace_back(command ? command : "(null)", argument ? argument : "(null)");
    auto it = command ? call_answers.find(command) : call_answers.end();
    return it == call_answers.end() ? nullptr : it->second.c_str();
}

bool BX_CALL SteamServicesTest::IsShutdownSignalled() { return shutdown_signalled.load(); }

void BX_CALL SteamServicesTest::RunThread(void* user_data) {
    ThreadStart* start = static_cast<ThreadStart*>(user_data);
    t_thread_name = start->name;
    start->entry(start->user_data);
    delete start;
    // Lowered last, after the entry function has returned and the start data is freed, so a zero
    // count means that the started work is over.
    --threads_running;
}

int BX_CALL SteamServicesTest::CreateThread(const char* name, BX_ThreadFunction entry, void* user_data, int flags) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        thread_names.push_back(std::string(name ? name : "(null)") + "/" + std::to_string(flags));
    }
    // Raised before the thread exists. If the thread did it itself, TearDown could read zero
    // between the start and the thread's first step.
    ++threads_running;
    const int id =
        BX_Threading_CreateThread(name, RunThread, new ThreadStart{entry, user_data, name ? name : ""}, flags);
    return id;
}

// Sleeps of 100 ms and more (the module's retry waits, in slices) are recorded and cut to 1 ms,
// so that a test of ten uploads does not take 45 seconds; shorter sleeps take their time.
void BX_CALL SteamServicesTest::Sleep(int milliseconds) {
    if (milliseconds >= 100) {
        {
            // The inner block releases the mutex before the sleep, so a waiting thread does not
            // hold up the other recorders.
            std::lock_guard<std::mutex> lock(mutex);
            long_sleeps.emplace_back(t_thread_name, milliseconds);
        }
        milliseconds = 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
