// The service sub-tables with resolved implementations: every function reaches its slot with
// its arguments, the guards keep bad arguments away, Login's checks, the forwarders' log, and
// the two leaderboard event senders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/api/service_tables.h"
#include "filesystem/file_api.h"
#include "support/host_test_env.h"
#include "recording_services.h"

// The fixture offers one recorder per service through a module and resolves them; the tests then
// call the function tables and compare g_calls, the answers and the log with what should have come
// through. Registration and features come before BXI_ResolveImplementations, and the lists are
// cleared last, so each test starts from empty ones. g_item also lends its address to the buffer
// and the picture, which gives them a non-null value to compare; the recorded text tells such
// calls apart.
UGCItem g_item;
BX_DataBuffer* const g_buffer = reinterpret_cast<BX_DataBuffer*>(&g_item);
BitmapRecord* const g_picture = reinterpret_cast<BitmapRecord*>(&g_item);

namespace {

class ServiceTablesWithServices : public ExtensionHostTest {
protected:
    void SetUp() override {
        ExtensionHostTest::SetUp();
        auto* module = new RecordingModule("Services");
        // The recorders are members of the fixture, so whoever receives these pointers must not
        // delete them.
        BaseImplementation* all[] = {&cloud_, &boards_, &achievements_, &social_, &ugc_, &notifications_, &statistics_};
        // Each recorder goes under its own type number: 1, 2, 3, 5, 6, 7 and 8. No recorder here
        // has type 4.
        for (BaseImplementation* implementation : all) module->offered[implementation->GetType()] = implementation;
        BXI_RegisterExtensionModule(module);
        SetFeatures("LEADERBOARDS ACHIEVEMENTS");
        BXI_ResolveImplementations();
        bx_ = BXI_GetInterface();
        // Set-up itself may record calls and write log lines. Dropping them here lets the tests
        // compare complete lists instead of searching for their own part.
        g_calls.clear();
        recorder_.Clear();
    }
    // The categories database read from docs://, a search path like res://.
    void PutCategories(const std::string& nodes) {
        // The nodes go into the file unchanged, so a test can also write entries that break the
        // rules for ids.
        Put(SCHEME_DOCS, "leaderboards/leaderboards.xml",
            "<?xml version=\"1.0\"?>\n<root>\n<array id=\"CATEGORIES\">\n" + nodes + "</array>\n</root>\n");
        BX_FileSystem_AddSearchPath("docs://", false);
    }

