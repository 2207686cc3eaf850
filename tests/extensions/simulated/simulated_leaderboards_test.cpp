// Simulated leaderboards: invented categories, submits, the views that requests deliver, and
// the answers on their own threads.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "data/data_manager.h"
#include "extensions/simulated_services.h"
#include "simulated_test_env.h"

namespace {

// Owns one implementation per test. It is built by Make in the test body and not in SetUp, so that
// a test can first choose its features and categories file, which Initialize depends on.
class SimulatedLeaderboards : public SimulatedServicesTest {
protected:
    // Also runs after a failed ASSERT, so answers may still be waiting here. Shutdown has to come
    // before the base TearDown, which ends the event queue that delivery threads post to. The
    // pointer is null when a test failed before Make.
    void TearDown() override {
        if (leaderboards) leaderboards->Shutdown();
        leaderboards.reset();
        SimulatedServicesTest::TearDown();
    }

    void Make() { leaderboards = std::make_unique<SimulatedLeaderboardsImplementation>(&bx); }

    // The struct is zeroed first, so the rank is 0 and the name empty: whatever a test later finds
    // there was filled in by the implementation. An id longer than the field is cut, never written
    // past its end.
    static LeaderboardScore Score(const char* id, int points) {
        LeaderboardScore score;
        std::memset(&score, 0, sizeof(score));
        std::snprintf(score.player_id, sizeof(score.player_id), "%s", id);
        score.points = points;
        return score;
    }

    // Adds 1 for each matching entry. An unknown category gives 0, because the loop condition
    // tests the pointer before it asks for a count.
    int CountEntriesWithId(const char* category, const char* id) {
        SimulatedCategory* found = leaderboards->FindCategory(category);
        int n = 0;
        for (int i = 0; found && i < found->entries.Count(); ++i) n += std::strcmp(found->entries[i].player_id, id) == 0;
        return n;
    }

    std::unique_ptr<SimulatedLeaderboardsImplementation> leaderboards;
};

// A failed Initialize does not make requests fail at the call: RequestScores still returns true,
// and the failure arrives as an event with success 0 and an error text.
TEST_F(SimulatedLeaderboards, WithoutFeatureOrCategoriesEveryRequestIsAnUnknownCategory) {
    const struct {
        const char* what;
        bool feature;
        bool file;
    } cases[] = {{"no categories file", true, false}, {"no LEADERBOARDS feature", false, true}};
    // The order of the cases matters: the second one writes the categories file, which would still
    // be there for a later case that needs it to be absent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        features.clear();
        if (c.feature) features.insert("LEADERBOARDS");
        if (c.file) PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}});
        events.clear();
        Make();
        EXPECT_FALSE(leaderboards->Initialize());
        leaderboards->SubmitScore(0, Score("", 5), "coins");  // changes nothing, no crash
        EXPECT_TRUE(leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_FRIENDS, "coins"));
        EXPECT_TRUE(leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_GLOBAL, nullptr));
        WaitForEvents(2);
        ASSERT_EQ(events.size(), 2u);
        // The two answers come from separate threads and may arrive in either order, so they are
        // looked up by category and not by position.
        std::map<std::string, RecordedEvent> by_category;
        for (const RecordedEvent& e : events) by_category[e.category] = e;
        const RecordedEvent& coins = by_category["coins"];
        EXPECT_EQ(coins.type, BX_EVENT_LEADERBOARD_SCORES);
        EXPECT_EQ(coins.success, 0);
        EXPECT_EQ(coins.error, "Unknown leaderboard category 'coins'.");
        EXPECT_EQ(coins.filter, LEADERBOARD_FILTER_FRIENDS);
        EXPECT_EQ(coins.count, 0);
        EXPECT_FALSE(coins.has_scores);
        // Checked with count before the lookup below, because operator[] would insert a blank
        // event for a missing key and hide that no answer came.
        ASSERT_EQ(by_category.count(""), 1u) << "a null category is answered with an empty one";
        EXPECT_EQ(by_category[""].error, "Unknown leaderboard category ''.");
        leaderboards->Shutdown();
        // Keeps a database loaded in this round from carrying over into the next one, which sets
        // up different files.
        BXI_FreeAllDatabases();
    }
}

