// Shared set-up of the Steam services tests: the engine's files environment (every scheme rooted
// in a fresh temporary folder), the real event queue with a recording program callback, the
// steam_api stand-in started on a scenario of the test's own, and a root table that is the
// engine's own with a few slots replaced: features, product values and platform-call answers
// chosen by the test, log lines and popups recorded, thread starts and long sleeps recorded, and
// a shutdown signal the test raises.
#pragma once

#include <atomic>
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
struct SteamRecordedEvent {
    int type = 0;
    int success = 0;
    std::string error;
    std::string category;
    int total = 0, filter = 0, first_rank = 0, count = 0;
    bool has_scores = false;
    std::vector<LeaderboardScore> scores;
    int ugc_failed = -1;
};

class SteamServicesTest : public EngineFilesTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the scenario and starts the stand-in (SteamAPI_Init); false when it refused.
    bool StartSteam(const std::string& scenario);
    void StopSteam();
    // Writes leaderboards/leaderboards.xml with these nodes (each the attribute text of one node,
    // e.g. id="coins" sort="ASCENDING") and adds res:// as the search path.
    void PutCategories(const std::vector<std::string>& nodes);
    // Runs Steam's callbacks and dispatches events until `done` answers true or the time is up.
    // The default deadline is for what must come: sized for a loaded two-core machine, and no
    // cost when it comes early.
    bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 60000);
    // Runs callbacks and dispatches events for a while.
    void Pump(int milliseconds);
    // The stand-in's call log lines that start with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const;
    bool Printed(const std::string& line) const;
    bool Popped(const std::string& line) const;
    bool Debugged(const std::string& line) const;
    size_t EventCount();
    // True when every thread started through the root table has returned within 2 s: the
    // threads' own work is over, only the starter's bookkeeping after it may still run (on a
    // loaded machine a thread can wait hundreds of milliseconds for a core; one still in the
    // module's work, e.g. waiting up to 5 s for names, takes longer).
    static bool ThreadsEndSoon();

    static BX_Interface bx;
    static std::set<std::string> features;
    static std::map<std::string, std::string> product_values;
    // Answers of BX_CallFunction by command; a command not listed answers null.
    static std::map<std::string, std::string> call_answers;
    static std::vector<std::pair<std::string, std::string>> calls;  // (command, argument)
    // Guards everything below.
    static std::mutex mutex;
    static std::vector<SteamRecordedEvent> events;
    static std::vector<std::string> debug_lines;
    static std::vector<std::pair<int, std::string>> print_lines;  // (level, text)
    static std::vector<std::pair<int, std::string>> popup_lines;
    static std::vector<std::string> thread_names;
    static std::vector<std::pair<std::string, int>> long_sleeps;  // (thread, ms) of sleeps of 100 ms and more
    static std::atomic<bool> shutdown_signalled;
    static std::atomic<int> threads_running;

private:
    static int BX_CALL RecordEvent(BX_Event event);
    static int BX_CALL RecordDebug(const char* format, ...);
    static int BX_CALL RecordPrint(int level, const char* format, ...);
    static int BX_CALL RecordPopup(int level, const char* format, ...);
    static bool BX_CALL HasFeature(const char* name);
    static const char* BX_CALL GetProductValue(const char* key);
    static const char* BX_CALL CallFunction(const char* command, const char* argument);
    static bool BX_CALL IsShutdownSignalled();
    static int BX_CALL CreateThread(const char* name, BX_ThreadFunction entry, void* user_data, int flags);
    static void BX_CALL Sleep(int milliseconds);
    static void BX_CALL RunThread(void* user_data);

    static BX_ThreadingInterface threading_;
    std::string steam_root_;
    bool steam_started_ = false;
};
