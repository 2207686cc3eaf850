// The Steam module as the host loads it: start-up and its failures, the string commands, the
// overlay pause, and the cloud, achievement and workshop services through the host's sub-tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/api/interface_tables.h"
#include "core/input/events.h"
#include "steam_test_env.h"

namespace {

// 76561197960287930: its low 32 bits are 22202.
const char* const kSteamId = "76561197960287930";

// Finds the module by name, so its place among the extensions does not matter. The result is null
// when none has that name, which the tests assert before using it.
ExtensionModule* SteamModule() {
    for (int i = 0; i < BXI_GetExtensionModuleCount(); ++i)
        if (std::strcmp(BXI_GetExtensionModule(i)->GetName(), "Steam") == 0) return BXI_GetExtensionModule(i);
    return nullptr;
}

// Turns a null answer into "<null>", so a table row can expect it and it stays distinct from an
// empty text. The copy keeps the answer whatever later commands do.
std::string Answer(const char* command, const char* argument) {
    const char* answer = BXI_CallExtensionFunction(command, argument);
    return answer ? answer : "<null>";
}

// Global because the event handler is a plain function without a context pointer; a test has to
// clear it before each round it counts.
std::vector<int> g_ugc_outcomes;  // the failed field of each workshop event, in order

int BX_CALL RecordUGC(BX_Event event) {
    if (event.type == BX_EVENT_UGC) g_ugc_outcomes.push_back(event.payload.ugc.failed);
    return 0;
}

// Answers the app id for one key and null for any other, a null key included.
const char* BX_CALL SteamAppId(const char* key) {
    return key && std::strcmp(key, "steam_app_id") == 0 ? "480" : nullptr;
}

}  // namespace

TEST_F(SteamModuleTest, StartUpLogsInPostsTheLoginAndHooksWarnings) {
    StartHost({std::string("steam_id ") + kSteamId, "warning stand-in answering"});

    std::vector<LoginEvent> logins = TakeLogins();
    ASSERT_EQ(1u, logins.size());
    EXPECT_EQ(1, logins[0].success);
    EXPECT_EQ("22202", logins[0].player_id);
    EXPECT_FALSE(logins[0].has_error);
    // The hook's text has to lie between the two start-up messages, which shows that the warning
    // hook is set while the module is still initialising.
    EXPECT_TRUE(InOrder({"Initializing Steam..", "STEAM: stand-in answering", "Steam OK."}));
    EXPECT_EQ(1, CountPrints(BX_LOG_INFO, "STEAM: stand-in answering"));
    EXPECT_EQ(0, CountPrints(BX_LOG_WARNING, "Steam still not running."));
    EXPECT_EQ(1u, CallsWith("ISteamUtils::SetOverlayNotificationPosition 1").size());
    // Exactly one registration per statistics callback; a second would show here as a count of 2.
    for (const char* id : {"1101", "1102", "1103"})
        EXPECT_EQ(1u, CallsWith(std::string("SteamAPI_RegisterCallback ") + id).size()) << id;
    // Once before and once after the module counts as started.
    EXPECT_EQ(2u, CallsWith("ISteamUserStats::RequestCurrentStats").size());

    ExtensionModule* module = SteamModule();
    ASSERT_NE(nullptr, module);
    // These types are the services the module offers; for the others it must answer null. Type 3
    // is the one cast to AchievementImplementation further down.
    for (int type : {1, 2, 3, 6}) EXPECT_NE(nullptr, module->GetImplementation(type)) << type;
    for (int type : {0, 4, 5, 7, 8}) EXPECT_EQ(nullptr, module->GetImplementation(type)) << type;
    EXPECT_TRUE(BXI_GetInterface()->cloud->BX_Cloud_IsAvailable());
}

