// The Steam module's test fixture: the engine's host with res:// at the executable's folder,
// where addon-steam.dll and the steam_api stand-in are, and a fresh stand-in folder per test
// (scenario, call log, cloud files). Tests script the stand-in through the scenario written
// before start-up and through SteamStandIn_Control afterwards, and read its call log.
//
// The clock the module sees is the test's: BX_GetMilliseconds answers FakeMilliseconds.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "extensions/host/host_test_env.h"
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

protected:
    // Moves the host's clock on in 1 s steps (10 ms apart) until the updater stored the
    // statistics once more; answers the number of stores in the call log then.
    size_t AdvanceClockUntilStored();

    std::string standin_root_;
};
