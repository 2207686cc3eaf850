// Submits and requests from several threads at once: the store's lock keeps the database, the
// saved file and the results consistent (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "extensions/local_leaderboards.h"
#include "local_test_env.h"

namespace {

// Adds nothing to the shared fixture; it only gives the threaded test a suite name of its own.
class LocalLeaderboardsThreads : public LocalLeaderboardsTest {};

TEST_F(LocalLeaderboardsThreads, ConcurrentSubmitsAndRequestsStayConsistent) {
    constexpr int kThreads = 4;
    constexpr int kSubmits = 30;
    auto leaderboards = std::make_unique<LocalLeaderboardsImplementation>(&bx_);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // run. The rest is captured by reference, which holds because every thread is joined
        // before those variables end.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSubmits; ++i) {
                // The points differ across all threads, since i stays below 1000: thread 2 submits
                // 2000 to 2029. Without ties the strictly falling order checked below is exact.
                leaderboards->SubmitScore(0, MakeScore(t * 1000 + i), "coins");
                leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_GLOBAL, "coins");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // Dispatching waits for the joins, because the list that collects the results has no lock.
    // Each of the 4 * 30 requests must have queued one result.
    std::vector<ReceivedScores> results = DispatchScores();
    ASSERT_EQ(results.size(), static_cast<size_t>(kThreads * kSubmits));
    for (const ReceivedScores& r : results) {
        EXPECT_EQ(r.success, 1);
        // How many scores a request saw depends on thread timing, so the count is checked against
        // that result's own total: a total of 3 gives 3, a total of 50 gives 10.
        EXPECT_EQ(r.count, std::min(10, r.total));
        for (size_t i = 1; i < r.scores.size(); ++i) EXPECT_GT(r.scores[i - 1].points, r.scores[i].points);
    }
    const std::string id = leaderboards->GetPlayerId(0);
    // The number after the underscore starts at 1 and grows by one with each submit, so 120
    // submits end at 121.
    EXPECT_EQ(id.substr(id.find('_') + 1), std::to_string(kThreads * kSubmits + 1)) << "no submit lost its count";

    // What the file keeps: the 100 best of the 120.
    leaderboards.reset();
    ForgetDatabases();
    leaderboards = std::make_unique<LocalLeaderboardsImplementation>(&bx_);
    leaderboards->RequestScores(1, 200, LEADERBOARD_FILTER_GLOBAL, "coins");
    results = DispatchScores();
    ASSERT_EQ(results.size(), 1u);
    std::vector<int> kept;
    for (const LeaderboardScore& s : results[0].scores) kept.push_back(s.points);
    std::vector<int> all;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kSubmits; ++i) all.push_back(t * 1000 + i);
    std::sort(all.rbegin(), all.rend());
    // After the falling sort this cuts the twenty lowest, thread 0's points 0 to 19; its 20 to 29
    // stay as the last ten.
    all.resize(BX_LOCAL_SCORES_PER_CATEGORY);
    EXPECT_EQ(kept, all);
}

}  // namespace
