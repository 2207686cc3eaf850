// The Steam leaderboards service against the steam_api stand-in: leaderboards found per category,
// download ranges and the delivered scores, persona names, upload retries, and every request that
// was accepted ending in exactly one event.
#include "modules/steam/steam_leaderboards.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

#include "modules/steam/steam_leaderboards_names.h"
#include "steam_services_env.h"
#include "steam_standin.h"

namespace {

// The words of a call-log line after its name, without the leaderboard handle (the first
// argument), e.g. "0 1 10" for a download.
std::string ArgumentsAfterHandle(const std::string& line) {
    std::istringstream words(line);
    std::string name, handle, word, rest;
    words >> name >> handle;
    while (words >> word) rest += (rest.empty() ? "" : " ") + word;
    return rest;
}

class SteamLeaderboardsTest : public SteamServicesTest {
protected:
    void TearDown() override {
        if (leaderboards) {
            leaderboards->Shutdown();
            leaderboards.reset();
        }
        SteamServicesTest::TearDown();
    }

    // Starts Steam on the scenario, writes the categories and initialises the service; waits
    // until every category has its clients and Steam's answers about them have arrived.
    void Start(const std::string& scenario, const std::vector<std::string>& categories) {
        features.insert("LEADERBOARDS");
        PutCategories(categories);
        ASSERT_TRUE(StartSteam(scenario));
        leaderboards = std::make_unique<SteamLeaderboardsImplementation>();
        ASSERT_TRUE(leaderboards->Initialize());
        leaderboards->Update();  // the first frame
        const int expected = static_cast<int>(categories.size());
        ASSERT_TRUE(PumpUntil([&] { return leaderboards->CountScoreClients(LEADERBOARD_FILTER_FRIENDS) == expected; }));
        Pump(30);
    }

