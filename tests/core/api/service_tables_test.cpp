// The online-service sub-tables while no service exists, and the leaderboard categories read
// from the game's resources.
#include <gtest/gtest.h>

#include <string>

#include "core/api/api_test_env.h"
#include "core/api/interface_tables.h"
#include "core/api/service_tables.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "support/fs_test_env.h"

namespace {

// Each test gets its own root table, filled after the base fixture is set up, and calls the
// services through it as a program would.
class ServiceTables : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        BXI_FillInterfaceTables(&bx_);
    }
    void TearDown() override {
        BXI_UnloadDatabase(BX_LEADERBOARD_CATEGORIES_PATH);
        ApiTest::TearDown();
    }
    BX_Interface bx_ = {};
};

// The calls run while the table is being initialised, in row order and before the first
// comparison. Pointer results are reduced to "is not null", so 0 there means null was returned.
TEST_F(ServiceTables, AnswerTheirDefaultsWithoutAService) {
    UGCItem item = {};
    LeaderboardScore score = {};
    score.points = 1234;
    // Two rows expect something other than 0. AreSubscriptionsLoaded answers 1 although the item
    // count is 0, so an empty list counts as loaded, and ReservedNumber answers a fixed 30.
    const struct {
        const char* call;
        long long answer;
        long long expected;
    } cases[] = {
        {"CanShowAchievements", bx_.achievements->BX_Achievements_CanShowAchievements(), 0},
        {"GetStatInt", bx_.achievements->BX_Achievements_GetStatInt("kills"), 0},
        {"Cloud_IsAvailable", bx_.cloud->BX_Cloud_IsAvailable(), 0},
        {"Cloud_ReadFile", bx_.cloud->BX_Cloud_ReadFile("save.dat") != nullptr, 0},
        {"RequestScores", bx_.leaderboards->BX_Leaderboards_RequestScores(1, 10, 0, "best"), 0},
        {"RequestScoresAroundUserRank", bx_.leaderboards->BX_Leaderboards_RequestScoresAroundUserRank(0, 5, "best"), 0},
        {"ReservedQueryA", bx_.leaderboards->BX_Leaderboards_ReservedQueryA(), 0},
        {"ReservedQueryB", bx_.leaderboards->BX_Leaderboards_ReservedQueryB(), 0},
        {"GetPlayerId", bx_.leaderboards->BX_Leaderboards_GetPlayerId(0) != nullptr, 0},
        {"GetLoginState", bx_.leaderboards->BX_Leaderboards_GetLoginState(0), 0},
        {"ReservedNumber", bx_.leaderboards->BX_Leaderboards_ReservedNumber(), 30},
        {"Notifications_IsAvailable", bx_.notifications->BX_Notifications_IsAvailable(), 0},
        {"Social_IsAvailable", bx_.social->BX_Social_IsAvailable(), 0},
        {"GetProfilePicture", bx_.social->BX_Social_GetProfilePicture("user", 64) != nullptr, 0},
        {"UGC_IsAvailable", bx_.ugc->BX_UGC_IsAvailable(), 0},
        {"AreSubscriptionsLoaded", bx_.ugc->BX_UGC_AreSubscriptionsLoaded(), 1},
        {"GetSubscribedItemCount", bx_.ugc->BX_UGC_GetSubscribedItemCount(), 0},
        {"GetSubscribedItem", bx_.ugc->BX_UGC_GetSubscribedItem(0) != nullptr, 0},
        {"SubmitItem", bx_.ugc->BX_UGC_SubmitItem(&item) != nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.answer, c.expected) << c.call;

    // Calls without an answer do nothing and report nothing.
    bx_.achievements->BX_Achievements_UnlockAchievement(0, "first");
    bx_.cloud->BX_Cloud_WriteFile("save.dat", "x", 1);
    bx_.notifications->BX_Notifications_SetLocalNotification("a", "b", "c", 5);
    bx_.social->BX_Social_Login();
    bx_.statistics->BX_Statistics_ReservedCall(1, 2, 3, 4);
    bx_.ugc->BX_UGC_OpenWorkshop();
    // Covers the calls made in the table above as well as the ones without an answer.
    EXPECT_TRUE(reports.Entries().empty());
    EXPECT_TRUE(Popups().empty());

    // The two that report: the submission line (developer mode, INFO) and Login's warning.
    State().developer_mode = true;
    State().min_log_level = 0;
    bx_.leaderboards->BX_Leaderboards_SubmitScore(0, score, "best");
    // A null category is accepted and printed as an empty name between the quotes.
    bx_.leaderboards->BX_Leaderboards_SubmitScore(0, score, nullptr);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Submitting score of 1234 points to category 'best'"), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Submitting score of 1234 points to category ''"), 1);
    // Developer mode is on and the program's init has not run, so the warning is shown as a popup
    // straight away instead of being logged.
    bx_.leaderboards->BX_Leaderboards_Login(0);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0].text,
              "No leaderboard implementation defined while calling bx->leaderboards->Login. Requires feature "
              "LEADERBOARDS and a leaderboards implementation. Use fallback feature LOCAL_LEADERBOARDS for local "
              "score lists.");
    EXPECT_EQ(Popups()[0].caption, "BRAXO - Warning");
}