TEST_F(SteamModuleTest, PlayerIdIsTheSignedLowWordOfTheSteamId) {
    // Low word 0xFFFFFFFE.
    StartHost({"steam_id 76561202255233022"});
    std::vector<LoginEvent> logins = TakeLogins();
    ASSERT_EQ(1u, logins.size());
    // The low word is 4294967294; read as a signed 32-bit number it is 4294967294 - 4294967296 =
    // -2.
    EXPECT_EQ("-2", logins[0].player_id);
}

TEST_F(SteamModuleTest, SteamNotRunningWarnsAndStillTriesInit) {
    StartHost({"running 0"});
    // A Steam that is not running costs a warning and no more: initialisation goes on and
    // succeeds, with a single Init call.
    EXPECT_TRUE(InOrder({"Initializing Steam..", "Steam still not running.", "Steam OK."}));
    EXPECT_EQ(1, CountPrints(BX_LOG_WARNING, "Steam still not running."));
    EXPECT_EQ(1u, CallsWith("SteamAPI_Init -> 1").size());
    // Commands answer only while Steam runs.
    EXPECT_EQ("<null>", Answer("GameCenter", "IsAvailable"));
    EXPECT_EQ("<null>", Answer("GetLanguage", nullptr));
}

TEST_F(SteamModuleTest, InitFailureReportsAndOffersNoService) {
    StartHost({"init 0"});
    EXPECT_EQ(1, CountPrints(BX_LOG_ERROR, "Steam Init failed."));
    EXPECT_EQ(1u, LinesWith("[POPUP] Failed to initialize extension 'Steam'").size());
    // A failed start still posts a login event, carrying the error text and no player id, so a
    // program waiting for the login gets an answer.
    std::vector<LoginEvent> logins = TakeLogins();
    ASSERT_EQ(1u, logins.size());
    EXPECT_EQ(0, logins[0].success);
    EXPECT_FALSE(logins[0].has_player_id);
    EXPECT_EQ("Steam Init failed.", logins[0].error);
    ExtensionModule* module = SteamModule();
    ASSERT_NE(nullptr, module);
    for (int type = 0; type <= 8; ++type) EXPECT_EQ(nullptr, module->GetImplementation(type)) << type;
    // The failure ends the start-up before the warning hook is set or callback 110 is registered.
    EXPECT_TRUE(CallsWith("SetWarningMessageHook").empty());
    EXPECT_TRUE(CallsWith("SteamAPI_RegisterCallback 110").empty());
    // Not initialised: the frame runs no callbacks.
    ClearCallLog();
    RunFrame();
    EXPECT_TRUE(CallsWith("SteamAPI_RunCallbacks").empty());
}

TEST_F(SteamModuleTest, WithoutTheInterfacesTheModuleStartsButDoesNothing) {
    // One missing interface leaves the whole context empty.
    StartHost({"withhold SteamUtils009"});
    EXPECT_EQ(1, CountPrints(BX_LOG_INFO, "SteamAchievements failed to initialize. SteamUtils not available."));
    std::vector<LoginEvent> logins = TakeLogins();
    ASSERT_EQ(1u, logins.size());
    EXPECT_EQ(1, logins[0].success);
    EXPECT_EQ("0", logins[0].player_id);
    EXPECT_TRUE(CallsWith("RequestCurrentStats").empty());
    EXPECT_EQ(0, CountPrints(BX_LOG_INFO, "STEAM: "));

    // The cloud could not initialise: writes do nothing, reads find nothing.
    BX_CloudInterface* cloud = BXI_GetInterface()->cloud;
    // The cloud table is still there and can be called; the calls must end in the module, and the
    // log check below proves that none reached the remote storage.
    cloud->BX_Cloud_WriteFile("save", "abc", 3);
    EXPECT_EQ(nullptr, cloud->BX_Cloud_ReadFile("save"));
    cloud->BX_Cloud_DeleteFile("save");
    EXPECT_TRUE(CallsWith("ISteamRemoteStorage::").empty());
    EXPECT_EQ("<null>", Answer("GetLanguage", nullptr));
    EXPECT_EQ("<null>", Answer("GetServerTime", nullptr));
    EXPECT_EQ("<null>", Answer("GetPlayerOnlineID", nullptr));
}

