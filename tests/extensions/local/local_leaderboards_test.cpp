// The local leaderboards against the real host: scores submitted, capped, saved to
// user://leaderboards-db.xml (plain in developer mode, scrambled otherwise), read back on the
// next start, and delivered as BX_EVENT_LEADERBOARD_SCORES through the event queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "data/scrambled_data.h"
#include "extensions/local_leaderboards.h"
#include "local_test_env.h"

namespace {

// A category without a sort attribute ranks the highest points first, as "coins" does; "laps"
// ranks the lowest first. The tests use the pair to cover both directions.
const char* const kCategories =
    "    <node id=\"coins\" />\n"
    "    <node id=\"laps\" sort=\"LOWEST_SCORE_FIRST\" />\n";

// Gives each test a running implementation with both categories in place. A test submits, requests
// and calls Start again whenever it wants to see what reached the file rather than what is still
// in memory.
class LocalLeaderboards : public LocalLeaderboardsTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it prepares the folders and fills bx_. The
        // categories are written before Start, so the implementation never runs without them.
        LocalLeaderboardsTest::SetUp();
        PutCategories(kCategories);
        Start();
    }
    void TearDown() override {
        // The implementation goes before the base class unloads the databases and resets the
        // engine state around it.
        leaderboards_.reset();
        LocalLeaderboardsTest::TearDown();
    }

    // A new run: the databases are forgotten and the implementation made again.
    void Start() {
        // The old implementation is destroyed before its databases are unloaded, and the new one
        // is made after that. Without the unloading, scores still in memory could answer and the
        // saved file would go untested.
        leaderboards_.reset();
        ForgetDatabases();
        leaderboards_ = std::make_unique<LocalLeaderboardsImplementation>(&bx_);
    }

    void Submit(int points, const char* category, int marker = -1) {
        leaderboards_->SubmitScore(0, MakeScore(points, marker), category);
    }

    // The one result of a request.
    ReceivedScores Request(int first_rank, int count, const char* category, int filter = LEADERBOARD_FILTER_GLOBAL) {
        // The call itself only accepts the request; the scores arrive as an event, which
        // DispatchScores collects. Expecting exactly one result also exposes an event left over
        // from an earlier step.
        EXPECT_TRUE(leaderboards_->RequestScores(first_rank, count, filter, category));
        std::vector<ReceivedScores> results = DispatchScores();
        EXPECT_EQ(results.size(), 1u);
        // An empty record lets the caller's own checks fail instead of indexing into an empty
        // vector.
        return results.empty() ? ReceivedScores() : results[0];
    }

    static std::vector<int> Points(const ReceivedScores& r) {
        std::vector<int> points;
        for (const LeaderboardScore& s : r.scores) points.push_back(s.points);
        return points;
    }
    // Reads back the byte that MakeScore stored, or -1 for a score without details, so a test can
    // tell scores with equal points apart.
    static std::vector<int> Markers(const ReceivedScores& r) {
        std::vector<int> markers;
        for (const LeaderboardScore& s : r.scores) markers.push_back(s.details_length ? s.details[0] : -1);
        return markers;
    }

    // The order of a directory listing is unspecified, so comparing the result with a fixed list
    // works only while at most one entry is expected.
    std::vector<std::string> UserFolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Root(SCHEME_USER)))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<LocalLeaderboardsImplementation> leaderboards_;
};

// The XML text of the saved file, descrambled by the python reader when it is scrambled (and by
// the engine's reader where python cannot be run).
std::string PlainText(const std::string& file, bool scrambled, const std::string& scratch) {
    std::string bytes = fs_test::ReadNativeFile(file);
    if (!scrambled) return bytes;
    // The quotes keep paths with spaces in one argument. A status of -1 means that the command
    // could not be run, which leads to the engine's reader below; any other nonzero status fails
    // the test.
    int status = RunNativeCommand("python3 '" BRAXO_SCRAMBLED_TOOL "' descramble '" + file + "' '" + scratch + "'");
    if (status != -1) {
        EXPECT_EQ(status, 0) << "the independent reader refused the file";
        return fs_test::ReadNativeFile(scratch);
    }
    int length = 0;
    // The result is a heap block that the caller frees, with its size in length, so the string is
    // built from pointer and length. A null result becomes an empty text, and freeing null does
    // nothing.
    char* plain = BXI_DescrambleData(bytes.data(), static_cast<int>(bytes.size()), &length);
    std::string text = plain ? std::string(plain, static_cast<size_t>(length)) : "";
    std::free(plain);
    return text;
}