    std::vector<SteamRecordedEvent> WaitForEvents(size_t count) {
        PumpUntil([&] { return EventCount() >= count; });
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::unique_ptr<SteamLeaderboardsImplementation> leaderboards;
};

TEST_F(SteamLeaderboardsTest, EachCategoryIsFoundOnceWithItsSortAndDisplay) {
    Start("steam_id 76561198000000000\nleaderboard laps missing\nleaderboard gems io_failure\n",
          {"id=\"coins\" sort=\"ASCENDING\" display_type=\"SECONDS\"",
           "id=\"laps\" sort=\"LOWEST_SCORE_FIRST\" display_type=\"MILLISECONDS\"",
           "id=\"gems\" sort=\"HIGHEST\" display_type=\"OTHER\""});
    EXPECT_EQ(Calls("ISteamUserStats::FindOrCreateLeaderboard"),
              (std::vector<std::string>{"ISteamUserStats::FindOrCreateLeaderboard 'coins' 1 2",
                                        "ISteamUserStats::FindOrCreateLeaderboard 'laps' 1 3",
                                        "ISteamUserStats::FindOrCreateLeaderboard 'gems' 2 1"}));
    for (int filter : {0, 1, 2}) EXPECT_EQ(leaderboards->CountScoreClients(filter), 3) << filter;

    // The three clients of a category share the one call: each hears the answer.
    int found = 0, missing = 0, io_failures = 0;
    for (const auto& line : print_lines) {
        if (line.second.rfind("OnCreateLeaderboard: Found leaderboard", 0) == 0 &&
            line.second.find("name = coins), no errors detected") != std::string::npos && line.first == 0)
            ++found;
        if (line.second.rfind("OnCreateLeaderboard: Did not found leaderboard", 0) == 0 && line.first == 2) {
            if (line.second.find(", no errors detected") != std::string::npos) ++missing;
            if (line.second.find(", IO failure detected") != std::string::npos) ++io_failures;
        }
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(missing, 3);
    EXPECT_EQ(io_failures, 3);

    // The low 32 bits of 76561198000000000 (0x01100001_0269FB00... ) as a signed number.
    const uint32_t low = static_cast<uint32_t>(76561198000000000ull & 0xFFFFFFFFu);
    EXPECT_STREQ(leaderboards->GetPlayerId(3), std::to_string(static_cast<int32_t>(low)).c_str());
    EXPECT_EQ(leaderboards->GetLoginState(0), 2);
    EXPECT_EQ(leaderboards->ReservedNumber(), 30);
    EXPECT_EQ(thread_names,
              (std::vector<std::string>{"Steam_Leaderboards_Initialize/0", "Steam_Leaderboards_RequestScore/0",
                                        "Steam_Leaderboards_SubmitScore/0"}));
}

TEST_F(SteamLeaderboardsTest, WithoutCategoriesEveryRequestIsRefused) {
    features.insert("LEADERBOARDS");
    ASSERT_TRUE(StartSteam(""));
    leaderboards = std::make_unique<SteamLeaderboardsImplementation>();
    ASSERT_TRUE(leaderboards->Initialize());
    leaderboards->Update();
    ASSERT_TRUE(PumpUntil([&] { return Popped("Unable to locate leaderboards.xml! Leaderboards will not work."); }));
    EXPECT_FALSE(leaderboards->RequestScores(1, 10, 0, "coins"));
    EXPECT_FALSE(leaderboards->RequestScoresAroundUserRank(0, 10, "coins"));
    EXPECT_TRUE(Popped("RequestScore - client for category coins not found."));
    leaderboards->SubmitScore(0, LeaderboardScore{}, "coins");
    Pump(50);
    EXPECT_TRUE(Calls("ISteamUserStats::UploadLeaderboardScore").empty());
    EXPECT_EQ(EventCount(), 0u);
}

// The host initialises its modules before res:// is a search path and adds it before the
// first frame: a loose categories file is read then, not missed and given up on.
TEST_F(SteamLeaderboardsTest, TheCategoriesFileIsReadAtTheFirstFrame) {
    features.insert("LEADERBOARDS");
    ASSERT_TRUE(StartSteam(""));
    leaderboards = std::make_unique<SteamLeaderboardsImplementation>();
    ASSERT_TRUE(leaderboards->Initialize());
    Pump(100);
    PutCategories({"id=\"coins\""});
    leaderboards->Update();
    ASSERT_TRUE(PumpUntil([&] { return leaderboards->CountScoreClients(LEADERBOARD_FILTER_FRIENDS) == 1; }));
    EXPECT_EQ(Calls("ISteamUserStats::FindOrCreateLeaderboard"),
              (std::vector<std::string>{"ISteamUserStats::FindOrCreateLeaderboard 'coins' 2 1"}));
    EXPECT_FALSE(Popped("Unable to locate leaderboards.xml! Leaderboards will not work."));
}

TEST_F(SteamLeaderboardsTest, RequestsDownloadTheirRanges) {
    Start("", {"id=\"coins\""});
    struct Case {
        int first_rank, count, filter;
        bool around;
        const char* download;  // request, start, end
    } cases[] = {
        {0, 10, 0, false, "0 1 10"},
        {5, 3, 0, false, "0 5 7"},
        {4, 0, 0, false, "0 4 4"},
        {0, 10, 0, true, "1 -5 4"},
        {0, 1, 0, true, "1 0 0"},
        {0, 7, 0, true, "1 -3 3"},
        {1, 10, 1, false, "2 1 10"},
        {1, 10, 2, false, "2 1 10"},
        {2147483000, 1000, 0, false, "0 2147483000 2147483647"},
    };
    for (const Case& c : cases) {
        if (c.around)
            ASSERT_TRUE(leaderboards->RequestScoresAroundUserRank(0, c.count, "coins"));
        else
            ASSERT_TRUE(leaderboards->RequestScores(c.first_rank, c.count, c.filter, "coins"));
        const size_t before = EventCount();
        WaitForEvents(before + 1);
        std::vector<std::string> downloads = Calls("ISteamUserStats::DownloadLeaderboardEntries ");
        ASSERT_FALSE(downloads.empty());
        EXPECT_EQ(ArgumentsAfterHandle(downloads.back()), c.download) << c.first_rank << " " << c.count;
    }
    EXPECT_EQ(EventCount(), sizeof(cases) / sizeof(cases[0]));
}

TEST_F(SteamLeaderboardsTest, DownloadedEntriesBecomeScores) {
    Start(
        "entry coins 1001 500 7 8\nentry coins 1002 -5\nentry coins 1003 40\nfriend 1002\nfriend 1003\n"
        "persona 1001 Alice\npersona 1002 Bob\npersona 1003 Carol\n",
        {"id=\"coins\""});
    ASSERT_TRUE(leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_GLOBAL, "coins"));
    std::vector<SteamRecordedEvent> got = WaitForEvents(1);
    ASSERT_EQ(got.size(), 1u);
    const SteamRecordedEvent& global = got[0];
    EXPECT_EQ(global.success, 1);
    EXPECT_EQ(global.category, "coins");
    EXPECT_EQ(global.filter, 0);
    EXPECT_EQ(global.total, 3);
    ASSERT_EQ(global.count, 3);
    EXPECT_EQ(global.first_rank, 1);
    EXPECT_STREQ(global.scores[0].player_name, "Alice");
    EXPECT_STREQ(global.scores[0].player_id, "1001");
    EXPECT_EQ(global.scores[0].points, 500);
    EXPECT_EQ(global.scores[0].rank, 1);
    EXPECT_EQ(global.scores[0].details_length, 188);
    int32_t details[2];
    std::memcpy(details, global.scores[0].details, sizeof(details));
    EXPECT_EQ(details[0], 7);
    EXPECT_EQ(details[1], 8);
    EXPECT_EQ(global.scores[1].points, 0) << "a negative score is shown as 0";
    EXPECT_STREQ(global.scores[1].player_name, "Bob");

    // FRIENDS: first rank 1 and the total is what was delivered; the private friends filter
    // downloads the same entries but reports itself as global, from the first entry's rank.
    ASSERT_TRUE(leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_FRIENDS, "coins"));
    got = WaitForEvents(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].filter, 1);
    EXPECT_EQ(got[1].first_rank, 1);
    EXPECT_EQ(got[1].count, 2);
    EXPECT_EQ(got[1].total, 2);
    ASSERT_TRUE(leaderboards->RequestScores(1, 10, BX_STEAM_FILTER_FRIENDS_AS_GLOBAL, "coins"));
    got = WaitForEvents(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].filter, 0);
    ASSERT_EQ(got[2].count, 2);
    EXPECT_EQ(got[2].first_rank, got[2].scores[0].rank);
    EXPECT_EQ(got[2].total, 2);
}

