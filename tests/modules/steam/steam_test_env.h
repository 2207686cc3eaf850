// The Steam module's test fixture: the engine's host with res:// at the executable's folder,
// where addon-steam.dll and the steam_api stand-in are, and a fresh stand-in folder per test
// (scenario, call log, cloud files). Tests script the stand-in through the scenario written
// before start-up and through SteamStandIn_Control afterwards, and read its call log.
//
// The clock the module sees is the test's: BX_GetMilliseconds answers FakeMilliseconds.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "support/host_test_env.h"
#include "steam_standin.h"

class SteamModuleTest : public ExtensionHostTest {
public:
    struct LoginEvent {
        int success;
        std::string player_id, error;
        bool has_player_id, has_error;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the scenario, sets the features and runs the host's start-up.
    void StartHost(const std::vector<std::string>& scenario = {}, const char* features = "STEAM ACHIEVEMENTS");
    // One frame of the host's module step; answers the time step the program would get.
    float RunFrame(float seconds = 0.25f);

    // The stand-in's call-log lines since the last ClearCallLog.
    std::vector<std::string> CallLog() const;
    std::vector<std::string> CallsWith(const std::string& fragment) const;
    void ClearCallLog() const;
    // Print lines at the level that contain the fragment.
    int CountPrints(int level, const std::string& fragment) const;
    // Login events posted so far (dispatched now).
    std::vector<LoginEvent> TakeLogins();
public:
    // The URLs the module asked the host to open.
    static std::vector<std::string>& OpenedUrls();
    static std::atomic<uint32_t> fake_ms;
    // Reads of the clock from threads other than the test's own (the updater's).
    static std::atomic<int> worker_clock_reads;

protected:
    // Polls until the condition holds; false once a limit is reached that only tells a hang. It
    // is sized for a loaded two-core machine under Wine: a passing wait ends at its event.
    static bool WaitUntil(const std::function<bool()>& condition);
    // Waits until the updater thread read the clock `count` more times. The thread decides on a
    // store between two reads, so two reads after the clock was set mean it saw that time and
    // acted on it.
    static bool UpdaterReadsClock(int count);
    // True once the updater thread's function has returned and its registry entry is gone
    // (only meaningful once the thread has started, e.g. read the clock).
    static bool UpdaterEnded();
    size_t StoreCount() const { return CallsWith("ISteamUserStats::StoreStats").size(); }
    // Moves the host's clock on by just over the store interval once the updater took its
    // starting time, and holds it there until the updater stored the statistics once more and
    // returned from the store (its records are posted); answers the number of stores then.
    // The updater's time of that store is the clock's time on return.
    size_t AdvanceClockUntilStored();

    std::string standin_root_;
};