// The scores are random, so the test checks only rules that hold for each draw: order, ranks, the
// form of ids and names, and the number of local users.
TEST_F(SimulatedLeaderboards, CategoriesAreInventedSortedAndHoldTheLocalUsers) {
    features.insert("LEADERBOARDS");
    PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}, {"best_time", "LOWEST_SCORE_FIRST"}});
    Make();
    ASSERT_TRUE(leaderboards->Initialize());
    const struct {
        const char* id;
        bool ascending;
    } categories[] = {{"coins", false}, {"best_time", true}};
    for (const auto& c : categories) {
        SCOPED_TRACE(c.id);
        SimulatedCategory* category = leaderboards->FindCategory(c.id);
        ASSERT_NE(category, nullptr);
        const int h = category->entries.Count();
        char line[128];
        // The number in the debug line must equal the final entry count, local users included. It
        // would differ if entries were added or dropped after the line was printed.
        std::snprintf(line, sizeof(line), "Initializing category '%s' with %d fake scores.", c.id, h);
        EXPECT_EQ(std::count(debug_lines.begin(), debug_lines.end(), std::string(line)), 1);
        ASSERT_GT(h, 0);
        int local = 0;
        for (int i = 0; i < h; ++i) {
            const LeaderboardScore& e = category->entries[i];
            // Ranks follow the position, starting at 1 without gaps. Neighbours with equal points
            // are allowed by the comparisons below but still get different ranks.
            ASSERT_EQ(e.rank, i + 1);
            if (i > 0) {
                if (c.ascending)
                    ASSERT_GE(e.points, category->entries[i - 1].points);
                else
                    ASSERT_LE(e.points, category->entries[i - 1].points);
            }
            // 11 is the length of the prefix, so the id plus 11 points at the player number:
            // "LOCAL_USER_2" must be named "Local Player 2".
            if (std::strncmp(e.player_id, "LOCAL_USER_", 11) == 0) {
                ++local;
                EXPECT_EQ(std::string(e.player_name), "Local Player " + std::string(e.player_id + 11));
            } else {
                // "OTHER_PLAYER_<w>", named "<word> <w> <word>" with words of 3 to 8 letters.
                int w = -1, named = -2;
                // The buffers are wider than the 8 letters allowed, so a word of 9 to 15 letters
                // is read whole and fails the length check. A longer one is cut at 15, and the
                // number after it no longer parses.
                char first[16] = "", last[16] = "";
                ASSERT_EQ(std::sscanf(e.player_id, "OTHER_PLAYER_%d", &w), 1) << e.player_id;
                ASSERT_EQ(std::sscanf(e.player_name, "%15s %d %15s", first, &named, last), 3) << e.player_name;
                EXPECT_EQ(named, w);
                for (const char* word : {first, last}) {
                    const size_t n = std::strlen(word);
                    EXPECT_TRUE(n >= 3 && n <= 8) << e.player_name;
                    // The cast is needed because isalpha is undefined for negative values, which a
                    // plain char can hold.
                    for (size_t k = 0; k < n; ++k) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(word[k])));
                }
            }
        }
        // At least one local user is always present, and at most four, which matches the players 0
        // to 3 that have an id.
        EXPECT_GE(local, 1);
        EXPECT_LE(local, 4);
    }
    EXPECT_EQ(leaderboards->FindCategory("missing"), nullptr);
    for (int f = 0; f < leaderboards->GetFriendCount(); ++f)
        EXPECT_EQ(std::strncmp(leaderboards->GetFriendId(f), "OTHER_PLAYER_", 13), 0);
}

// Follows submits into the stored entries. The id inside the submitted score plays no part: the
// entry is found by the id of the player number passed in.
TEST_F(SimulatedLeaderboards, SubmitsStoreOneEntryPerLocalPlayer) {
    features.insert("LEADERBOARDS");
    PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}});
    Make();
    ASSERT_TRUE(leaderboards->Initialize());
    const struct {
        int player;
        const char* id;
    } ids[] = {{0, "LOCAL_USER_0"}, {3, "LOCAL_USER_3"}, {4, nullptr}, {-1, nullptr}};
    // EXPECT_STREQ accepts null and treats it as equal only to null, so players 4 and -1 must get
    // no id at all, not an empty one.
    for (const auto& c : ids) EXPECT_STREQ(leaderboards->GetPlayerId(c.player), c.id) << c.player;
    EXPECT_EQ(leaderboards->GetLoginState(7), 2);
    EXPECT_EQ(leaderboards->ReservedNumber(), 30);

    // Player 4 has no id: each of its submits is a new entry with an empty id.
    leaderboards->SubmitScore(4, Score("ignored", 10), "coins");
    leaderboards->SubmitScore(4, Score("ignored", 11), "coins");
    EXPECT_EQ(CountEntriesWithId("coins", ""), 2);

    // A local player keeps one entry; a lower submit lowers it.
    leaderboards->SubmitScore(2, Score("ignored", 900000), "coins");
    leaderboards->SubmitScore(2, Score("ignored", 7), "coins");
    EXPECT_EQ(CountEntriesWithId("coins", "LOCAL_USER_2"), 1);
    LeaderboardScore* entry = leaderboards->FindLocalEntry(2, "coins");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->points, 7);
    // Score leaves the name empty, so this text can only come from the implementation.
    EXPECT_STREQ(entry->player_name, "Local Player 2");
    // Null although two entries were stored for player 4 above: without an id there is nothing to
    // find them by.
    EXPECT_EQ(leaderboards->FindLocalEntry(4, "coins"), nullptr);
    EXPECT_EQ(leaderboards->FindLocalEntry(2, "missing"), nullptr);
    leaderboards->SubmitScore(0, Score("", 1), "missing");  // nothing happens
}

