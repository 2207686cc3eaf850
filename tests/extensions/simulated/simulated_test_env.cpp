/*
 * Runs the simulated services against the real engine tables with a few entries replaced, so that
 * tests can observe them and control their time. SetUp resets the shared state and installs the
 * replacements, which record threads, sleeps, features, bitmap loads and printed lines. Events
 * posted by services wait in a queue until WaitUntil dispatches them, and RecordEvent then copies
 * them for the test. State touched by delivery threads is guarded by one mutex, so a test must
 * lock it before reading that state while such threads may run.
 */
#include "simulated_test_env.h"

#include <chrono>
#include <cstdarg>
#include <thread>

#include "base/threading/threads.h"
#include "core/api/interface_tables.h"
#include "core/input/events.h"
#include "core/input/input_hooks.h"
#include "extensions/simulated_random.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "graphics/graphics_interface.h"

// Static because the replaced functions are plain function pointers with no object to reach. The
// values therefore outlast a test, and SetUp has to reset each one that matters.
BX_Interface SimulatedServicesTest::bx;
std::set<std::string> SimulatedServicesTest::features;
std::vector<RecordedEvent> SimulatedServicesTest::events;
std::vector<std::string> SimulatedServicesTest::debug_lines;
std::vector<std::string> SimulatedServicesTest::print_lines;
std::vector<std::string> SimulatedServicesTest::bitmap_loads;
std::mutex SimulatedServicesTest::mutex;
std::vector<std::string> SimulatedServicesTest::thread_names;
std::vector<int> SimulatedServicesTest::sleep_totals;
// Atomic because Sleep reads it on the delivery threads without holding the mutex.
std::atomic<bool> SimulatedServicesTest::real_sleep{false};
BX_ThreadingInterface SimulatedServicesTest::threading_;
BX_GraphicsInterface SimulatedServicesTest::graphics_;
std::condition_variable SimulatedServicesTest::sleeps_released_;
bool SimulatedServicesTest::hold_first_sleeps_ = false;
int SimulatedServicesTest::held_sleeps_ = 0;
long long SimulatedServicesTest::start_ms_ = 0;

namespace {

// The sum of this thread's sleeps. Zero also marks a thread that has not slept yet, which Sleep
// uses to find the first one.
thread_local int t_slept = 0;

// Carries the real entry point through RunThread. CreateThread allocates it and RunThread deletes
// it.
struct ThreadStart {
    BX_ThreadFunction entry;
    void* user_data;
};

// Text beyond 4095 characters is cut.
std::string Format(const char* format, va_list args) {
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, args);
    return text;
}

}  // namespace

long long SimulatedServicesTest::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() -
           start_ms_;
}

void SimulatedServicesTest::SetUp() {
    EngineFilesTest::SetUp();
    QueueEventsTo(RecordEvent);

    features.clear();
    events.clear();
    debug_lines.clear();
    print_lines.clear();
    bitmap_loads.clear();
    thread_names.clear();
    sleep_totals.clear();
    real_sleep = false;
    hold_first_sleeps_ = false;
    held_sleeps_ = 0;
    // Must be zero before the next line, because NowMs subtracts it. With 2000 left from an
    // earlier test and a clock at 5000, the new start would become 3000 instead of 5000.
    start_ms_ = 0;
    start_ms_ = NowMs();
    // A fixed seed, so that each test starts from the same random sequence.
    BXI_SeedSimulatedRandom(1);

    bx = BX_Interface{};
    BXI_RegisterGraphicsInterfaces();
    BXI_FillInterfaceTables(&bx);
    // The tables are copied before entries are replaced. The engine's own tables stay unchanged,
    // and functions not replaced here keep working.
    threading_ = *bx.threading;
    threading_.BX_Threading_CreateThread = CreateThread;
    threading_.BX_Threading_Sleep = Sleep;
    bx.threading = &threading_;
    graphics_ = *bx.graphics;
    graphics_.BX_Graphics_LoadBitmap = LoadBitmap;
    bx.graphics = &graphics_;
    bx.BX_PrintDebug = RecordDebug;
    bx.BX_Print = RecordPrint;
    bx.BX_HasFeature = HasFeature;
}

void SimulatedServicesTest::TearDown() {
    // Comes first because a held thread waits without a time limit and could otherwise never end.
    ReleaseFirstSleeps();  // a test that failed while holding them
    BXI_ShutdownEvents();
    State().program->event = nullptr;
    EngineFilesTest::TearDown();
}

// Ids and sort values go into the XML unescaped, so they must not contain quotes, ampersands or
// angle brackets.
void SimulatedServicesTest::PutCategories(const std::vector<std::pair<std::string, std::string>>& categories) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n  <array id=\"CATEGORIES\">\n";
    for (const auto& c : categories) xml += "    <node id=\"" + c.first + "\" sort=\"" + c.second + "\" />\n";
    xml += "  </array>\n</root>\n";
    Put(SCHEME_RES, "leaderboards/leaderboards.xml", xml);
    BX_FileSystem_AddSearchPath("res://", false);
}