// Checks nothing where xmllint cannot be run, so a pass on such a machine says nothing about the
// XML.
void ExpectWellFormed(const std::string& file) {
    int status = RunNativeCommand("xmllint --noout '" + file + "'");
    if (status != -1) {
        EXPECT_EQ(status, 0) << file << " is not well-formed XML";
    }
}

TEST_F(LocalLeaderboards, SavesEverySubmitAndReadsTheFileBackOnTheNextStart) {
    // Each pass removes the file and starts again, so the scrambled pass does not see the two
    // scores of the plain one.
    for (bool developer_mode : {true, false}) {
        SCOPED_TRACE(developer_mode ? "developer mode: plain XML" : "scrambled");
        std::filesystem::remove(DatabaseFile());
        SetDeveloperMode(developer_mode);
        Start();

        // Requests alone write nothing.
        EXPECT_EQ(Request(1, 10, "coins").total, 0);
        EXPECT_FALSE(fs_test::NativeExists(DatabaseFile()));

        // One score has three detail bytes and the next has none, to cover a node with the data
        // attribute and one without it.
        LeaderboardScore score = MakeScore(120);
        score.details[0] = 1;
        score.details[1] = 2;
        score.details[2] = 255;
        score.details_length = 3;
        leaderboards_->SubmitScore(0, score, "coins");
        Submit(80, "coins");
        ASSERT_TRUE(fs_test::NativeExists(DatabaseFile()));
        // Written through a temporary file that is renamed: nothing else is left beside it.
        EXPECT_EQ(UserFolderEntries(), std::vector<std::string>{"leaderboards-db.xml"});

        std::string bytes = fs_test::ReadNativeFile(DatabaseFile());
        // Looks at the bytes of the file itself rather than at the mode, so a file written in the
        // wrong form is noticed.
        const bool scrambled = BXI_IsScrambledData(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(scrambled, !developer_mode);
        // The descrambled copy goes to the cache folder, so it never counts as an extra file
        // beside the database.
        const std::string plain_copy = Root(SCHEME_CACHE) + "/plain.xml";
        const std::string plain = PlainText(DatabaseFile(), scrambled, plain_copy);
        // The player attribute must hold a date and time to the minute, not the name "ignored"
        // that MakeScore puts in. The better score comes first, and a score without details has no
        // data attribute at all.
        const std::regex stored(
            "\t<array id=\"coins\">\n"
            "\t\t<node player=\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}\" points=\"120\" data=\"1 2 255\" />\n"
            "\t\t<node player=\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}\" points=\"80\" />\n"
            "\t</array>\n");
        EXPECT_TRUE(std::regex_search(plain, stored)) << plain;
        // The plain copy exists only if the python reader ran, hence the test for it before the
        // second check.
        if (!scrambled) ExpectWellFormed(DatabaseFile());
        else if (fs_test::NativeExists(plain_copy)) ExpectWellFormed(plain_copy);

        // From here on the scores can come only from the file.
        Start();
        ReceivedScores r = Request(1, 10, "coins");
        EXPECT_EQ(r.total, 2);
        EXPECT_EQ(Points(r), (std::vector<int>{120, 80}));
        ASSERT_EQ(r.scores.size(), 2u);
        EXPECT_EQ(r.scores[0].details_length, 3);
        EXPECT_EQ(r.scores[0].details[2], 255);
        EXPECT_TRUE(std::regex_match(r.scores[1].player_name,
                                     std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}")));
    }
}

TEST_F(LocalLeaderboards, KeepsAHundredScoresPerCategoryDroppingTheWorst) {
    // Each case stores 100 scores with markers 0 to 99 and then one more with marker 200. With all
    // at 500, a new 500 ranks behind its equals and is dropped itself, while a new 10 in "laps"
    // ranks first and pushes out marker 99. In the rising cases marker i has i + 1 points, so the
    // lowest is marker 0 and the highest marker 99.
    const struct {
        const char* what;
        const char* category;
        bool rising;  // the 100 stored scores are 1..100, else all 500
        int new_points;
        int removed;  // marker of the removed score; the new one has marker 200
    } cases[] = {
        {"descending, all equal: the new equal score goes", "coins", false, 500, 200},
        {"descending: the lowest goes", "coins", true, 50, 0},
        {"ascending, all equal: the last of the highest goes", "laps", false, 10, 99},
        {"ascending: the highest goes", "laps", true, 50, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(DatabaseFile());
        Start();
        for (int i = 0; i < 100; ++i) Submit(c.rising ? i + 1 : 500, c.category, i);
        Submit(c.new_points, c.category, 200);

        Start();  // what was saved
        // Asks for more than the limit, so that a surplus score would show up in the result.
        ReceivedScores r = Request(1, 200, c.category);
        EXPECT_EQ(r.total, 100);
        std::vector<int> markers = Markers(r);
        // Only which scores survive matters here, not their order, so the markers are compared as
        // sets.
        std::set<int> kept(markers.begin(), markers.end());
        std::set<int> expected;
        for (int m = 0; m < 100; ++m) expected.insert(m);
        expected.insert(200);
        expected.erase(c.removed);
        EXPECT_EQ(kept, expected);
    }
}

TEST_F(LocalLeaderboards, DeliversTheRequestedRanks) {
    for (int points : {10, 30, 20}) Submit(points, "coins");
    for (int points : {10, 30, 20}) Submit(points, "laps");
    // A request covers count ranks from first on, cut to those that exist. From 0 with count 2 it
    // covers ranks 0 and 1, so only the 30 is delivered; from INT_MIN with INT_MAX it ends at rank
    // -2 and delivers nothing. From 2 with INT_MAX the end lies beyond an int, and the sum must
    // not wrap round to an empty result.
    const struct {
        const char* category;
        int first;
        int count;
        std::vector<int> points;
        int first_rank_of_points;
    } cases[] = {
        {"coins", 1, 10, {30, 20, 10}, 1},
        {"laps", 1, 10, {10, 20, 30}, 1},
        {"coins", 5, 10, {}, 0},
        {"coins", 2, 1, {20}, 2},
        {"coins", 0, 2, {30}, 1},
        {"coins", -5, 100000000, {30, 20, 10}, 1},
        {"coins", 1, 100000000, {30, 20, 10}, 1},
        {"coins", 2, INT_MAX, {20, 10}, 2},
        {"coins", INT_MAX, INT_MAX, {}, 0},
        {"coins", INT_MIN, INT_MAX, {}, 0},
        {"coins", 1, 0, {}, 0},
        {"coins", 1, -3, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.first) + "+" + std::to_string(c.count));
        ReceivedScores r = Request(c.first, c.count, c.category);
        EXPECT_EQ(r.success, 1);
        EXPECT_EQ(r.category, c.category);
        EXPECT_EQ(r.total, 3);
        EXPECT_EQ(r.filter, LEADERBOARD_FILTER_GLOBAL);
        // The event repeats the requested first rank unchanged, even a negative one; the true
        // ranks are in the scores themselves. For first 0 and count 2 the event says 0 while its
        // one score has rank 1.
        EXPECT_EQ(r.first_rank, c.first);
        EXPECT_EQ(r.count, static_cast<int>(c.points.size()));
        EXPECT_EQ(r.has_array, !c.points.empty());
        EXPECT_EQ(Points(r), c.points);
        for (size_t i = 0; i < r.scores.size(); ++i)
            EXPECT_EQ(r.scores[i].rank, c.first_rank_of_points + static_cast<int>(i));
    }

    // Around the user: always from rank 1, GLOBAL.
    EXPECT_TRUE(leaderboards_->RequestScoresAroundUserRank(3, 2, "coins"));
    std::vector<ReceivedScores> around = DispatchScores();
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around[0].first_rank, 1);
    EXPECT_EQ(Points(around[0]), (std::vector<int>{30, 20}));
}

TEST_F(LocalLeaderboards, AnswersEmptyResultsWithoutScores) {
    SetDeveloperMode(true);
    Submit(10, "coins");
    // An unsupported filter and an unknown category are not errors: they succeed with zero scores.
    // The first rank is then 0, not the requested 5, unlike a request whose ranks merely lie past
    // the end.
    const struct {
        const char* category;
        int filter;
    } cases[] = {{"coins", LEADERBOARD_FILTER_FRIENDS}, {"coins", 7}, {"nothing", LEADERBOARD_FILTER_GLOBAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " filter " + std::to_string(c.filter));
        ReceivedScores r = Request(5, 10, c.category, c.filter);
        EXPECT_EQ(r.success, 1);
        EXPECT_EQ(r.error, "<null>");
        EXPECT_EQ(r.category, c.category);
        EXPECT_EQ(r.filter, c.filter);
        EXPECT_EQ(r.first_rank, 0);
        EXPECT_EQ(r.total, 0);
        EXPECT_EQ(r.count, 0);
        EXPECT_FALSE(r.has_array);
    }
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "No scores in category 'nothing', returning 0 scores."), 1);

    // A store without a database answers with an error event.
    LocalScoreDatabase store(nullptr);
    EXPECT_FALSE(store.ready);
    // Even a store that is not ready queues an event, so a program that waits for its answer gets
    // one.
    store.SendScores(1, 10, LEADERBOARD_FILTER_GLOBAL, "coins");
    std::vector<ReceivedScores> results = DispatchScores();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].success, 0);
    EXPECT_EQ(results[0].error, "Not yet initialized.");
    EXPECT_EQ(results[0].category, "coins");
}