    Cloud cloud_;
    Boards boards_;
    Achievements achievements_;
    Social social_;
    Ugc ugc_;
    Notifications notifications_;
    Statistics statistics_;
    BX_Interface* bx_ = nullptr;
};

TEST_F(ServiceTablesWithServices, EveryFunctionReachesItsOperationWithItsArguments) {
    LeaderboardScore score = {};
    score.points = 1500;
    std::strcpy(score.player_name, "ann");
    BX_AchievementsInterface& a = *bx_->achievements;
    BX_CloudInterface& c = *bx_->cloud;
    BX_LeaderboardsInterface& l = *bx_->leaderboards;
    BX_NotificationsInterface& n = *bx_->notifications;
    BX_SocialInterface& s = *bx_->social;
    BX_UGCInterface& u = *bx_->ugc;

    // Each row makes its call while the array is being initialised, and C++ evaluates a braced
    // list from left to right, which fixes the order of the calls. Functions without a result use
    // the comma operator: (Unlock..., 0) runs the call and yields 0, which matches the expected 0.
    const struct {
        // long long takes the int answers as well as the pointer comparisons, where true becomes
        // 1.
        long long answer, expected;
        const char* call;  // what the implementation saw; null: nothing
    } cases[] = {
        {(a.BX_Achievements_UnlockAchievement(1, "first"), 0), 0, "Unlock 1 first"},
        {(a.BX_Achievements_SetAchievementProgress(2, "half", 50), 0), 0, "Progress 2 half 50"},
        {a.BX_Achievements_CanShowAchievements(), 1, "CanShow"},
        {(a.BX_Achievements_ShowAchievements(3), 0), 0, "Show 3"},
        {(a.BX_Achievements_SetStatInt("kills", -4), 0), 0, "SetStatInt kills -4"},
        {a.BX_Achievements_GetStatInt("kills"), 77, "GetStatInt kills"},
        {c.BX_Cloud_IsAvailable(), 1, nullptr},
        {(c.BX_Cloud_WriteFile("save", "abc", 3), 0), 0, "WriteFile save abc"},
        {c.BX_Cloud_ReadFile("save") == g_buffer, 1, "ReadFile save"},
        {(c.BX_Cloud_DeleteFile("save"), 0), 0, "DeleteFile save"},
        {(l.BX_Leaderboards_SubmitScore(1, score, "best"), 0), 0, "SubmitScore 1 1500 ann best"},
        {l.BX_Leaderboards_RequestScores(1, 10, 1, "best"), 1, "RequestScores 1 10 1 best"},
        {l.BX_Leaderboards_RequestScoresAroundUserRank(2, 5, "best"), 1, "RequestScoresAroundUserRank 2 5 best"},
        {l.BX_Leaderboards_ReservedQueryB(), 1, "ReservedQueryB"},
        {(l.BX_Leaderboards_ShowLeaderboards(0, "best"), 0), 0, "ShowLeaderboards 0 best"},
        {l.BX_Leaderboards_GetPlayerId(3) != nullptr, 1, "GetPlayerId 3"},
        {l.BX_Leaderboards_GetLoginState(1), 0, "GetLoginState 1"},
        {l.BX_Leaderboards_ReservedQueryA(), 1, "ReservedQueryA"},
        {(l.BX_Leaderboards_ReservedCommand("go"), 0), 0, "ReservedCommand go"},
        {l.BX_Leaderboards_ReservedNumber(), 31, "ReservedNumber"},
        {n.BX_Notifications_IsAvailable(), 1, nullptr},
        {(n.BX_Notifications_RegisterForLocalNotifications(), 0), 0, "Register"},
        {(n.BX_Notifications_RemoveAllLocalNotifications(), 0), 0, "RemoveAll"},
        {(n.BX_Notifications_SetLocalNotification("a", "b", "c", 9), 0), 0, "SetLocal a b c 9"},
        {s.BX_Social_IsAvailable(), 1, nullptr},
        {(s.BX_Social_Login(), 0), 0, "Social.Login"},
        {(s.BX_Social_Logout(), 0), 0, "Social.Logout"},
        {(s.BX_Social_RequestFriendScores(), 0), 0, "RequestFriendScores"},
        {(s.BX_Social_SetScore(12), 0), 0, "SetScore 12"},
        {s.BX_Social_GetProfilePicture("42", 4) == g_picture, 1, "GetProfilePicture 42 4"},
        {(bx_->statistics->BX_Statistics_ReservedCall(1, -2, 3, 2147483647), 0), 0, "Reserved 1 -2 3 2147483647"},
        {u.BX_UGC_IsAvailable(), 1, "UGC.IsAvailable"},
        {(u.BX_UGC_RefreshSubscriptions(), 0), 0, "Refresh"},
        {u.BX_UGC_AreSubscriptionsLoaded(), 0, "AreSubscriptionsLoaded"},
        {u.BX_UGC_GetSubscribedItemCount(), 3, "GetSubscribedItemCount"},
        {u.BX_UGC_GetSubscribedItem(2) == &g_item, 1, "GetSubscribedItem 2"},
        {(u.BX_UGC_Subscribe("123"), 0), 0, "Subscribe 123"},
        {(u.BX_UGC_Unsubscribe("123"), 0), 0, "Unsubscribe 123"},
        {u.BX_UGC_SubmitItem(&g_item) == &g_item, 1, "SubmitItem item"},
        {(u.BX_UGC_OpenWorkshop(), 0), 0, "OpenWorkshop"},
    };
    // The table's initialisers ran in order: the recorded calls line up with the rows.
    std::vector<std::string> expected;
    for (const auto& row : cases) {
        EXPECT_EQ(row.answer, row.expected) << (row.call ? row.call : "IsAvailable");
        // Rows with a null call add nothing here, so if one of those functions did reach its
        // recorder, the extra line would make the final comparison fail.
        if (row.call) expected.push_back(row.call);
    }
    // Comparing the whole list at once catches a missing, doubled or swapped call, not just a
    // wrong argument.
    EXPECT_EQ(g_calls, expected);
}

// Arguments outside what the services accept never reach them.
TEST_F(ServiceTablesWithServices, GuardsKeepBadArgumentsAway) {
    BX_LeaderboardsInterface& l = *bx_->leaderboards;
    // 4 and -1 lie just outside the accepted players: the table test gets an answer for 3, and the
    // last check here gets one for 0.
    EXPECT_EQ(l.BX_Leaderboards_GetPlayerId(4), nullptr);
    EXPECT_EQ(l.BX_Leaderboards_GetPlayerId(-1), nullptr);
    // Size 3 is refused while the table test gets a picture for 4. The next line has a good size,
    // so there the null id alone is the cause.
    EXPECT_EQ(bx_->social->BX_Social_GetProfilePicture("42", 3), nullptr);
    EXPECT_EQ(bx_->social->BX_Social_GetProfilePicture(nullptr, 64), nullptr);
    l.BX_Leaderboards_ReservedCommand("");
    l.BX_Leaderboards_ReservedCommand(nullptr);
    // The message is built only when the check fails, and then the list has an entry, so front()
    // is not called on an empty list.
    EXPECT_TRUE(g_calls.empty()) << g_calls.front();
    // A good index still gets through, which shows that the empty list above comes from the guards
    // and not from a table without an implementation.
    EXPECT_STREQ(l.BX_Leaderboards_GetPlayerId(0), "player");
}

TEST_F(ServiceTablesWithServices, RequestsLogWhatTheyAskAndWhenNoEventWillFollow) {
    BX_LeaderboardsInterface& l = *bx_->leaderboards;
    EXPECT_TRUE(l.BX_Leaderboards_RequestScores(1, 10, LEADERBOARD_FILTER_GLOBAL, "c"));
    // From here the recorder refuses, so each request logs a second line saying that no event will
    // come.
    boards_.answer = false;
    // A single score from rank 5 ends at 5 + 1 - 1 = 5. Filter 7 has no name, so the log shows
    // 'ERROR', yet the request still goes on to the implementation.
    EXPECT_FALSE(l.BX_Leaderboards_RequestScores(5, 1, 7, "c"));
    EXPECT_FALSE(l.BX_Leaderboards_RequestScoresAroundUserRank(2, 9, "d"));
    // A count near the int limit: the last rank is not wrapped.
    EXPECT_FALSE(l.BX_Leaderboards_RequestScores(2, 2147483647, 1, "c"));
    // One accepted request gives one line and three refused ones give two each, seven in all. The
    // last range ends at 2 + 2147483647 - 1 = 2147483648, one more than a 32-bit int can hold, so
    // the sum has to be made in a wider type.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Requesting scores 1..10 (10 scores) for category 'c' with filter 'GLOBAL'",
                           "Requesting scores 5..5 (1 scores) for category 'c' with filter 'ERROR'",
                           "RequestScores returned false. No return event will be sent.",
                           "Requesting 9 scores around user #2 for category 'd'",
                           "RequestScoresAroundUserRank returned false. No return event will be sent.",
                           "Requesting scores 2..2147483648 (2147483647 scores) for category 'c' with filter 'FRIENDS'",
                           "RequestScores returned false. No return event will be sent."}));
}