// Replaces the random entries with a fixed list, sends all requests at once and then matches each
// answer to its case. The cases cover the edges of the range arithmetic: zero, negative, huge and
// past the end.
TEST_F(SimulatedLeaderboards, RequestsDeliverTheRangesOfTheirView) {
    features.insert("LEADERBOARDS");
    PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}, {"empty", "HIGHEST_SCORE_FIRST"}});
    Make();
    ASSERT_TRUE(leaderboards->Initialize());
    ASSERT_GE(leaderboards->GetFriendCount(), 1);
    // A category that drew no fake scores.
    leaderboards->FindCategory("empty")->entries.Clear();
    const std::string friend_id = leaderboards->GetFriendId(0);

    // A known category of 40 entries: player 1 ranked 3, a friend ranked 11, player 0 ranked 30.
    SimulatedCategory* coins = leaderboards->FindCategory("coins");
    coins->entries.Clear();
    for (int i = 0; i < 40; ++i) {
        std::string id = "OTHER_PLAYER_FILL_" + std::to_string(i);  // never a friend id
        if (i == 2) id = "LOCAL_USER_1";
        if (i == 10) id = friend_id;
        if (i == 29) id = "LOCAL_USER_0";
        // Points fall by one per entry, so sorting highest first keeps this order and index i gets
        // rank i + 1. The friend at index 10 has 990 points and rank 11.
        coins->entries.Push(Score(id.c_str(), 1000 - i));
    }
    // Needed for the ranks as well as the order: the entries were pushed with rank 0.
    leaderboards->SortCategory(coins);

    // An empty ids or ranks list means that it is not compared. A view around a player starts half
    // the count before their rank: rank 30 with count 10 gives 30 - 5 = 25 to 34, and rank 3 with
    // count 4 gives 1 to 4. A player without an entry gets the top of the list.
    struct Expected {
        int first_rank, count, total;
        std::vector<std::string> ids;  // delivered, in order
        std::vector<int> ranks;
    };
    const struct {
        const char* what;
        // Held as a function so that the table can be built before anything is sent.
        std::function<bool()> request;
        int filter;
        Expected expected;
    } cases[] = {
        {"around player 0 ranked 30", [&] { return leaderboards->RequestScoresAroundUserRank(0, 10, "coins"); },
         LEADERBOARD_FILTER_GLOBAL, {25, 10, 40, {}, {25, 26, 27, 28, 29, 30, 31, 32, 33, 34}}},
        {"around player 1 ranked 3", [&] { return leaderboards->RequestScoresAroundUserRank(1, 4, "coins"); },
         LEADERBOARD_FILTER_GLOBAL, {1, 4, 40, {}, {1, 2, 3, 4}}},
        {"around player 3 without entry", [&] { return leaderboards->RequestScoresAroundUserRank(3, 3, "coins"); },
         LEADERBOARD_FILTER_GLOBAL, {1, 3, 40, {}, {1, 2, 3}}},
        {"friends", [&] { return leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_FRIENDS, "coins"); },
         LEADERBOARD_FILTER_FRIENDS, {1, 3, 3, {"LOCAL_USER_1", friend_id, "LOCAL_USER_0"}, {1, 2, 3}}},
        {"friends from 2", [&] { return leaderboards->RequestScores(2, 1, LEADERBOARD_FILTER_FRIENDS, "coins"); },
         LEADERBOARD_FILTER_FRIENDS, {2, 1, 3, {friend_id}, {2}}},
        {"count 0", [&] { return leaderboards->RequestScores(7, 0, LEADERBOARD_FILTER_GLOBAL, "coins"); },
         LEADERBOARD_FILTER_GLOBAL, {7, 0, 40, {}, {}}},
        {"past the end", [&] { return leaderboards->RequestScores(39, 10, LEADERBOARD_FILTER_GLOBAL, "coins"); },
         LEADERBOARD_FILTER_GLOBAL, {39, 2, 40, {}, {39, 40}}},
        {"huge first and count", [&] { return leaderboards->RequestScores(INT_MAX, INT_MAX, 0, "coins"); },
         LEADERBOARD_FILTER_GLOBAL, {INT_MAX, 0, 40, {}, {}}},
        {"negative first, huge count", [&] { return leaderboards->RequestScores(-5, 100000000, 0, "coins"); },
         LEADERBOARD_FILTER_GLOBAL, {-5, 40, 40, {}, {}}},
        {"other filter", [&] { return leaderboards->RequestScores(1, 10, 7, "coins"); }, 7, {1, 0, 0, {}, {}}},
        {"no entries", [&] { return leaderboards->RequestScores(3, 10, 0, "empty"); }, 0, {3, 0, 0, {}, {}}},
    };
    // Each answer is told apart by its filter, first rank and count, as the cases are.
    for (const auto& c : cases) EXPECT_TRUE(c.request()) << c.what;
    WaitForEvents(std::size(cases));
    ASSERT_EQ(events.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordedEvent* found = nullptr;
        for (const RecordedEvent& e : events)
            if (e.filter == c.filter && e.first_rank == c.expected.first_rank && e.count == c.expected.count)
                found = &e;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->success, 1);
        // Two cases have a total of 0. Only the one with filter 0 asked for "empty"; the one with
        // filter 7 asked for "coins".
        EXPECT_EQ(found->category, c.expected.total == 0 && c.filter == 0 ? "empty" : "coins");
        EXPECT_FALSE(found->has_error);
        // The total is the size of the whole view, not of the delivered part: "friends from 2"
        // delivers one score of a total of 3.
        EXPECT_EQ(found->total, c.expected.total);
        // With a count of 0 the scores pointer is null, even when the view has entries, as in
        // "count 0" with its total of 40.
        EXPECT_EQ(found->has_scores, c.expected.count > 0);
        if (!c.expected.ids.empty()) {
            std::vector<std::string> ids;
            for (const LeaderboardScore& s : found->scores) ids.push_back(s.player_id);
            EXPECT_EQ(ids, c.expected.ids);
        }
        if (!c.expected.ranks.empty()) {
            std::vector<int> ranks;
            for (const LeaderboardScore& s : found->scores) ranks.push_back(s.rank);
            EXPECT_EQ(ranks, c.expected.ranks);
        }
    }
    // The friends view renumbers only the copies.
    EXPECT_EQ(leaderboards->FindLocalEntry(0, "coins")->rank, 30);
}

