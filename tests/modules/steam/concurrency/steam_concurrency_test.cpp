// Threads around the Steam module: call results registered from worker threads while the main
// thread runs the callbacks, and the statistics updater thread with its store interval and its
// end (on the host's shutdown signal, or when the module shuts down first).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/api/interface_tables.h"
#include "filesystem/fs_test_env.h"
#include "steam_test_env.h"

namespace {

std::atomic<int> g_delivered{0};

// Registered from a worker thread; its handler (on the main thread) counts and deletes it.
class OneShot {
public:
    OneShot() : result_(this, &OneShot::OnFind) {}
    void Start() { result_.Set(SteamUserStats()->FindOrCreateLeaderboard("board", 2, 1)); }
    void OnFind(LeaderboardFindResult_t*, bool) {
        ++g_delivered;
        delete this;
    }

private:
    SteamCallResult<OneShot, LeaderboardFindResult_t> result_;
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TEST_F(SteamModuleTest, CallResultsRegisteredFromWorkersArriveOnceEach) {
    fs_test::WriteNativeFile(standin_root_ + "/scenario.txt", "");
    ASSERT_TRUE(SteamAPI_Init());
    g_delivered = 0;
    const int kThreads = 4, kEach = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t] {
            const std::string name = "hp" + std::to_string(t);
            for (int i = 0; i < kEach; ++i) {
                (new OneShot())->Start();
                int32_t value = -1;
                SteamUserStats()->GetStat(name.c_str(), &value);
                SteamUserStats()->SetStat(name.c_str(), value + 1);
            }
        });
    }
    for (int i = 0; i < 2000 && g_delivered < kThreads * kEach; ++i) {
        SteamAPI_RunCallbacks();
        Sleep(1);
    }
    for (std::thread& worker : workers) worker.join();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(kThreads * kEach, g_delivered.load());
    for (int t = 0; t < kThreads; ++t) {
        int32_t value = 0;
        ASSERT_TRUE(SteamUserStats()->GetStat(("hp" + std::to_string(t)).c_str(), &value));
        EXPECT_EQ(kEach - 1, value);
    }
}

TEST_F(SteamModuleTest, UpdaterStoresEveryTwentySecondsAndOnceAfterTheShutdownSignal) {
    StartHost();
    for (int i = 0; i < 400 && worker_clock_reads == 0; ++i) Sleep(5);
    ASSERT_NE(0, worker_clock_reads.load());
    BX_AchievementsInterface* achievements = BXI_GetInterface()->achievements;

    // The main thread keeps using user statistics while the updater stores.
    size_t stores = AdvanceClockUntilStored();
    ASSERT_EQ(1u, stores);
    for (int i = 0; i < 25; ++i) {
        fake_ms += 680;  // 17 s in all: not yet due
        achievements->BX_Achievements_SetStatInt("hp", i);
        EXPECT_EQ(i, achievements->BX_Achievements_GetStatInt("hp"));
        RunFrame();
        Sleep(40);
    }
    EXPECT_EQ(1u, CallsWith("ISteamUserStats::StoreStats").size());
    EXPECT_EQ(2u, AdvanceClockUntilStored());

    // The shutdown signal ends the thread after one more store.
    BXI_GetInterface()->BX_SignalShutdown();
    for (int i = 0; i < 300 && CallsWith("ISteamUserStats::StoreStats").size() < 3; ++i) Sleep(10);
    EXPECT_EQ(3u, CallsWith("ISteamUserStats::StoreStats").size());
    // It reads the clock no more, and the module's shutdown finds it ended.
    Sleep(100);
    int reads = worker_clock_reads;
    Sleep(900);
    EXPECT_EQ(reads, worker_clock_reads.load());
    BXI_ShutdownExtensionModules();
    EXPECT_EQ(3u, CallsWith("ISteamUserStats::StoreStats").size());
}

TEST_F(SteamModuleTest, ModuleShutdownWaitsForTheUpdater) {
    StartHost();
    for (int i = 0; i < 400 && worker_clock_reads == 0; ++i) Sleep(5);
    ASSERT_NE(0, worker_clock_reads.load());
    auto started = std::chrono::steady_clock::now();
    BXI_ShutdownExtensionModules();
    auto waited = std::chrono::steady_clock::now() - started;
    // The thread stored once more and ended before the module let go of its state.
    EXPECT_EQ(1u, CallsWith("ISteamUserStats::StoreStats").size());
    std::vector<std::string> log = CallLog();
    ASSERT_FALSE(log.empty());
    size_t store = 0, shutdown = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "ISteamUserStats::StoreStats") store = i;
        if (log[i] == "SteamAPI_Shutdown") shutdown = i;
    }
    EXPECT_LT(store, shutdown);
    EXPECT_LT(waited, std::chrono::seconds(3));
    Sleep(500);
    EXPECT_EQ(1u, CallsWith("ISteamUserStats::StoreStats").size());
}
