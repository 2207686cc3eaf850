/*
 * Connects the engine's achievement, stat and cloud file interfaces to Steam. Achievements and
 * stats are set at once in the Steam client, while an updater thread stores them at intervals and
 * once more when it ends. Steam reports the outcomes through callbacks, which only write to the
 * log. Starting, stopping and ending the updater share a flag under a lock, so the owner can tell
 * when the thread has finished with the object. Cloud files go straight to Steam's remote storage,
 * which must be fetched by Initialize first.
 */
#include "steam_achievements.h"

#include <chrono>

#include "steam_host.h"
#include "steam_manager.h"

namespace {

const uint32_t kStoreIntervalMs = 20000;
const int kUpdaterSleepMs = 400;

void BX_CALL StatsUpdaterEntry(void*) {
    // The object exists before the thread starts and is deleted only after the thread ends.
    if (SteamAchievements* achievements = SteamManager::achievements) achievements->StatsUpdaterThread();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SteamAchievements

SteamAchievements::SteamAchievements()
    : stats_received_(this, &SteamAchievements::OnUserStatsReceived),
      stats_stored_(this, &SteamAchievements::OnUserStatsStored),
      achievement_stored_(this, &SteamAchievements::OnAchievementStored) {}

// Steam must not call into an object that is gone, so the callbacks are removed first.
SteamAchievements::~SteamAchievements() { UnregisterCallbacks(); }

void SteamAchievements::RegisterCallbacks() {
    stats_received_.Register();
    stats_stored_.Register();
    achievement_stored_.Register();
}

void SteamAchievements::UnregisterCallbacks() {
    stats_received_.Unregister();
    stats_stored_.Unregister();
    achievement_stored_.Unregister();
}

// True means only that the request was sent; the result arrives later in OnUserStatsReceived. It
// needs a logged-on user.
bool SteamAchievements::RequestStats() {
    ISteamUserStats* stats = SteamUserStats();
    ISteamUser* user = SteamUser();
    if (!stats || !user || !user->BLoggedOn()) return false;
    return stats->RequestCurrentStats();
}

void SteamAchievements::SetAchievement(const char* id) {
    if (!SteamManager::initialised || !id) return;
    if (ISteamUserStats* stats = SteamUserStats()) stats->SetAchievement(id);
}

bool SteamAchievements::StartUpdater() {
    {
        // Set before the thread exists. Set afterwards, it could overwrite the false of a thread
        // that had already ended, and StopUpdater would wait in vain.
        std::lock_guard<std::mutex> guard(updater_lock_);
        updater_running_ = true;
    }
    // Cleared before the thread starts, or a new updater would obey the previous stop request.
    stop_requested_ = false;
    if (g_bx->threading->BX_Threading_CreateThread("SteamStats_Updater", StatsUpdaterEntry, nullptr, 0) > 0)
        return true;
    // No thread will ever clear the flag in this case, so it is taken back here.
    std::lock_guard<std::mutex> guard(updater_lock_);
    updater_running_ = false;
    return false;
}

// False means that the thread was still running when the time ran out, and the object must then
// not be deleted. The thread notices the request only after its current sleep of 400 ms and then
// stores once more, so a short wait can fail.
bool SteamAchievements::StopUpdater(int wait_ms) {
    stop_requested_ = true;
    std::unique_lock<std::mutex> guard(updater_lock_);
    return updater_done_.wait_for(guard, std::chrono::milliseconds(wait_ms), [this] { return !updater_running_; });
}

void SteamAchievements::StatsUpdaterThread() {
    uint32_t last = g_bx->BX_GetMilliseconds();
    while (!g_bx->BX_IsShutdownSignalled() && !stop_requested_) {
        uint32_t now = g_bx->BX_GetMilliseconds();
        // The unsigned difference stays right when the clock wraps: from 4294967000 to 19800 it is
        // 20096, which is past the 20000 limit.
        if (now - last > kStoreIntervalMs) {
            if (ISteamUserStats* stats = SteamUserStats()) stats->StoreStats();
            last = now;
        }
        g_bx->threading->BX_Threading_Sleep(kUpdaterSleepMs);
    }
    // Saves what has changed since the last periodic store.
    if (ISteamUserStats* stats = SteamUserStats()) stats->StoreStats();
    // The last touch of this object: whoever waits may delete it once the lock is released.
    std::lock_guard<std::mutex> guard(updater_lock_);
    updater_running_ = false;
    updater_done_.notify_all();
}

void SteamAchievements::OnUserStatsReceived(UserStatsReceived_t* record) {
    // Callbacks can concern another game, so records with a different id are ignored, here and in
    // the two handlers below.
    if (record->game_id != game_id) return;
    if (record->result != STEAM_RESULT_OK) g_bx->BX_Print(BX_LOG_WARNING, "RequestStats - failed, %d", record->result);
}

void SteamAchievements::OnUserStatsStored(UserStatsStored_t* record) {
    if (record->game_id != game_id) return;
    if (record->result == STEAM_RESULT_OK) return;
    if (record->result == STEAM_RESULT_INVALID_PARAM)
        g_bx->BX_Print(BX_LOG_WARNING, "StoreStats - some failed to validate");
    else
        g_bx->BX_Print(BX_LOG_WARNING, "StatsStored - failed, %d", record->result);
}

void SteamAchievements::OnAchievementStored(UserAchievementStored_t* record) {
    if (record->game_id != game_id) return;
    g_bx->BX_Print(BX_LOG_INFO, "Stored Achievement for Steam");
}

// ---------------------------------------------------------------------------------------------
// CloudImplementationSteam

bool CloudImplementationSteam::Initialize() {
    // The other methods test this pointer, so without remote storage writes and deletes do nothing
    // and reads give null.
    remote_storage_ = SteamRemoteStorage();
    if (!remote_storage_) return false;
    remote_storage_->SetCloudEnabledForApp(true);
    return true;
}

void CloudImplementationSteam::WriteFile(const char* name, const void* data, int size) {
    if (remote_storage_) remote_storage_->FileWrite(name, data, size);
}

// The caller receives the buffer and has to free it. An empty file gives a buffer of size 0, while
// null stands for a missing file or a failure.
BX_DataBuffer* CloudImplementationSteam::ReadFile(const char* name) {
    if (!remote_storage_ || !remote_storage_->FileExists(name)) return nullptr;
    int32_t size = remote_storage_->GetFileSize(name);
    if (size < 0) return nullptr;
    BX_DataBuffer* buffer = g_bx->BX_CreateDataBuffer(size);
    if (!buffer) return nullptr;
    if (size > 0 && !buffer->data) {
        g_bx->BX_FreeDataBuffer(buffer);
        return nullptr;
    }
    // A short read counts as a failure, so the caller never gets a partly filled buffer.
    if (remote_storage_->FileRead(name, buffer->data, size) != size) {
        g_bx->BX_FreeDataBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

void CloudImplementationSteam::DeleteFile(const char* name) {
    if (remote_storage_) remote_storage_->FileDelete(name);
}

// ---------------------------------------------------------------------------------------------
// AchievementImplementationSteam

void AchievementImplementationSteam::UnlockAchievement(int, const char* achievement_id) {
    // The numeric id is ignored; Steam knows achievements by their text id.
    if (!achievement_id || !SteamManager::initialised) return;
    if (ISteamUserStats* stats = SteamUserStats()) stats->SetAchievement(achievement_id);
}

void AchievementImplementationSteam::SetStatInt(const char* name, int value) {
    if (!name) return;
    // Changes the value in the client only; the updater's next store sends it to Steam.
    if (ISteamUserStats* stats = SteamUserStats()) stats->SetStat(name, value);
}

int AchievementImplementationSteam::GetStatInt(const char* name) {
    if (!SteamManager::initialised || !name) return 0;
    // Stays 0 when Steam has no such stat, so the caller cannot tell that from a stored 0.
    int32_t value = 0;
    if (ISteamUserStats* stats = SteamUserStats()) stats->GetStat(name, &value);
    return value;
}