// Built on the file system fixture, because these tests place a resource file and read it back
// through a search path.
class LeaderboardCategories : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        FileSystemTest::SetUp();
        BXI_FillInterfaceTables(&bx_);
        leaderboards_ = bx_.leaderboards;
    }
    void TearDown() override {
        // The categories are unloaded before the base fixture is torn down. If they stayed loaded,
        // the entries of one test could answer for the next, which expects to find no categories
        // at all.
        BXI_UnloadDatabase(BX_LEADERBOARD_CATEGORIES_PATH);
        FileSystemTest::TearDown();
    }
    BX_Interface bx_ = {};
    // Borrowed from the root table in SetUp; the fixture does not own the sub-table and does not
    // free it.
    BX_LeaderboardsInterface* leaderboards_ = nullptr;
};

// The third node has no id on purpose. It still counts and keeps its place, so "laps" has index 3
// and not 2.
TEST_F(LeaderboardCategories, AreReadFromTheGamesResources) {
    Put(SCHEME_RES, "leaderboards/leaderboards.xml",
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
        "<root>\n"
        "  <array id=\"CATEGORIES\">\n"
        "    <node id=\"best_time\" sort=\"LOWEST_SCORE_FIRST\" display_type=\"time\" />\n"
        "    <node id=\"coins\" sort=\"HIGHEST_SCORE_FIRST\" />\n"
        "    <node sort=\"ASCENDING\" />\n"
        "    <node id=\"laps\" sort=\"ASCENDING\" />\n"
        "  </array>\n"
        "</root>\n");
    // Makes the file above reachable, so it has to come before the first category call.
    BX_FileSystem_AddSearchPath("res://", false);

    EXPECT_EQ(leaderboards_->BX_Leaderboards_GetNumCategories(), 4);
    // Null has two causes here: index 2 exists but has no id, while 4 and -1 lie outside the list.
    const struct {
        int index;
        const char* id;
    } ids[] = {{0, "best_time"}, {1, "coins"}, {2, nullptr}, {3, "laps"}, {4, nullptr}, {-1, nullptr}};
    for (const auto& c : ids) {
        const char* id = leaderboards_->BX_Leaderboards_GetCategoryId(c.index);
        // EXPECT_STREQ accepts null on both sides and treats null as equal only to null, so the
        // rows without an id need no separate branch.
        EXPECT_STREQ(id, c.id) << c.index;
    }
    // LOWEST_SCORE_FIRST and ASCENDING both count as ascending; HIGHEST_SCORE_FIRST does not. An
    // unknown or null id gives index -1 and 0 for ascending, so that 0 alone does not prove the
    // category exists.
    const struct {
        const char* id;
        int index;
        int ascending;
    } categories[] = {{"best_time", 0, 1}, {"coins", 1, 0}, {"laps", 3, 1}, {"missing", -1, 0}, {nullptr, -1, 0}};
    for (const auto& c : categories) {
        SCOPED_TRACE(c.id ? c.id : "(null)");
        EXPECT_EQ(leaderboards_->BX_Leaderboards_GetCategoryIndex(c.id), c.index);
        EXPECT_EQ(leaderboards_->BX_Leaderboards_IsCategoryAscending(c.id), c.ascending);
    }
    EXPECT_STREQ(leaderboards_->BX_Leaderboards_GetCategoryAttribute("best_time", "display_type"), "time");
    // A category without the attribute, an unknown category and a null id all answer null, not an
    // empty string.
    EXPECT_EQ(leaderboards_->BX_Leaderboards_GetCategoryAttribute("coins", "display_type"), nullptr);
    EXPECT_EQ(leaderboards_->BX_Leaderboards_GetCategoryAttribute("missing", "sort"), nullptr);
    EXPECT_EQ(leaderboards_->BX_Leaderboards_GetCategoryAttribute(nullptr, "sort"), nullptr);
}

// The search path is there but the file is not. The answers match those for an unknown category,
// so callers need no extra case for a game without leaderboards.
TEST_F(LeaderboardCategories, WithoutTheFileThereAreNone) {
    BX_FileSystem_AddSearchPath("res://", false);
    EXPECT_EQ(leaderboards_->BX_Leaderboards_GetNumCategories(), 0);
    EXPECT_EQ(leaderboards_->BX_Leaderboards_GetCategoryId(0), nullptr);
    EXPECT_EQ(leaderboards_->BX_Leaderboards_GetCategoryIndex("coins"), -1);
    EXPECT_EQ(leaderboards_->BX_Leaderboards_IsCategoryAscending("coins"), 0);
}

}  // namespace
