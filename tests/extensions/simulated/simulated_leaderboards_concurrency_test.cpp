// Many simulated leaderboard requests answered on their own threads, and a shutdown while
// answers are still waiting: every thread ends before the implementation is gone, dropped
// answers free their scores, and nothing is posted afterwards.
#include <chrono>
#include <memory>

#include "extensions/simulated_services.h"
#include "simulated_test_env.h"

namespace {

using SimulatedLeaderboardsThreads = SimulatedServicesTest;

TEST_F(SimulatedLeaderboardsThreads, TwentyConcurrentAnswersAllArrive) {
    features.insert("LEADERBOARDS");
    PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}, {"laps", "ASCENDING"}});
    auto leaderboards = std::make_unique<SimulatedLeaderboardsImplementation>(&bx);
    ASSERT_TRUE(leaderboards->Initialize());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(leaderboards->RequestScores(1 + i, 5, i % 2, i % 2 ? "laps" : "coins"));
    // A delivery thread posts before it counts itself done: once none is pending every answer
    // is queued, so one missing then was lost, however slowly the threads ran.
    ASSERT_TRUE(WaitUntil([&] { return leaderboards->GetPendingDeliveryCount() == 0; }));
    WaitForEvents(20, 0);
    EXPECT_EQ(events.size(), 20u);
    for (const RecordedEvent& e : events) {
        EXPECT_EQ(e.success, 1);
        EXPECT_EQ(e.category, e.filter ? "laps" : "coins");
    }
    leaderboards->Shutdown();
    EXPECT_EQ(leaderboards->GetPendingDeliveryCount(), 0);
}

TEST_F(SimulatedLeaderboardsThreads, ShutdownDropsWaitingAnswersAndWaitsForTheirThreads) {
    features.insert("LEADERBOARDS");
    PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}});
    auto leaderboards = std::make_unique<SimulatedLeaderboardsImplementation>(&bx);
    ASSERT_TRUE(leaderboards->Initialize());
    real_sleep = true;
    HoldFirstSleeps();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(leaderboards->RequestScores(1, 50, i % 2, i % 3 ? "coins" : "missing"));
    EXPECT_EQ(leaderboards->GetPendingDeliveryCount(), 20);
    // Every delivery thread has started, however slowly, and has its whole delay ahead of it.
    ASSERT_TRUE(WaitUntil([] { return HeldSleeps() == 20; }));

    const auto started = std::chrono::steady_clock::now();
    ReleaseFirstSleeps();
    leaderboards.reset();  // shuts down, then frees the categories the threads never read
    const auto took = std::chrono::steady_clock::now() - started;
    // The shortest delay is 501 ms from the release: a shutdown quicker than that waited for no
    // answer. The threads already run, so what is left is one 50 ms slice and their wake-ups.
    EXPECT_LT(took, std::chrono::milliseconds(480)) << "waiting answers are dropped, not waited for";

    // A thread posts before it ends: once all have ended, one dispatch shows anything posted.
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return sleep_totals.size() == 20u;
    })) << "every delivery thread has ended";
    WaitForEvents(1, 0);
    EXPECT_TRUE(events.empty());
}

}  // namespace