TEST_F(SteamModuleTest, CommandsAnswerAndCallSteam) {
    // The GameCenter commands put "stat_" before the name they are given, so the scenario defines
    // stat_kills for a command that asks for "kills".
    StartHost({std::string("steam_id ") + kSteamId, "stat stat_kills 42", "stat stat_zero 0"});
    const std::string digits(511, '7');
    struct Case {
        std::vector<std::string> control;
        const char* command;
        const char* argument;
        // Numbers wrap or clamp by command: server time 4000000000 becomes 4000000000 - 4294967296
        // = -294967296, while a statistic of 99999999999 stops at 2147483647 and an app id at
        // 4294967295. Parsing ends at the first non-digit, so "12abc" sets 12. A statistic of 0
        // answers null, just like an unknown one.
        std::string answer;
        // May be just a part of the logged line, as in "GetServerRealTime"; it has to match
        // exactly one line.
        std::string call;   // a call-log line that must appear ("" for none)
        std::string url;    // the URL opened ("" for none)
        std::string absent; // a call that must not appear
    } cases[] = {
        {{}, "GetPlayerOnlineID", nullptr, "22202", "ISteamUser::GetSteamID", "", ""},
        {{"steam_id 76561197960265728"}, "GetPlayerOnlineID", nullptr, "<null>", "", "", ""},
        {{"server_time 4000000000"}, "GetServerTime", nullptr, "-294967296", "GetServerRealTime", "", ""},
        {{}, "Steam", "RunCallbacks", "<null>", "SteamAPI_RunCallbacks", "", ""},
        {{}, "Steam", "Other", "<null>", "", "", "SteamAPI_RunCallbacks"},
        {{}, "GameCenter", "IsAvailable", "OK", "", "", ""},
        {{}, "GameCenter", "ShowAchievements", "<null>", "", "", ""},
        {{}, "GameCenter", "UnlockAchievement", "OK", "", "", "SetAchievement"},
        {{}, "GameCenter", "UnlockAchievement,ACH_WIN", "OK", "ISteamUserStats::SetAchievement 'ACH_WIN'", "", ""},
        {{}, "GameCenter", "GetStatisticsInt,kills", "42", "ISteamUserStats::GetStat 'stat_kills'", "", ""},
        {{}, "GameCenter", "GetStatisticsInt,zero", "<null>", "GetStat 'stat_zero'", "", ""},
        {{}, "GameCenter", "GetStatisticsInt,unknown", "<null>", "GetStat 'stat_unknown'", "", ""},
        {{}, "GameCenter", "SetStatisticsInt,deaths,17", "<null>", "SetStat 'stat_deaths' 17", "", ""},
        {{}, "GameCenter", "SetStatisticsInt,deaths", "<null>", "SetStat 'stat_deaths' 0", "", ""},
        {{}, "GameCenter", "SetStatisticsInt,deaths,99999999999", "<null>", "SetStat 'stat_deaths' 2147483647", "", ""},
        {{}, "GameCenter", "SetStatisticsInt,deaths,-99999999999", "<null>", "SetStat 'stat_deaths' -2147483648", "",
         ""},
        {{}, "GameCenter", "SetStatisticsInt,deaths,12abc", "<null>", "SetStat 'stat_deaths' 12", "", ""},
        {{}, "GameCenter", "Unknown", "<null>", "", "", ""},
        {{}, "GameCenter", nullptr, "<null>", "", "", ""},
        {{}, "OpenStoreWithAppId", "480;more", "<null>", "ISteamFriends::ActivateGameOverlayToStore 480 0", "", ""},
        {{}, "OpenStoreWithAppId", "99999999999", "<null>", "ActivateGameOverlayToStore 4294967295 0", "", ""},
        {{}, "OpenStoreWithAppId", "", "<null>", "", "steam://purchase/", "ActivateGameOverlayToStore"},
        {{"overlay_enabled 0"}, "OpenStoreWithAppId", "480", "<null>", "", "steam://purchase/480",
         "ActivateGameOverlayToStore"},
        {{"overlay_enabled 0"}, "OpenStoreWithAppId", "480 & calc", "<null>", "", "steam://purchase/480", ""},
        {{"overlay_enabled 0"}, "OpenStoreWithAppId", digits.c_str(), "<null>", "",
         "steam://purchase/" + digits.substr(0, 255 - 17), ""},
        {{}, "NoSuchCommand", "x", "<null>", "", "", ""},
        {{}, nullptr, "x", "<null>", "", "", ""},
    };
    // All rows share one session and settings persist, so their order matters: the first row needs
    // the steam id given at start-up, and the second replaces it with one whose low word is 0,
    // which answers null.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command ? c.command : "<null>") + " " + (c.argument ? c.argument : "<null>"));
        // Undoes an "overlay_enabled 0" left by an earlier row before this row's own settings are
        // applied; otherwise the store rows would open a URL in place of the overlay.
        SteamStandIn_Control("overlay_enabled 1");
        for (const std::string& line : c.control) ASSERT_TRUE(SteamStandIn_Control(line.c_str()));
        ClearCallLog();
        OpenedUrls().clear();
        EXPECT_EQ(c.answer, Answer(c.command, c.argument));
        if (!c.call.empty()) {
            EXPECT_EQ(1u, CallsWith(c.call).size());
        }
        if (!c.absent.empty()) {
            EXPECT_TRUE(CallsWith(c.absent).empty());
        }
        // A row without a URL also proves that none was opened, so the overlay and the URL cannot
        // both be used for one command.
        if (c.url.empty()) {
            EXPECT_TRUE(OpenedUrls().empty());
        } else {
            ASSERT_EQ(1u, OpenedUrls().size());
            EXPECT_EQ(c.url, OpenedUrls()[0]);
        }
    }
}

