// Steam cloud files, achievements and statistics: the cloud and achievement services over
// Steam's remote storage and user statistics, and SteamAchievements, which requests the user's
// statistics at start-up, stores them periodically from its own engine thread and logs the
// outcome of Steam's statistics callbacks.
//
// Rules:
// - Statistics are stored only by the "SteamStats_Updater" thread: at most every 20 seconds,
//   and once more when it stops.
// - The updater thread stops on the host's shutdown signal or when its SteamAchievements is
//   stopped; the object is deleted only after the thread said it is done, so the thread never
//   outlives what it uses.
// - Callback records of another game id are ignored.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "braxo/extension_module.h"
#include "steam_api.h"

class SteamAchievements {
public:
    SteamAchievements();
    ~SteamAchievements();

    void RegisterCallbacks();
    void UnregisterCallbacks();
    bool RequestStats();
    void SetAchievement(const char* id);

    // Starts the "SteamStats_Updater" engine thread; false when the host could not start it.
    bool StartUpdater();
    // Asks the updater to end and waits for it (at most wait_ms); false when it did not end.
    bool StopUpdater(int wait_ms);
    void StatsUpdaterThread();

    void OnUserStatsReceived(UserStatsReceived_t* record);
    void OnUserStatsStored(UserStatsStored_t* record);
    void OnAchievementStored(UserAchievementStored_t* record);

    uint64_t game_id = 0;

private:
    SteamCallback<SteamAchievements, UserStatsReceived_t> stats_received_;
    SteamCallback<SteamAchievements, UserStatsStored_t> stats_stored_;
    SteamCallback<SteamAchievements, UserAchievementStored_t> achievement_stored_;

    std::mutex updater_lock_;
    std::condition_variable updater_done_;
    bool updater_running_ = false;
    std::atomic<bool> stop_requested_{false};
};

class CloudImplementationSteam : public CloudImplementation {
public:
    int GetType() override { return IMPLEMENTATION_TYPE_CLOUD; }
    const char* GetName() override { return "Steam"; }
    bool Initialize() override;
    void Shutdown() override {}
    void Update() override {}
    bool IsAvailable() override { return true; }
    void WriteFile(const char* name, const void* data, int size) override;
    BX_DataBuffer* ReadFile(const char* name) override;
    void DeleteFile(const char* name) override;

private:
    ISteamRemoteStorage* remote_storage_ = nullptr;
};

class AchievementImplementationSteam : public AchievementImplementation {
public:
    int GetType() override { return IMPLEMENTATION_TYPE_ACHIEVEMENT; }
    const char* GetName() override { return "Steam"; }
    bool Initialize() override { return true; }
    void Shutdown() override {}
    void Update() override {}
    bool IsAvailable() override { return true; }
    void UnlockAchievement(int local_player, const char* achievement_id) override;
    void SetAchievementProgress(int, const char*, int) override {}
    bool CanShowAchievements() override { return false; }
    void ShowAchievements(int) override {}
    void SetStatInt(const char* name, int value) override;
    int GetStatInt(const char* name) override;
};