TEST_F(SteamLeaderboardsTest, PersonaNamesAreShownAsSingleBytes) {
    const std::string long_name(300, 'x');
    Start(
        "entry coins 1 30\nentry coins 2 20\nentry coins 3 10\nentry coins 4 5\nentry coins 5 1\n"
        "persona_hex 1 4ac3b6c3a9\npersona_null 2\npersona 3 " +
            long_name + "\npersona_hex 4 616263e2\npersona 5 Eve\npersona_pending 5 3\n",
        {"id=\"coins\""});
    ASSERT_TRUE(leaderboards->RequestScores(1, 5, 0, "coins"));
    std::vector<SteamRecordedEvent> got = WaitForEvents(1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].count, 5);
    EXPECT_STREQ(got[0].scores[0].player_name, "J  ") << "two accented letters, two spaces";
    EXPECT_STREQ(got[0].scores[1].player_name, "");
    EXPECT_STREQ(got[0].scores[2].player_name, "") << "a name of 256 bytes or more is not shown";
    EXPECT_STREQ(got[0].scores[3].player_name, "abc ");
    EXPECT_STREQ(got[0].scores[4].player_name, "Eve") << "the name is waited for";
}

TEST_F(SteamLeaderboardsTest, ANameThatNeverArrivesIsWaitedForOnlySoLong) {
    Start("entry coins 1 30\npersona 1 Late\npersona_pending 1 1000000000\n", {"id=\"coins\""});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(leaderboards->RequestScores(1, 1, 0, "coins"));
    PumpUntil([&] { return EventCount() >= 1; }, 3 * BX_STEAM_PERSONA_WAIT_MILLISECONDS);
    const std::vector<SteamRecordedEvent> got = WaitForEvents(1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].count, 1);
    EXPECT_STREQ(got[0].scores[0].player_name, "") << "a name Steam never confirmed is not shown";
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(BX_STEAM_PERSONA_WAIT_MILLISECONDS));
}

