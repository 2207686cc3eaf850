// The built-in module of local fallbacks: it offers the local leaderboards only with the
// feature LOCAL_LEADERBOARDS, never a cloud or social service, and deletes what it made.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "extensions/extension_host.h"
#include "local_test_env.h"

namespace {

class LocalFallbacks : public LocalLeaderboardsTest {};

TEST_F(LocalFallbacks, OffersTheLocalLeaderboardsOnlyWithTheirFeature) {
    // The second case shows that the name must match as a whole, since LEADERBOARDS is also the
    // tail of LOCAL_LEADERBOARDS. The last one shows that the feature is found behind another in
    // the list.
    const struct {
        const char* features;
        bool leaderboards;
    } cases[] = {{nullptr, false},
                 {"LEADERBOARDS", false},
                 {"LOCAL_LEADERBOARDS", true},
                 {"LEADERBOARDS,LOCAL_LEADERBOARDS", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.features ? c.features : "(no features)");
        SetFeatures(c.features);
        // The third case leaves a score of 77 in the file; without this removal the fourth would
        // find two scores where one is expected.
        std::filesystem::remove(DatabaseFile());
        std::unique_ptr<ExtensionModule> module(BXI_CreateLocalFallbacksModule());
        EXPECT_STREQ(module->GetName(), "Local Fallbacks");
        EXPECT_EQ(module->GetInterfaceVersion(), 1);
        EXPECT_TRUE(module->Initialize(&bx_));
        EXPECT_FALSE(module->IsPausingProgram());
        EXPECT_EQ(module->CallFunction("GetLanguage", nullptr), nullptr);
        module->Update(0.016f);

        // Each type here must be refused in all four cases, even with the feature on, so the
        // leaderboards type is asked for separately below.
        for (int type : {0, 1, 3, 4, 5, 6, 7, 8, 99}) EXPECT_EQ(module->GetImplementation(type), nullptr) << type;
        BaseImplementation* found = module->GetImplementation(IMPLEMENTATION_TYPE_LEADERBOARDS);
        // Checks both directions, a missing and an unwanted implementation, and ends the test on a
        // mismatch. The block below therefore runs in the last two cases only.
        ASSERT_EQ(found != nullptr, c.leaderboards);
        if (found) {
            EXPECT_EQ(found->GetType(), IMPLEMENTATION_TYPE_LEADERBOARDS);
            EXPECT_STREQ(found->GetName(), "LocalDatabase");
            EXPECT_TRUE(found->Initialize());
            EXPECT_TRUE(found->IsAvailable());
            found->Update();
            auto* leaderboards = static_cast<LeaderboardsImplementation*>(found);
            // The login state is the same for whatever player index is asked.
            for (int player : {0, 3, 9}) EXPECT_EQ(leaderboards->GetLoginState(player), 2);
            EXPECT_FALSE(leaderboards->ReservedQueryA());
            EXPECT_FALSE(leaderboards->ReservedQueryB());
            EXPECT_EQ(leaderboards->ReservedNumber(), 30);
            // None of these three calls may queue a leaderboard result: it would be dispatched
            // together with the request below and break the count of one.
            leaderboards->Login(0);
            leaderboards->ShowLeaderboards(0, "coins");
            leaderboards->ReservedCommand("x");

            // The service works through the module's object.
            LeaderboardScore score = {};
            score.points = 77;
            leaderboards->SubmitScore(0, score, "coins");
            EXPECT_TRUE(leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_GLOBAL, "coins"));
            std::vector<ReceivedScores> results = DispatchScores();
            ASSERT_EQ(results.size(), 1u);
            ASSERT_EQ(results[0].scores.size(), 1u);
            EXPECT_EQ(results[0].scores[0].points, 77);
            found->Shutdown();
        }

        // The implementation was already shut down on its own above, so this also covers a module
        // shutting down after it. From here on the module hands out no leaderboards, and the
        // pointer found earlier is not used again.
        module->Shutdown();
        EXPECT_EQ(module->GetImplementation(IMPLEMENTATION_TYPE_LEADERBOARDS), nullptr);
        // Drops the scores held in memory; removing the file at the top of the next pass would not
        // be enough without it.
        ForgetDatabases();
    }
}

TEST_F(LocalFallbacks, DeletesItsLeaderboardsEvenWithoutShutdown) {
    // LeakSanitizer reports the implementation if the destructor forgets it.
    SetFeatures("LOCAL_LEADERBOARDS");
    // Held by a raw pointer and deleted without Shutdown, so the destructor alone has to release
    // the implementation. The check for a non-null implementation makes sure there is something to
    // release.
    ExtensionModule* module = BXI_CreateLocalFallbacksModule();
    ASSERT_TRUE(module->Initialize(&bx_));
    ASSERT_NE(module->GetImplementation(IMPLEMENTATION_TYPE_LEADERBOARDS), nullptr);
    delete module;
}

}  // namespace