TEST_F(ServiceTablesWithServices, LoginChecksTheCategoryIdsInDeveloperMode) {
    // Node 0 is valid and draws no popup. Node 1 has no id; node 2 has 40 characters and starts
    // with a digit, so it breaks two rules; node 3 has 33 characters; node 4 has two forbidden
    // characters, '-' and '!'.
    PutCategories(
        "<node id=\"good_id_1\" />\n"
        "<node sort=\"ASCENDING\" />\n"
        "<node id=\"1234567890123456789012345678901234567890\" />\n"
        "<node id=\"abcdefghijabcdefghijabcdefghij_ab\" />\n"
        "<node id=\"a-b!\" />\n");
    BX_LeaderboardsInterface& l = *bx_->leaderboards;
    l.BX_Leaderboards_Login(1);
    // The state is asked before the login, and the login goes through in spite of the bad ids: the
    // checks report but do not block.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"GetLoginState 1", "Login 1"}));
    const std::string bad = "' can only contain English alphabets, digits, and '_' character.";
    // Six popups: one for the missing id, two for the 40 digits, one for the 33 characters, and
    // the same line twice for 'a-b!', once per forbidden character. Indexes count from 0, so the
    // node without an id is number 1.
    EXPECT_EQ(LinesWith("[POPUP]"),
              (std::vector<std::string>{
                  "[POPUP] Leaderboard category with index 1 has no id. Id is required.",
                  "[POPUP] Leaderboard category id '1234567890123456789012345678901234567890' is too long (can be max "
                  "31 characters).",
                  "[POPUP] Leaderboard category id '1234567890123456789012345678901234567890' has to start with an "
                  "English alphabet.",
                  "[POPUP] Leaderboard category id 'abcdefghijabcdefghijabcdefghij_ab' is too long (can be max 31 "
                  "characters).",
                  "[POPUP] Leaderboard category id 'a-b!" + bad, "[POPUP] Leaderboard category id 'a-b!" + bad}));
    EXPECT_EQ(LinesWith("Login for player 1").size(), 1u);

    // Logged in already: nothing more; outside developer mode no checks.
    boards_.login_state = 2;
    g_calls.clear();
    recorder_.Clear();
    l.BX_Leaderboards_Login(1);
    // Only the question about the state is seen; with state 2 the host stops before calling Login.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"GetLoginState 1"}));
    // Back to 0, or the login would end at the state check and the lack of popups would prove
    // nothing about developer mode.
    boards_.login_state = 0;
    State().developer_mode = false;
    l.BX_Leaderboards_Login(0);
    EXPECT_TRUE(LinesWith("[POPUP]").empty());
}