TEST_F(SteamModuleTest, LanguagesMapThroughTheTable) {
    StartHost();
    // The last two rows are misses: a name the table lacks, and "English", which shows that the
    // match is case-sensitive.
    const char* const rows[][2] = {
        {"brazilian", "pt-BR"}, {"bulgarian", "bg"}, {"czech", "cs"},      {"danish", "da"},    {"dutch", "nl"},
        {"english", "en"},      {"finnish", "fi"},   {"french", "fr"},     {"german", "de"},    {"greek", "gr"},
        {"hungarian", "hu"},    {"italian", "it"},   {"japanese", "ja"},   {"koreana", "ko"},   {"norwegian", "no"},
        {"polish", "pl"},       {"portuguese", "pt"}, {"romanian", "ro"},  {"russian", "ru"},   {"schinese", "zh-CN"},
        {"spanish", "es"},      {"swedish", "se"},   {"tchinese", "zh-TW"}, {"thai", "th"},     {"turkish", "tr"},
        {"arabic", "ar"},       {"ukrainian", "uk"}, {"klingon", "<null>"}, {"English", "<null>"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(SteamStandIn_Control((std::string("language ") + row[0]).c_str()));
        EXPECT_EQ(row[1], Answer("GetLanguage", nullptr)) << row[0];
        // The prints pile up over the loop, so a count of 1 relies on each name standing in the
        // table once.
        EXPECT_EQ(1, CountPrints(BX_LOG_INFO, std::string("GetCurrentGameLanguage() returned:") + row[0])) << row[0];
    }
    // Here the function returns a null pointer, not an unknown text; the module must notice that
    // before using it and logs a message of its own.
    ASSERT_TRUE(SteamStandIn_Control("language_null"));
    EXPECT_EQ("<null>", Answer("GetLanguage", nullptr));
    EXPECT_EQ(1, CountPrints(BX_LOG_INFO, "Steam extension GetCurrentGameLanguage() returned null"));
}

TEST_F(SteamModuleTest, OverlayPausesTheProgramWhileOpen) {
    // The overlay opens during the second frame's callbacks and closes during the fourth's; the
    // host asks for the pause before it runs the module's callbacks.
    StartHost({"overlay_at 2 1", "overlay_at 4 0"});
    ExtensionModule* module = SteamModule();
    ASSERT_NE(nullptr, module);
    std::vector<float> steps;
    std::vector<bool> pausing;
    // The step lags one frame behind the overlay. Frame 2 still steps 0.25 and then sees it open;
    // frame 4 steps 0 and then sees it close; frame 5 steps 0.25 again. overlay_at counts
    // RunCallbacks from the first, so no frame may run before this loop.
    for (int frame = 0; frame < 5; ++frame) {
        steps.push_back(RunFrame(0.25f));
        pausing.push_back(module->IsPausingProgram());
    }
    EXPECT_EQ((std::vector<float>{0.25f, 0.25f, 0.0f, 0.0f, 0.25f}), steps);
    EXPECT_EQ((std::vector<bool>{false, true, true, false, false}), pausing);
}

TEST_F(SteamModuleTest, CloudFilesRoundTripThroughTheStandIn) {
    StartHost();
    BX_CloudInterface* cloud = BXI_GetInterface()->cloud;
    EXPECT_EQ(1u, CallsWith("ISteamRemoteStorage::SetCloudEnabledForApp 1").size());
    // The length is given because the text holds a zero byte: 4 + 1 + 4 = 9. Without it the string
    // would end after "slot", and a cut at the zero would go unnoticed.
    const std::string bytes("slot\0data", 9);
    cloud->BX_Cloud_WriteFile("save1", bytes.data(), static_cast<int>(bytes.size()));
    cloud->BX_Cloud_WriteFile("empty", "", 0);

    BX_DataBuffer* read = cloud->BX_Cloud_ReadFile("save1");
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(bytes, std::string(static_cast<const char*>(read->data), read->size));
    // The caller owns the buffer a read returns and hands it back through the host's own function.
    BXI_GetInterface()->BX_FreeDataBuffer(read);
    // An empty file gives a buffer of size 0, whereas a missing one gives null; callers can tell
    // the two apart.
    BX_DataBuffer* empty = cloud->BX_Cloud_ReadFile("empty");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->size);
    BXI_GetInterface()->BX_FreeDataBuffer(empty);
    EXPECT_EQ(nullptr, cloud->BX_Cloud_ReadFile("missing"));

    // A read that brings fewer bytes than announced counts as missing (and frees its buffer).
    ASSERT_TRUE(SteamStandIn_Control("cloud_short_read 1"));
    EXPECT_EQ(nullptr, cloud->BX_Cloud_ReadFile("save1"));
    ASSERT_TRUE(SteamStandIn_Control("cloud_short_read 0"));

    cloud->BX_Cloud_DeleteFile("save1");
    EXPECT_EQ(nullptr, cloud->BX_Cloud_ReadFile("save1"));
    EXPECT_EQ(1u, CallsWith("ISteamRemoteStorage::FileDelete 'save1'").size());
}