TEST(SteamDisplayName, ConvertsWithinTheNameOnly) {
    struct Case {
        std::string name;
        const char* shown;
    } cases[] = {
        {"Plain", "Plain"},
        {"\xc3\xa4\xc3\xb6", "  "},
        {"a\xe2\x82\xac"
         "b\xf0\x9f\x98\x80"
         "c",
         "a b c"},
        {"end\xf0", "end "},
        {"end\xe2\x82", "end "},
        {"\xc3"
         "A",
         " A"},  // a sequence cut short keeps the byte that cut it
        {"\x80\xff", "\x80\xff"},
        {std::string(255, 'n'), nullptr},
        {std::string(256, 'n'), ""},
    };
    for (const Case& c : cases) {
        // Exactly the name and its NUL, so that AddressSanitizer sees a read past the end.
        std::unique_ptr<char[]> name(new char[c.name.size() + 1]);
        std::memcpy(name.get(), c.name.c_str(), c.name.size() + 1);
        char out[64];
        BXI_SteamDisplayName(name.get(), out, sizeof(out));
        if (c.shown)
            EXPECT_STREQ(out, c.shown) << c.name;
        else
            EXPECT_EQ(std::string(out), std::string(63, 'n'));
    }
    char out[8] = "x";
    BXI_SteamDisplayName(nullptr, out, sizeof(out));
    EXPECT_STREQ(out, "");
}

TEST_F(SteamLeaderboardsTest, FailingUploadsAreRetriedWithGrowingWaits) {
    Start("upload_failures coins 3\nupload_failures laps 50\nleaderboard gems missing\n",
          {"id=\"coins\"", "id=\"laps\"", "id=\"gems\""});
    LeaderboardScore score{};
    score.points = 1234;
    const int32_t detail = 99;
    std::memcpy(score.details, &detail, sizeof(detail));
    leaderboards->SubmitScore(0, score, "coins");
    ASSERT_TRUE(PumpUntil([&] { return Calls("ISteamUserStats::UploadLeaderboardScore").size() == 4; }, 10000));
    Pump(50);
    for (const std::string& line : Calls("ISteamUserStats::UploadLeaderboardScore"))
        EXPECT_EQ(ArgumentsAfterHandle(line).rfind("1 1234 ", 0), 0u) << line;
    int waited = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& sleep : long_sleeps)
            if (sleep.first == "Steam_Leaderboards_SubmitScore") waited += sleep.second;
    }
    EXPECT_EQ(waited, 1000 + 2000 + 3000);

    // A score that never gets through is uploaded ten times, then dropped.
    leaderboards->SubmitScore(0, score, "laps");
    ASSERT_TRUE(PumpUntil([&] { return Calls("ISteamUserStats::UploadLeaderboardScore").size() == 14; }, 20000));
    Pump(200);
    EXPECT_EQ(Calls("ISteamUserStats::UploadLeaderboardScore").size(), 14u);
    EXPECT_EQ(EventCount(), 0u) << "uploads post no event";

    // An upload whose leaderboard Steam never found is dropped at once, and said so.
    leaderboards->SubmitScore(0, score, "gems");
    ASSERT_TRUE(PumpUntil([&] { return Printed("OnUploadScore: Score not send, leaderboard 'gems' not found."); }));
    EXPECT_EQ(Calls("ISteamUserStats::UploadLeaderboardScore").size(), 14u);
}

TEST_F(SteamLeaderboardsTest, AnUploadIOFailureIsLoggedOnceItIsGivenUp) {
    Start("upload_failures coins 50\n", {"id=\"coins\""});
    leaderboards->SubmitScore(0, LeaderboardScore{}, "coins");
    // Nine failures are retried; the tenth arrives with its IO-failure flag. The flag is set
    // once the thread waits before the tenth upload (after 1 + ... + 8 seconds of waits), so
    // the ninth answer has been handled.
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            int waited = 0;
            for (const auto& sleep : long_sleeps) waited += sleep.second;
            return waited > 36000;
        },
        20000));
    ASSERT_EQ(Calls("ISteamUserStats::UploadLeaderboardScore").size(), 9u);
    SteamStandIn_Control("io_failure_next 1");
    ASSERT_TRUE(PumpUntil([&] { return Printed("OnUploadScore: Score not send, IO failure detected."); }, 20000));
    EXPECT_EQ(Calls("ISteamUserStats::UploadLeaderboardScore").size(), 10u);
}