TEST_F(ServiceTablesWithServices, ScoreEventsCarryHostMemoryAndNoArrayWithoutScores) {
    // With a count above 0 the sender takes the array over, so it must come from the host's
    // allocator and must not be freed here after the call.
    auto* scores = static_cast<LeaderboardScore*>(BX_AllocateMemory(2 * sizeof(LeaderboardScore)));
    // Zeroing gives the fields that the test does not set a known value before the array is handed
    // over.
    std::memset(scores, 0, 2 * sizeof(LeaderboardScore));
    scores[0].points = 30;
    scores[1].points = 20;
    // The arguments after the filter are first rank 3, count 2, the array and the total 9: the
    // event carries ranks 3 to 4 out of 9 scores.
    BXI_SendLeaderboardScoresEvent("best", LEADERBOARD_FILTER_FRIENDS, 3, 2, scores, 9);
    // Count 0: the array stays with the caller.
    LeaderboardScore kept = {};
    // kept lies on the stack, so the host must neither keep nor free it. The total of 4 and first
    // rank 7 still travel with the event.
    BXI_SendLeaderboardScoresEvent("best", LEADERBOARD_FILTER_GLOBAL, 7, 0, &kept, 4);
    BXI_SendLeaderboardErrorEvent("lost", 5, "Leaderboard not found.");
    // Null category and reason must stay null in the event; the text '(null)' belongs to the log
    // line only.
    BXI_SendLeaderboardErrorEvent(nullptr, LEADERBOARD_FILTER_GLOBAL, nullptr);

    const std::vector<SeenEvent> events = TakeEvents();  // the host frees the blocks (ASan checks)
    // The checks below index events 0 to 3 in the order they were sent, so a wrong count has to
    // stop the test here.
    ASSERT_EQ(events.size(), 4u);
    const SeenEvent& full = events[0];
    EXPECT_EQ(full.type, BX_EVENT_LEADERBOARD_SCORES);
    EXPECT_EQ(full.success, 1);
    EXPECT_EQ(full.category, "best");
    EXPECT_FALSE(full.has_error);
    EXPECT_EQ(full.total, 9);
    EXPECT_EQ(full.filter, LEADERBOARD_FILTER_FRIENDS);
    EXPECT_EQ(full.first_rank, 3);
    EXPECT_EQ(full.points, (std::vector<int>{30, 20}));
    const SeenEvent& empty = events[1];
    EXPECT_EQ(empty.success, 1);
    EXPECT_EQ(empty.count, 0);
    EXPECT_FALSE(empty.has_scores);
    EXPECT_EQ(empty.total, 4);
    EXPECT_EQ(empty.first_rank, 7);
    const SeenEvent& error = events[2];
    EXPECT_EQ(error.success, 0);
    EXPECT_EQ(error.category, "lost");
    EXPECT_EQ(error.error, "Leaderboard not found.");
    // The event carries the filter number as given, although the log can only call 5 'ERROR'.
    EXPECT_EQ(error.filter, 5);
    // An error event has no ranks, count or total, so these three fields are 0.
    EXPECT_EQ(error.total + error.first_rank + error.count, 0);
    EXPECT_FALSE(error.has_scores);
    EXPECT_FALSE(events[3].has_category);
    EXPECT_FALSE(events[3].has_error);
    // One line per event sent, in sending order. The range of the first comes from 3 + 2 - 1 = 4;
    // with count 0 there is no range to show, so the second line names only the total.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Sending event with scores 3..4 (2 scores of 9) for category 'best' with filter 'FRIENDS'",
                           "Sending event with no scores (4 scores in category) for category 'best' with filter 'GLOBAL'",
                           "Sending leaderboards error event for category 'lost' filter 'ERROR' with reason "
                           "'Leaderboard not found.'.",
                           "Sending leaderboards error event for category '(null)' filter 'GLOBAL' with reason "
                           "'(null)'."}));
}

}  // namespace