TEST_F(SteamModuleTest, AchievementsAndStatisticsGoToUserStats) {
    StartHost({"stat hp 5"});
    BX_AchievementsInterface* achievements = BXI_GetInterface()->achievements;
    ClearCallLog();
    achievements->BX_Achievements_SetStatInt("hp", 7);
    EXPECT_EQ(1u, CallsWith("ISteamUserStats::SetStat 'hp' 7").size());  // no "stat_" prefix here
    // The 7 just set replaces the scenario's 5, and an unknown name reads as 0.
    EXPECT_EQ(7, achievements->BX_Achievements_GetStatInt("hp"));
    EXPECT_EQ(0, achievements->BX_Achievements_GetStatInt("unknown"));
    achievements->BX_Achievements_UnlockAchievement(0, "ACH_A");
    // A null id must not reach Steam: after two unlock calls the log holds one SetAchievement.
    achievements->BX_Achievements_UnlockAchievement(0, nullptr);
    EXPECT_EQ(1u, CallsWith("ISteamUserStats::SetAchievement").size());
    EXPECT_FALSE(achievements->BX_Achievements_CanShowAchievements());

    // After the module's shutdown Steam is not initialised: statistics answer 0 without a call.
    ExtensionModule* module = SteamModule();
    ASSERT_NE(nullptr, module);
    // Taken before the shutdown and called after it, so the implementation object has to outlive
    // the module's shutdown.
    auto* implementation = static_cast<AchievementImplementation*>(module->GetImplementation(3));
    ASSERT_NE(nullptr, implementation);
    BXI_ShutdownExtensionModules();
    ClearCallLog();
    EXPECT_EQ(0, implementation->GetStatInt("hp"));
    implementation->UnlockAchievement(0, "ACH_B");
    EXPECT_TRUE(CallsWith("GetStat").empty());
    EXPECT_TRUE(CallsWith("SetAchievement").empty());
}

