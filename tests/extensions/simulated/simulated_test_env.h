// Shared set-up of the simulated-services tests: the engine's files environment (every scheme
// rooted in a fresh temporary folder), the real event queue with a recording program callback,
// and a root table that is the engine's own with a few slots replaced: features chosen by the
// test, log lines recorded, thread starts and sleeps recorded, bitmap loads recorded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "braxo/braxo.h"
#include "support/engine_files_env.h"

// A deep copy of an event, taken inside the program's callback (the host frees the payload
// after the callback).
struct RecordedEvent {
    int type = 0;
    int success = 0;
    std::string error;
    bool has_error = false;
    std::string category;
    int total = 0, filter = 0, first_rank = 0, count = 0;
    bool has_scores = false;
    std::vector<LeaderboardScore> scores;
    std::vector<SocialFriend> people;  // texts point into names below
    std::vector<std::pair<std::string, std::string>> names;  // (id, name) per person
    bool has_text = false;
    long long arrived_ms = 0;  // since the test started
};

class SimulatedServicesTest : public EngineFilesTest {
protected:
    static constexpr int kMustComeMs = 60000;

    void SetUp() override;
    void TearDown() override;

    // Writes leaderboards/leaderboards.xml with these categories (id, sort) and adds res://
    // as the search path.
    void PutCategories(const std::vector<std::pair<std::string, std::string>>& categories);

    // Dispatches the pending events until `done` answers true or the time is up; answers `done`.
    // The default deadline is for what must come: sized for a loaded two-core machine under
    // Wine, where starting a thread can take seconds, and no cost when it comes early.
    bool WaitUntil(const std::function<bool()>& done, int timeout_ms = kMustComeMs);
    // The same until `count` events were recorded in all.
    void WaitForEvents(size_t count, int timeout_ms = kMustComeMs);
    static long long NowMs();

    static BX_Interface bx;
    static std::set<std::string> features;
    static std::vector<RecordedEvent> events;
    static std::vector<std::string> debug_lines;
    static std::vector<std::string> print_lines;
    static std::vector<std::string> bitmap_loads;  // "<mode> <name>"
    static std::mutex mutex;  // guards thread_names, sleep_totals
    static std::vector<std::string> thread_names;
    static std::vector<int> sleep_totals;  // per ended thread, milliseconds asked to sleep
    static std::atomic<bool> real_sleep;   // sleeps take their time; otherwise they return at once

    // While held, a thread's first sleep waits for the release: the thread has started, and
    // none of the time it sleeps has passed yet.
    static void HoldFirstSleeps();
    static void ReleaseFirstSleeps();
    // Threads waiting at their first sleep now.
    static int HeldSleeps();

private:
    static int BX_CALL RecordEvent(BX_Event event);
    static int BX_CALL RecordDebug(const char* format, ...);
    static int BX_CALL RecordPrint(int level, const char* format, ...);
    static bool BX_CALL HasFeature(const char* name);
    static int BX_CALL CreateThread(const char* name, BX_ThreadFunction entry, void* user_data, int flags);
    static void BX_CALL Sleep(int milliseconds);
    static BitmapRecord* BX_CALL LoadBitmap(const char* name, int mode);
    static void BX_CALL RunThread(void* user_data);

    static BX_ThreadingInterface threading_;
    static BX_GraphicsInterface graphics_;
    static std::condition_variable sleeps_released_;
    static bool hold_first_sleeps_;  // guarded by mutex
    static int held_sleeps_;         // guarded by mutex
    static long long start_ms_;
};