TEST_F(LocalLeaderboards, EqualScoresKeepTheirOrderAndEntriesKeepTheirIds) {
    // Three equal scores followed by a better one: the 200 moves to the front, and the equal ones
    // stay in the order of their submits.
    for (int marker : {1, 2, 3}) Submit(100, "coins", marker);
    Submit(200, "coins", 0);
    ReceivedScores first = Request(1, 10, "coins");
    EXPECT_EQ(Markers(first), (std::vector<int>{0, 1, 2, 3}));

    // The 50 ranks last, so the four earlier scores keep their positions and their ids can be
    // compared index by index below.
    Submit(50, "coins", 4);
    ReceivedScores second = Request(1, 10, "coins");
    ASSERT_EQ(first.scores.size(), 4u);
    ASSERT_EQ(second.scores.size(), 5u);
    std::set<std::string> ids;
    for (size_t i = 0; i < second.scores.size(); ++i) {
        ids.insert(second.scores[i].player_id);
        EXPECT_TRUE(std::regex_match(second.scores[i].player_id, std::regex("[0-9a-f]+")));
        if (i < first.scores.size()) {
            EXPECT_STREQ(second.scores[i].player_id, first.scores[i].player_id);
        }
    }
    EXPECT_EQ(ids.size(), 5u) << "ids are unique among the entries";
}