TEST_F(SteamModuleTest, StatisticsCallbacksAreLoggedForThisGameOnly) {
    // Both start-up requests are answered with result 2.
    StartHost({"request_stats_result 2"});
    RunFrame();
    // One frame delivers the answers to both requests, and the warning carries the result number.
    EXPECT_EQ(2, CountPrints(BX_LOG_WARNING, "RequestStats - failed, 2"));

    // Result 1 is silent, 8 has its own message about validation, and another failure is logged
    // with its number. The last row repeats the failing result 2 under a foreign game id, which
    // must silence it.
    struct Case {
        std::vector<std::string> control;
        const char* expected;  // null: nothing at all is logged
        const char* unexpected;
    } cases[] = {
        {{"store_stats_result 1"}, nullptr, nullptr},
        {{"store_stats_result 8"}, "StoreStats - some failed to validate", "StatsStored - failed"},
        {{"store_stats_result 2"}, "StatsStored - failed, 2", "some failed to validate"},
        {{"store_stats_result 2", "stats_game_id 12345"}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.back());
        // Restores this game's id, since the setting outlives the row that changed it.
        SteamStandIn_Control("stats_game_id 480");
        for (const std::string& line : c.control) ASSERT_TRUE(SteamStandIn_Control(line.c_str()));
        recorder_.Clear();
        // The call log is not cleared here, so the stores made so far are counted first; the clock
        // then has to bring exactly one more.
        size_t stores = CallsWith("ISteamUserStats::StoreStats").size();
        ASSERT_EQ(stores + 1, AdvanceClockUntilStored());
        // Storing only queues the answer; this frame's callbacks deliver it to the module, which
        // then logs.
        RunFrame();
        if (c.expected) {
            EXPECT_EQ(1, CountPrints(BX_LOG_WARNING, c.expected));
        }
        if (c.unexpected) {
            EXPECT_EQ(0, CountPrints(BX_LOG_WARNING, c.unexpected));
        }
        if (!c.expected) {
            EXPECT_EQ(0, CountPrints(BX_LOG_WARNING, "StoreStats"));
            EXPECT_EQ(0, CountPrints(BX_LOG_WARNING, "StatsStored"));
        }
    }

    // An achievement set since the last store is reported stored after the next one.
    SteamStandIn_Control("stats_game_id 480");
    SteamStandIn_Control("store_stats_result 1");
    ASSERT_EQ("OK", Answer("GameCenter", "UnlockAchievement,ACH_WIN"));
    size_t stores = CallsWith("ISteamUserStats::StoreStats").size();
    ASSERT_EQ(stores + 1, AdvanceClockUntilStored());
    RunFrame();
    EXPECT_EQ(1, CountPrints(BX_LOG_INFO, "Stored Achievement for Steam"));
}

