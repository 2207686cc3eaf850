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
#include "support/fs_test_env.h"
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
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    BX_AchievementsInterface* achievements = BXI_GetInterface()->achievements;
    ASSERT_EQ(1u, AdvanceClockUntilStored());

    // The main thread keeps using user statistics while the updater runs. 17 s after the store
    // no store is due: the updater has seen that time once it read the clock twice more.
    int value = 0;
    auto use_stats = [&] {
        achievements->BX_Achievements_SetStatInt("hp", value);
        EXPECT_EQ(value, achievements->BX_Achievements_GetStatInt("hp"));
        RunFrame();
        ++value;
    };
    for (int i = 0; i < 25; ++i) {
        fake_ms += 680;
        use_stats();
    }
    const int reads = worker_clock_reads;
    ASSERT_TRUE(WaitUntil([&] {
        use_stats();
        return worker_clock_reads >= reads + 2;
    }));
    EXPECT_EQ(1u, StoreCount());
    EXPECT_EQ(2u, AdvanceClockUntilStored());

    // The shutdown signal alone ends the thread, after one more store.
    BXI_GetInterface()->BX_SignalShutdown();
    ASSERT_TRUE(WaitUntil(UpdaterEnded)) << "the updater did not end on the shutdown signal";
    EXPECT_EQ(3u, StoreCount());
    // The module's shutdown finds it ended: no store of its own, no complaint.
    BXI_ShutdownExtensionModules();
    EXPECT_EQ(3u, StoreCount());
    EXPECT_EQ(0, CountPrints(BX_LOG_ERROR, "updater thread did not end"));
}

TEST_F(SteamModuleTest, ModuleShutdownWaitsForTheUpdater) {
    StartHost();
    ASSERT_TRUE(WaitUntil([] { return worker_clock_reads > 0; }));
    const auto started = std::chrono::steady_clock::now();
    BXI_ShutdownExtensionModules();
    const auto waited_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // The thread stored once more and ended before the module let go of its state.
    EXPECT_EQ(1u, StoreCount());
    std::vector<std::string> log = CallLog();
    ASSERT_FALSE(log.empty());
    size_t store = 0, shutdown = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "ISteamUserStats::StoreStats") store = i;
        if (log[i] == "SteamAPI_Shutdown") shutdown = i;
    }
    EXPECT_LT(store, shutdown);
    EXPECT_EQ(0, CountPrints(BX_LOG_ERROR, "updater thread did not end"));
    // The module waits for the thread's end at most 5 s, and is woken by it: a shutdown that
    // took that long sat out the limit although the thread had ended (one that ends later
    // fails the check above).
    EXPECT_LT(waited_ms, 5000);
    ASSERT_TRUE(WaitUntil(UpdaterEnded));
    EXPECT_EQ(1u, StoreCount());
}