TEST_F(LocalLeaderboards, RenewsThePlayerIdWithEverySubmit) {
    // The id is a number that may be negative, an underscore, and a counter that stands at 1
    // before the first submit.
    const std::regex id("(-?[0-9]+)_([0-9]+)");
    std::smatch m;
    std::string before = leaderboards_->GetPlayerId(0);
    ASSERT_TRUE(std::regex_match(before, m, id)) << before;
    EXPECT_EQ(m[2], "1");
    // Here n is both the points submitted and the counter expected after that submit. The match
    // results point into the string they were made from, so m is read before now goes out of
    // scope.
    for (int n = 2; n <= 4; ++n) {
        Submit(n, "coins");
        std::string now = leaderboards_->GetPlayerId(n);  // any player index
        ASSERT_TRUE(std::regex_match(now, m, id)) << now;
        EXPECT_EQ(m[2], std::to_string(n));
        EXPECT_NE(now, before);
        before = now;
    }
}

TEST_F(LocalLeaderboards, BoundsTheDetailsTheProgramHandsIn) {
    // A record has room for 188 detail bytes. A length of 1000 is cut to 188, since copying more
    // would read past the record, and a negative length counts as none.
    const struct {
        int length;
        int stored;
    } cases[] = {{0, 0}, {3, 3}, {188, 188}, {1000, 188}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::filesystem::remove(DatabaseFile());
        Start();
        LeaderboardScore score = MakeScore(1);
        // Fills the bytes with 1 to 188, so a lost, shifted or zeroed byte shows up.
        for (int i = 0; i < 188; ++i) score.details[i] = static_cast<uint8_t>(i + 1);
        score.details_length = c.length;
        leaderboards_->SubmitScore(0, score, "coins");
        Start();
        ReceivedScores r = Request(1, 1, "coins");
        ASSERT_EQ(r.scores.size(), 1u);
        EXPECT_EQ(r.scores[0].details_length, c.stored);
        for (int i = 0; i < c.stored; ++i) ASSERT_EQ(r.scores[0].details[i], i + 1);
    }
}