TEST_F(SteamModuleTest, WorkshopSubmitsInARowCompleteTheLastOnItsOwnItem) {
    // A new item and an update of item 777, submitted in both orders before Steam answered: the
    // first one's answers are dropped, whichever kind is due.
    BXI_GetInterface()->BX_GetProductValue = SteamAppId;
    StartHost({"create_item 1 5005", "submit_item 1"}, "STEAM");
    BX_UGCInterface* ugc = BXI_GetInterface()->ugc;
    ASSERT_TRUE(ugc->BX_UGC_IsAvailable());
    State().host_program.event = RecordUGC;
    for (bool new_first : {true, false}) {
        SCOPED_TRACE(new_first ? "new item, then 777" : "777, then new item");
        // Delivers events left from the previous round before the list is cleared, so they cannot
        // count as outcomes of this one.
        BXI_DispatchPendingEvents();
        g_ugc_outcomes.clear();
        ClearCallLog();
        // Zeroed fields matter: a null published_id makes the submit create a new item, while
        // "777" makes it an update of an existing one.
        UGCItem fresh_item{}, old_item{};
        fresh_item.title = const_cast<char*>("Fresh");
        old_item.published_id = const_cast<char*>("777");
        old_item.title = const_cast<char*>("Old");
        for (UGCItem* item : {&fresh_item, &old_item}) {
            item->description = const_cast<char*>("A track");
            item->content_folder = const_cast<char*>("user://track");
        }
        // No frame runs between the two submits, so no answer to the first can arrive before the
        // second takes over.
        UGCItem* first = ugc->BX_UGC_SubmitItem(new_first ? &fresh_item : &old_item);
        UGCItem* second = ugc->BX_UGC_SubmitItem(new_first ? &old_item : &fresh_item);
        ASSERT_TRUE(first && second);
        UGCItem* fresh = new_first ? first : second;
        UGCItem* old = new_first ? second : first;
        // Each turn runs a frame, which delivers Steam's answers, and then dispatches the events
        // those answers queued; it stops at the first workshop outcome.
        ASSERT_TRUE(WaitUntil([this] {
            RunFrame();
            BXI_DispatchPendingEvents();
            return !g_ugc_outcomes.empty();
        }));
        for (int frame = 0; frame < 3; ++frame) RunFrame();  // a late answer to the first would come now
        BXI_DispatchPendingEvents();

        // One entry, and a success: the replaced first submit reports neither success nor failure.
        EXPECT_EQ(std::vector<int>{0}, g_ugc_outcomes);
        EXPECT_EQ(100, second->progress);
        EXPECT_STREQ("777", old->published_id);
        // When the new item goes first, its creation answer is dropped and it never gets an id.
        // When it goes second, it receives the 5005 set by create_item.
        EXPECT_STREQ(new_first ? nullptr : "5005", fresh->published_id);
        // The first item stays where it was overtaken: at 1 when it still waited for its creation,
        // at 3 when it was item 777, whose update had already begun.
        EXPECT_EQ(new_first ? 1 : 3, first->progress);
        const std::string start = "ISteamUGC::StartItemUpdate 480 ";
        std::vector<std::string> updated;  // the ids whose update began
        // Cutting off the prefix leaves the published id, because the searched text starts with
        // the interface name and so stands at the beginning of the logged line.
        for (const std::string& line : CallsWith(start)) updated.push_back(line.substr(start.size()));
        // An update of 777 needs no answer from Steam to begin, so it shows up in both orders; the
        // new item's update begins after its creation answer, and that is used only when it was
        // submitted last.
        const std::vector<std::string> expected_updates =
            new_first ? std::vector<std::string>{"777"} : std::vector<std::string>{"777", "5005"};
        EXPECT_EQ(expected_updates, updated);
        const std::vector<std::string> titles = CallsWith("ISteamUGC::SetItemTitle ");
        ASSERT_EQ(updated.size(), titles.size());
        // With one title per update, the last title must belong to the item submitted last; the
        // first item's text on the second's update would show here.
        EXPECT_NE(std::string::npos, titles.back().find(new_first ? "'Old'" : "'Fresh'")) << titles.back();
    }
}
