// The built-in leaderboards with a loose leaderboards/leaderboards.xml, through the host's own
// start-up: the modules are initialised before res:// becomes a search path, yet the
// categories must serve the program once start-up is over.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "braxo/extension_module.h"
#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "lifecycle/lifecycle.h"
#include "support/lifecycle_test_env.h"

namespace fs = std::filesystem;

namespace {

// WatchScores copies each scores event into g_seen, and the test runs frames until one has
// arrived, then checks it after shutdown. The same body runs once per feature set, so both must
// answer from the same categories file. The order matters: the program's event callback is set
// between BXI_PreInitialize and BXI_InitializeCore, and g_seen is emptied before each round.
struct SeenScores {
    int success;
    std::string error;
    std::vector<int> points;
};
std::vector<SeenScores> g_seen;

int BX_CALL WatchScores(BX_Event event) {
    if (event.type != BX_EVENT_LEADERBOARD_SCORES) return 0;
    const BX_EventLeaderboardScores& p = event.payload.leaderboard_scores;
    // A std::string must not be built from null, so a null error becomes empty text. These copies
    // outlive the event, which the test needs because it reads them after BXI_Shutdown.
    SeenScores seen{p.success, p.error ? p.error : "", {}};
    for (int i = 0; p.scores && i < p.count; ++i) seen.points.push_back(p.scores[i].points);
    g_seen.push_back(seen);
    return 0;
}

using LeaderboardsStartUp = LifecycleTest;

TEST_F(LeaderboardsStartUp, ALooseCategoriesFileServesTheBuiltInLeaderboards) {
    // /proc/self/exe is Linux's link to the running binary, so the folder lies beside the test
    // executable whatever the working directory is.
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "leaderboards";
    fs::create_directories(folder);
    PutResource("leaderboards/leaderboards.xml",
                "<?xml version=\"1.0\"?>\n<root>\n<array id=\"CATEGORIES\">\n<node id=\"high_score\" />\n"
                "<node id=\"laps\" sort=\"ASCENDING\" />\n</array>\n</root>\n");
    for (const char* features : {"LEADERBOARDS SIMULATED_LEADERBOARDS", "LEADERBOARDS LOCAL_LEADERBOARDS"}) {
        SCOPED_TRACE(features);
        PutGame(std::string("sample_frames=\"100000\" features=\"") + features + "\"");
        g_seen.clear();
        ASSERT_TRUE(BXI_PreInitialize());
        BXI_GetEngineState().program->event = WatchScores;
        ASSERT_TRUE(BXI_InitializeCore());

        BX_LeaderboardsInterface* boards = BXI_GetInterface()->leaderboards;
        EXPECT_EQ(boards->BX_Leaderboards_GetNumCategories(), 2);
        EXPECT_EQ(boards->BX_Leaderboards_IsCategoryAscending("laps"), 1);
        LeaderboardScore score = {};
        // Submitted as 30 then 10, so an answer in mere submission order would fail the ascending
        // check below.
        for (int points : {30, 10}) {
            score.points = points;
            boards->BX_Leaderboards_SubmitScore(0, score, "laps");
        }
        EXPECT_TRUE(boards->BX_Leaderboards_RequestScores(1, 5, LEADERBOARD_FILTER_GLOBAL, "laps"));
        // The simulated answer comes after up to 3 s; the deadline leaves room for a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g_seen.empty() && std::chrono::steady_clock::now() < deadline) BXI_RunFrame();
        BXI_Shutdown();

        // Stops the test when the wait ran out with no event, since g_seen[0] is read next. A
        // second event for the one request fails here too.
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].success, 1) << g_seen[0].error;
        ASSERT_GE(g_seen[0].points.size(), 2u);
        for (size_t i = 1; i < g_seen[0].points.size(); ++i)
            EXPECT_LE(g_seen[0].points[i - 1], g_seen[0].points[i]) << "the lowest score ranks first";
    }
    fs::remove_all(folder);
}

}  // namespace