// Sleep only adds up its arguments here because real_sleep is off, so delays of up to three
// seconds are checked without waiting for them.
TEST_F(SimulatedLeaderboards, AnswersComeFromTheirOwnThreadAfterTheDelay) {
    features.insert("LEADERBOARDS");
    PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}});
    Make();
    ASSERT_TRUE(leaderboards->Initialize());
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(leaderboards->RequestScores(i + 1, 1, LEADERBOARD_FILTER_GLOBAL, "coins"));
    WaitForEvents(12);
    ASSERT_EQ(events.size(), 12u);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(thread_names.size(), 12u);
    // CreateThread records the name, a slash and the flags, so this also checks that the flags are
    // 0.
    for (const std::string& name : thread_names) EXPECT_EQ(name, "SimulatedLeaderboards/0");
    ASSERT_EQ(sleep_totals.size(), 12u);
    std::set<int> distinct;
    for (int slept : sleep_totals) {
        EXPECT_GE(slept, 501);
        EXPECT_LE(slept, 3000);
        distinct.insert(slept);
    }
    // Twelve equal delays would leave a single value in the set, which is what a constant delay
    // would give.
    EXPECT_GT(distinct.size(), 1u) << "the delays are drawn";
}

TEST_F(SimulatedLeaderboards, AnswersArriveBetweenHalfASecondAndThreeSeconds) {
    features.insert("LEADERBOARDS");
    PutCategories({{"coins", "HIGHEST_SCORE_FIRST"}});
    Make();
    ASSERT_TRUE(leaderboards->Initialize());
    real_sleep = true;
    // Taken before the first request, so the lower bound holds for all four: a later request can
    // only make its own answer arrive later. The arrival is stamped at dispatch, which also only
    // adds time.
    const long long asked = NowMs();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(leaderboards->RequestScores(i + 1, 1, LEADERBOARD_FILTER_GLOBAL, "coins"));
    WaitForEvents(4);
    ASSERT_EQ(events.size(), 4u);
    for (const RecordedEvent& e : events) EXPECT_GE(e.arrived_ms - asked, 501) << "rank " << e.first_rank;
    // The upper end is the delay each thread took before posting; the wall clock of a loaded
    // machine adds delays of its own.
    ASSERT_TRUE(WaitUntil([&] {
        // A total is recorded after the thread's entry function has returned, which can be later
        // than the arrival of its event. Four events therefore do not yet mean four totals.
        std::lock_guard<std::mutex> lock(mutex);
        return sleep_totals.size() == 4;
    }));
    // Taken only after WaitUntil has returned, because its condition locks the same mutex and
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mutex);
    for (int slept : sleep_totals) EXPECT_LE(slept, 3000);
}

}  // namespace