// Dispatches before the first check, so even a timeout of 0 delivers what is pending once. The
// condition is tested before the deadline, so one met at the last moment still counts. It runs
// without the mutex and must lock it itself if it reads guarded state.
bool SimulatedServicesTest::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
    const long long until = NowMs() + timeout_ms;
    for (;;) {
        BXI_DispatchPendingEvents();
        if (done()) return true;
        if (NowMs() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The result of the wait is dropped, so callers must check the number of events themselves. More
// than count may have arrived.
void SimulatedServicesTest::WaitForEvents(size_t count, int timeout_ms) {
    WaitUntil([count] { return events.size() >= count; }, timeout_ms);
}

// Copies texts and scores out of the payload so that a test does not rely on its memory later.
// Null texts become "" or "(null)", and flags such as has_error keep the difference where tests
// need it.
int BX_CALL SimulatedServicesTest::RecordEvent(BX_Event event) {
    RecordedEvent r;
    r.type = event.type;
    r.arrived_ms = NowMs();
    if (event.type == BX_EVENT_LEADERBOARD_SCORES) {
        const BX_EventLeaderboardScores& p = event.payload.leaderboard_scores;
        r.success = p.success;
        r.has_error = p.error != nullptr;
        r.error = p.error ? p.error : "";
        r.category = p.category ? p.category : "";
        r.total = p.total;
        r.filter = p.filter;
        r.first_rank = p.first_rank;
        r.count = p.count;
        r.has_scores = p.scores != nullptr;
        for (int i = 0; p.scores && i < p.count; ++i) r.scores.push_back(p.scores[i]);
    } else if (event.type == BX_EVENT_SOCIAL_LOGIN) {
        const BX_EventSocialLogin& p = event.payload.social_login;
        r.success = p.success;
        r.has_text = p.text != nullptr;
        if (p.user) {
            r.people.push_back(*p.user);
            r.names.emplace_back(p.user->id ? p.user->id : "(null)", p.user->name ? p.user->name : "(null)");
        }
    } else if (event.type == BX_EVENT_SOCIAL_FRIENDS) {
        const BX_EventSocialFriends& p = event.payload.social_friends;
        r.count = p.count;
        for (int i = 0; p.friends && i < p.count; ++i) {
            r.people.push_back(p.friends[i]);
            r.names.emplace_back(p.friends[i].id ? p.friends[i].id : "(null)",
                                 p.friends[i].name ? p.friends[i].name : "(null)");
        }
    }
    events.push_back(r);
    return 0;
}

// May be called from any thread, so the line is formatted first and the mutex held only to store
// it.
int BX_CALL SimulatedServicesTest::RecordDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = Format(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mutex);
    debug_lines.push_back(line);
    return static_cast<int>(line.size());
}

int BX_CALL SimulatedServicesTest::RecordPrint(int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = Format(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mutex);
    print_lines.push_back(line);
    return static_cast<int>(line.size());
}

bool BX_CALL SimulatedServicesTest::HasFeature(const char* name) { return name && features.count(name) > 0; }

// The total is stored after the entry function has returned, so the size of sleep_totals tells how
// many threads have finished their work. Tests wait on that number.
void BX_CALL SimulatedServicesTest::RunThread(void* user_data) {
    ThreadStart* start = static_cast<ThreadStart*>(user_data);
    t_slept = 0;
    start->entry(start->user_data);
    const int slept = t_slept;
    delete start;
    std::lock_guard<std::mutex> lock(mutex);
    sleep_totals.push_back(slept);
}

int BX_CALL SimulatedServicesTest::CreateThread(const char* name, BX_ThreadFunction entry, void* user_data,
                                                 int flags) {
    {
        // The lock ends with this block, before the thread is created, as the new thread takes the
        // same mutex.
        std::lock_guard<std::mutex> lock(mutex);
        thread_names.push_back(std::string(name ? name : "(null)") + "/" + std::to_string(flags));
    }
    return BX_Threading_CreateThread(name, RunThread, new ThreadStart{entry, user_data}, flags);
}

// Affects only threads that have not slept yet, so it must be called before the requests that
// start them.
void SimulatedServicesTest::HoldFirstSleeps() {
    std::lock_guard<std::mutex> lock(mutex);
    hold_first_sleeps_ = true;
}

void SimulatedServicesTest::ReleaseFirstSleeps() {
    {
        // The flag changes under the mutex, so a thread between its check and its wait cannot miss
        // the notification.
        std::lock_guard<std::mutex> lock(mutex);
        hold_first_sleeps_ = false;
    }
    sleeps_released_.notify_all();
}

int SimulatedServicesTest::HeldSleeps() {
    std::lock_guard<std::mutex> lock(mutex);
    return held_sleeps_;
}

void BX_CALL SimulatedServicesTest::Sleep(int milliseconds) {
    // Each thread passes here at its first sleep. It counts itself as held even when nothing is
    // held, in which case the wait returns at once. While waiting it gives up the mutex, so others
    // can arrive and HeldSleeps can read the count.
    if (t_slept == 0) {
        std::unique_lock<std::mutex> lock(mutex);
        ++held_sleeps_;
        sleeps_released_.wait(lock, [] { return !hold_first_sleeps_; });
        --held_sleeps_;
    }
    // Counts the requested time whether or not the thread really sleeps: calls of 50, 50 and 20
    // add up to 120.
    t_slept += milliseconds;
    if (real_sleep) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BitmapRecord* BX_CALL SimulatedServicesTest::LoadBitmap(const char* name, int mode) {
    bitmap_loads.push_back(std::to_string(mode) + " " + (name ? name : "(null)"));
    return nullptr;
}
