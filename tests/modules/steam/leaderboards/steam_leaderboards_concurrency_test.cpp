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
    ASSERT_TRUE(StartSteam("leaderboard gems missing\nentry coins 1 10\nentry coins 2 20\nentry laps 3 5\n"
                           "persona_pending 1 2\npersona 1 One\npersona 2 Two\npersona 3 Three\n"
                           "upload_failures laps 2\n"));
    auto leaderboards = std::make_unique<SteamLeaderboardsImplementation>();
    ASSERT_TRUE(leaderboards->Initialize());
    // Requests go out while the initialisation thread is still adding the clients: the ones
    // made before their category appeared are refused, the others answered.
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
    ASSERT_TRUE(PumpUntil([&] { return EventCount() == static_cast<size_t>(accepted); }, 15000));
    Pump(50);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(events.size(), static_cast<size_t>(accepted));
        for (const SteamRecordedEvent& e : events) EXPECT_EQ(e.success, e.category != "gems") << e.category;
    }

    // A second round left in flight.
    for (int i = 0; i < 20; ++i) {
        leaderboards->RequestScores(1, 5, 0, "coins");
        leaderboards->SubmitScore(0, LeaderboardScore{}, "laps");
    }
    Pump(5);
    leaderboards->Shutdown();
    EXPECT_EQ(threads_running.load(), 0);
    leaderboards.reset();
    const size_t after = EventCount();
    Pump(50);
    EXPECT_EQ(EventCount(), after) << "nothing is posted after Shutdown";
}

}  // namespace