TEST_F(SteamLeaderboardsTest, EveryAcceptedRequestEndsInOneEvent) {
    Start("leaderboard laps missing\nentry coins 7 10\n", {"id=\"coins\"", "id=\"laps\""});
    // The leaderboard Steam did not find: an error, not silence.
    ASSERT_TRUE(leaderboards->RequestScores(1, 10, 0, "laps"));
    std::vector<SteamRecordedEvent> got = WaitForEvents(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].success, 0);
    EXPECT_EQ(got[0].category, "laps");
    EXPECT_EQ(got[0].error, "Leaderboard not found.");
    EXPECT_TRUE(Calls("ISteamUserStats::DownloadLeaderboardEntries").empty());

    // A download that failed: an error, and its meaningless record is not read.
    SteamStandIn_Control("io_failure_next 1");
    ASSERT_TRUE(leaderboards->RequestScores(1, 10, LEADERBOARD_FILTER_FRIENDS, "coins"));
    got = WaitForEvents(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].success, 0);
    EXPECT_EQ(got[1].filter, 1);
    EXPECT_EQ(got[1].error, "IO failure detected.");
    EXPECT_TRUE(Calls("ISteamUserStats::GetDownloadedLeaderboardEntry").empty());
    Pump(50);
    EXPECT_EQ(EventCount(), 2u);
}

TEST_F(SteamLeaderboardsTest, ShutdownWithWorkInFlightEndsEveryThreadAndFreesEverything) {
    // Names that never arrive keep the results threads waiting; uploads keep failing.
    Start(
        "entry coins 1 10\nentry coins 2 20\npersona_pending 1 1000000\npersona_pending 2 1000000\n"
        "upload_failures coins 100\n",
        {"id=\"coins\""});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(leaderboards->RequestScores(1, 2, 0, "coins"));
    leaderboards->SubmitScore(0, LeaderboardScore{}, "coins");
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        int results = 0;
        for (const std::string& name : thread_names) results += name == "STEAM_ProcessResultsDownloadResults/0";
        return results == 3;
    }));
    ASSERT_TRUE(PumpUntil([&] { return !Calls("ISteamUserStats::UploadLeaderboardScore").empty(); }));
    // One more request still queued, one more submit still queued.
    ASSERT_TRUE(leaderboards->RequestScores(1, 2, 0, "coins"));
    leaderboards->SubmitScore(0, LeaderboardScore{}, "coins");

    const auto started = std::chrono::steady_clock::now();
    leaderboards->Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_TRUE(ThreadsEndSoon()) << "Shutdown returns once the module's threads have ended";
    leaderboards.reset();
    // Whatever Steam still had to answer was cancelled: nothing arrives for the freed requests.
    Pump(100);
    EXPECT_EQ(EventCount(), 0u);
}

TEST_F(SteamLeaderboardsTest, TheHostsShutdownSignalStopsTheThreads) {
    Start("entry coins 1 10\npersona_pending 1 1000000\n", {"id=\"coins\""});
    ASSERT_TRUE(leaderboards->RequestScores(1, 1, 0, "coins"));
    ASSERT_TRUE(PumpUntil([&] { return threads_running.load() == 3; }));  // two workers and the results thread
    shutdown_signalled = true;
    // Every thread ends on the signal (a results thread that ignored it would give up on the
    // names at its time limit and post its answer); what a thread posted before it ended is
    // dispatched once more after.
    EXPECT_TRUE(PumpUntil([&] { return threads_running.load() == 0; }));
    Pump(1);
    EXPECT_EQ(EventCount(), 0u) << "an answer nobody waits for any more is dropped";
}

}  // namespace
