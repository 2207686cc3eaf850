// The leaderboards' worker threads, results threads and call results running at once: many
// requests and submits from the main thread, every request answered exactly once, and a
// shutdown while downloads and uploads are still on their way.
#include <memory>

#include "modules/steam/steam_leaderboards.h"
#include "steam_services_env.h"

namespace {

using SteamLeaderboardsThreads = SteamServicesTest;

TEST_F(SteamLeaderboardsThreads, ManyRequestsAndSubmitsAreAnsweredThenShutdownStopsAll) {
    features.insert("LEADERBOARDS");
    PutCategories({"id=\"coins\"", "id=\"laps\" sort=\"ASCENDING\"", "id=\"gems\""});
    ASSERT_TRUE(
        StartSteam("leaderboard gems missing\nentry coins 1 10\nentry coins 2 20\nentry laps 3 5\n"
                   "persona_pending 1 2\npersona 1 One\npersona 2 Two\npersona 3 Three\n"
                   "upload_failures laps 2\n"));
    auto leaderboards = std::make_unique<SteamLeaderboardsImplementation>();
    ASSERT_TRUE(leaderboards->Initialize());
    leaderboards->Update();  // the first frame lets the initialisation thread read the categories
    // Requests go out while the initialisation thread is still adding the clients: the ones
    // made before their category appeared are refused, the others answered (with an error
    // while Steam has not yet found the leaderboard).
    int accepted = 0;
    const char* categories[] = {"coins", "laps", "gems"};
    for (int i = 0; i < 60; ++i) {
        const char* category = categories[i % 3];
        if (i % 4 == 3)
            leaderboards->SubmitScore(0, LeaderboardScore{}, category);
        else
            accepted += leaderboards->RequestScores(1, 5, i % 3 == 1 ? 1 : 0, category);
        Pump(2);
    }
    ASSERT_GT(accepted, 0);
    ASSERT_TRUE(PumpUntil([&] { return EventCount() == static_cast<size_t>(accepted); }));
    Pump(50);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(events.size(), static_cast<size_t>(accepted));
        int scores = 0;
        for (const SteamRecordedEvent& e : events) {
            // A request made before Steam answered about its leaderboard hears that there is none.
            if (e.category == "gems" || !e.success) EXPECT_EQ(e.error, "Leaderboard not found.") << e.category;
            if (e.category == "gems") EXPECT_EQ(e.success, 0);
            scores += e.success;
        }
        EXPECT_GT(scores, 0);
    }

    // A second round left in flight.
    for (int i = 0; i < 20; ++i) {
        leaderboards->RequestScores(1, 5, 0, "coins");
        leaderboards->SubmitScore(0, LeaderboardScore{}, "laps");
    }
    Pump(5);
    leaderboards->Shutdown();
    // The module's part of each thread is over; the host's wrapper around it ends just after.
    EXPECT_TRUE(ThreadsEndSoon());
    leaderboards.reset();
    Pump(1);  // what was posted before Shutdown
    const size_t after = EventCount();
    Pump(50);
    EXPECT_EQ(EventCount(), after) << "nothing is posted after Shutdown";
}

}  // namespace