TEST_F(LocalLeaderboards, ADamagedFileStartsEmptyAndTheNextSubmitReplacesIt) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"coins\">\n"
        "\t\t<node player=\"2024-01-01 10:00\" points=\"999\" />\n\t</array>\n</root>\n";
    char* scrambled = BXI_ScrambleData(xml.data(), static_cast<int>(xml.size()));
    ASSERT_NE(scrambled, nullptr);
    // The scrambled block is a header followed by as many bytes as the text has, and it is freed
    // once copied.
    std::string bytes(scrambled, xml.size() + BX_SCRAMBLED_HEADER_SIZE);
    std::free(scrambled);
    // Flips one bit behind the header, so the file still looks scrambled but its contents fail the
    // check.
    bytes[BX_SCRAMBLED_HEADER_SIZE + 5] ^= 0x10;  // the checksum no longer matches
    fs_test::WriteNativeFile(DatabaseFile(), bytes);

    Start();
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "XML database file 'user://leaderboards-db.xml' not found!"), 1);
    EXPECT_EQ(Request(1, 10, "coins").total, 0);

    // The store stays usable after the failed load. The next submit writes a new file in which the
    // damaged file's 999 points must not reappear.
    Submit(42, "coins");
    std::string saved = fs_test::ReadNativeFile(DatabaseFile());
    int length = 0;
    char* plain = BXI_DescrambleData(saved.data(), static_cast<int>(saved.size()), &length);
    ASSERT_NE(plain, nullptr) << "a valid scrambled file replaces the damaged one";
    std::free(plain);
    Start();
    EXPECT_EQ(Points(Request(1, 10, "coins")), std::vector<int>{42});
}

TEST_F(LocalLeaderboards, OddCategoriesAreStoredIntactOrRefused) {
    SetDeveloperMode(true);
    Submit(1, "coins");
    const std::string longest(BX_LOCAL_CATEGORY_MAX_LENGTH, 'x');
    // These hold characters that XML must escape, a backslash, a byte above 0x7F, a text that
    // already looks like an entity and must not turn into a bare ampersand, and a name of exactly
    // the maximum length.
    const std::vector<std::string> stored = {"a\"b<c>&d'e", "back\\slash", "with space", "caf\xe9", "&amp;", longest};
    // The points run from 10 to 15, one value for each name, so a score that lands in another
    // category is noticed.
    for (size_t i = 0; i < stored.size(); ++i) Submit(static_cast<int>(i) + 10, stored[i].c_str());
    ExpectWellFormed(DatabaseFile());

    const std::string saved = fs_test::ReadNativeFile(DatabaseFile());
    const std::string too_long(BX_LOCAL_CATEGORY_MAX_LENGTH + 1, 'x');
    // Refused are an empty and a null name, names with control characters, and a name one
    // character over the limit.
    const char* const refused[] = {"", nullptr, "bell\x07", "tab\tand\nline", "\x1b[31m",
                                     too_long.c_str()};
    for (const char* category : refused) {
        // Clears the earlier reports, so that the count of one below belongs to this name alone.
        recorder_.Clear();
        Submit(5, category);
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Local leaderboards: score of 5 points not stored"), 1);
        EXPECT_EQ(fs_test::ReadNativeFile(DatabaseFile()), saved) << "the file stays as it was";
    }

    Start();
    EXPECT_EQ(Points(Request(1, 10, "coins")), std::vector<int>{1});
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i].substr(0, 20));
        ReceivedScores r = Request(1, 10, stored[i].c_str());
        EXPECT_EQ(r.category, stored[i]);
        EXPECT_EQ(Points(r), std::vector<int>{static_cast<int>(i) + 10});
    }
}

}  // namespace
