// The steam_api stand-in itself: sessions, the all-or-nothing context, the dispatch rules the
// module relies on, the call log and the cloud store whose names never become paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fs_test_env.h"
#include "steam_test_env.h"

namespace {

// Counts its deliveries; may delete itself or register again from its handler.
class Listener {
public:
    // Binding names the object and its handlers; the tests start a registration themselves through
    // find_.Set or overlay_.Register.
    Listener() : find_(this, &Listener::OnFind), overlay_(this, &Listener::OnOverlay) {}

    // The outcome is stored first, then whatever the test armed is done: a new registration before
    // a deletion, because nothing may follow the deletion.
    void OnFind(LeaderboardFindResult_t* record, bool io_failure) {
        ++finds;
        last_found = record->found;
        last_io_failure = io_failure;
        if (next_call) {
            // The field is zeroed before Set, so the delivery of that second call finds nothing
            // armed and does not register it again.
            SteamAPICall_t call = next_call;
            next_call = 0;
            find_.Set(call);
        }
        if (delete_self) {
            // The pointer is copied to the stack because the member is gone once the object is
            // deleted, while the count must still go up.
            int* counter = deleted_counter;
            delete this;  // nothing of the object is touched afterwards
            ++*counter;
        }
    }
    void OnOverlay(GameOverlayActivated_t* record) { overlays.push_back(record->active); }

    SteamCallResult<Listener, LeaderboardFindResult_t> find_;
    SteamCallback<Listener, GameOverlayActivated_t> overlay_;
    int finds = 0;
    // Starts at -1 so that "no delivery yet" stays distinct from 0 (not found) and 1 (found).
    int last_found = -1;
    bool last_io_failure = false;
    SteamAPICall_t next_call = 0;
    // Needs an object made with new and a non-null deleted_counter, since OnFind deletes the
    // object and then increments through that pointer without a check.
    bool delete_self = false;
    int* deleted_counter = nullptr;
    std::vector<int> overlays;
};

// Starts the search and returns its call handle; the answer arrives in a later
// SteamAPI_RunCallbacks. SteamUserStats() is dereferenced unchecked, so a session with a full
// context must be up.
SteamAPICall_t Find(const char* board) { return SteamUserStats()->FindOrCreateLeaderboard(board, 2, 1); }

}  // namespace

class StandInTest : public SteamModuleTest {
protected:
    // Writes the scenario but starts no session. Init reads the file, so this comes before
    // SteamAPI_Init; with no lines the file is empty and the defaults hold.
    void Begin(const std::vector<std::string>& scenario = {}) {
        std::string text;
        for (const std::string& line : scenario) text += line + "\n";
        fs_test::WriteNativeFile(standin_root_ + "/scenario.txt", text);
    }
};

TEST_F(StandInTest, SessionsFollowTheScenario) {
    struct Case {
        std::vector<std::string> scenario;
        bool running, init;
    } cases[] = {
        {{}, true, true},
        {{"init 0"}, true, false},
        {{"running 0"}, false, true},
        {{"# a comment", "", "running 0", "init 0"}, false, false},
    };
    // The two answers are independent: "init 0" leaves Steam running, and "running 0" still lets
    // Init succeed. The shutdown closing each round makes the next Init read its own scenario.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.scenario));
        Begin(c.scenario);
        EXPECT_EQ(c.running, SteamAPI_IsSteamRunning());
        EXPECT_EQ(c.init, SteamAPI_Init());
        EXPECT_EQ(c.init, SteamUser() != nullptr);
        SteamAPI_Shutdown();
        EXPECT_EQ(nullptr, SteamUser());
    }
    // Without its folder no Steam client runs.
    std::string root = standin_root_;
#if defined(_WIN32)
    // On Windows an empty value removes the variable, which matches unsetenv on the other
    // platforms.
    _putenv_s("BRAXO_STEAM_STANDIN_ROOT", "");
#else
    unsetenv("BRAXO_STEAM_STANDIN_ROOT");
#endif
    EXPECT_FALSE(SteamAPI_IsSteamRunning());
    EXPECT_FALSE(SteamAPI_Init());
    SteamAPI_Shutdown();
    EXPECT_FALSE(SteamStandIn_Control("no_such_setting 1"));
    SteamAPI_Shutdown();
}

TEST_F(StandInTest, ContextHasAllInterfacesOrNone) {
    Begin();
    ASSERT_TRUE(SteamAPI_Init());
    SteamContext* context = SteamGetContext();
    // Reads the context as a flat array of pointers, which works as long as the struct holds
    // nothing but interface pointers.
    void* const* slots = reinterpret_cast<void* const*>(context);
    const size_t count = sizeof(SteamContext) / sizeof(void*);
    // Pins the number of slots, so a pointer added to or dropped from the struct stops the test
    // before the loops run over it.
    ASSERT_EQ(22u, count);
    for (size_t i = 0; i < count; ++i) EXPECT_NE(nullptr, slots[i]) << i;
    SteamAPI_Shutdown();

    // Init still answers true with an interface withheld; the loss shows solely in the context,
    // where all 22 slots must be null and not just the slot of the withheld one.
    for (const char* withheld : {"SteamUser019", "STEAMPARENTALSETTINGS_INTERFACE_VERSION001",
                                 "STEAMREMOTESTORAGE_INTERFACE_VERSION014"}) {
        Begin({std::string("withhold ") + withheld});
        ASSERT_TRUE(SteamAPI_Init());
        context = SteamGetContext();
        slots = reinterpret_cast<void* const*>(context);
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(nullptr, slots[i]) << withheld << " " << i;
        SteamAPI_Shutdown();
    }
}

TEST_F(StandInTest, CallbacksRunOnlyInsideRunCallbacksEvenWhenRegisteredEarly) {
    Listener listener;
    listener.overlay_.Register();  // before the session, as the module does at load
    Begin({"overlay_at 2 1"});
    ASSERT_TRUE(SteamAPI_Init());
    // "overlay_at 2 1" posts during the second run, so the first must leave the list empty and the
    // second must append the 1.
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(listener.overlays.empty());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(std::vector<int>{1}, listener.overlays);
    // Posting through the control merely queues the record: the list still reads {1} right after
    // it and becomes {1, 0} in the next RunCallbacks.
    ASSERT_TRUE(SteamStandIn_Control("overlay 0"));
    EXPECT_EQ(std::vector<int>{1}, listener.overlays);
    SteamAPI_RunCallbacks();
    EXPECT_EQ((std::vector<int>{1, 0}), listener.overlays);
    listener.overlay_.Unregister();
    ASSERT_TRUE(SteamStandIn_Control("overlay 1"));
    SteamAPI_RunCallbacks();
    EXPECT_EQ((std::vector<int>{1, 0}), listener.overlays);
}

TEST_F(StandInTest, CallResultsReachEveryRegistrationOnceEvenLate) {
    Begin({"leaderboard gone missing", "leaderboard broken io_failure"});
    ASSERT_TRUE(SteamAPI_Init());
    SteamAPICall_t call = Find("scores");
    ASSERT_NE(0u, call);
    SteamAPI_RunCallbacks();  // completed, nobody registered yet

    Listener a, b, c;
    // Three objects register on one call that has already completed, so the result must have been
    // kept, and handing it to one object must not use it up for the others.
    for (Listener* l : {&a, &b, &c}) l->find_.Set(call);
    SteamAPI_RunCallbacks();
    // The second run would raise finds to 2 if a delivered registration stayed in place.
    SteamAPI_RunCallbacks();
    for (Listener* l : {&a, &b, &c}) {
        EXPECT_EQ(1, l->finds);
        EXPECT_EQ(1, l->last_found);
        EXPECT_FALSE(l->find_.IsActive());
    }

    // A new registration replaces the earlier one; a cancelled one gets nothing.
    Listener d, e;
    d.find_.Set(Find("scores"));
    // This Set drops the wait for "scores". One delivery with last_found 0 shows that the answer
    // came from "gone"; the replaced call would have given 1.
    d.find_.Set(Find("gone"));
    e.find_.Set(Find("broken"));
    e.find_.Cancel();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(1, d.finds);
    EXPECT_EQ(0, d.last_found);
    EXPECT_FALSE(d.last_io_failure);
    EXPECT_EQ(0, e.finds);
    // Cancelling does not retire the object: it can be set on a new call, and a failed call still
    // reaches the handler, with the flag raised.
    e.find_.Set(Find("broken"));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(1, e.finds);
    EXPECT_TRUE(e.last_io_failure);
}

TEST_F(StandInTest, HandlersMayRegisterAgainOrDeleteThemselves) {
    Begin();
    ASSERT_TRUE(SteamAPI_Init());
    Listener again;
    SteamAPICall_t second = Find("second");
    // Both calls are issued before the first run, yet finds is 1 after it: a registration made
    // inside a handler is served in the next RunCallbacks, not in the one under way.
    again.next_call = second;
    again.find_.Set(Find("first"));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(1, again.finds);
    EXPECT_TRUE(again.find_.IsActive());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(2, again.finds);
    EXPECT_FALSE(again.find_.IsActive());

    // Two objects on one call that both delete themselves: each runs once, ASan sees no use.
    int deleted = 0;
    SteamAPICall_t call = Find("shared");
    for (int i = 0; i < 2; ++i) {
        // The test never deletes these objects; their handler does. Deleting the first while the
        // call is being dispatched must not keep the second from its delivery.
        Listener* doomed = new Listener();
        doomed->delete_self = true;
        doomed->deleted_counter = &deleted;
        doomed->find_.Set(call);
    }
    SteamAPI_RunCallbacks();
    EXPECT_EQ(2, deleted);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(2, deleted);
}

TEST_F(StandInTest, CallLogRecordsCallsWithTheirArguments) {
    Begin({"entry board 1 10 3 4"});
    ASSERT_TRUE(SteamAPI_Init());
    // The name holds an apostrophe and a line break. They are logged as \x27 and \x0a, so the
    // quotes still mark where the text ends and one call stays on one line.
    SteamRemoteStorage()->FileWrite("it's\n", "abc", 3);
    SteamFriends()->ActivateGameOverlayToStore(480, 0);
    SteamUserStats()->FindOrCreateLeaderboard("board", 1, 3);
    std::vector<std::string> log = CallLog();
    ASSERT_FALSE(log.empty());
    // Position 0 means the first line begins with this text; what follows it is left open.
    EXPECT_EQ(0u, log[0].find("# steam_api stand-in"));
    for (const char* line : {"SteamAPI_Init -> 1",
                             "ISteamRemoteStorage::FileWrite 'it\\x27s\\x0a' 3",
                             "ISteamFriends::ActivateGameOverlayToStore 480 0",
                             "ISteamUserStats::FindOrCreateLeaderboard 'board' 1 3"})
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), line)) << line;
}

TEST_F(StandInTest, CloudNamesAreKeysThatStayInsideTheRoot) {
    Begin();
    ASSERT_TRUE(SteamAPI_Init());
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    // Covers climbing and absolute paths, the empty name, Windows device names, a pair differing
    // only in case, a long name, and the names the store uses for its own files.
    const std::vector<std::string> names = {
        "../x", "..\\x", "C:\\x", "/etc/x", "a/b", "", "CON", "nul.txt", "Save", "save", std::string(2048, 'n'),
        "index.txt", "1.bin"};
    // All names are written before any is read back, and each content carries its index, so two
    // names sharing one blob would show as a wrong text.
    for (size_t i = 0; i < names.size(); ++i) {
        std::string bytes = "content " + std::to_string(i);
        ASSERT_TRUE(storage->FileWrite(names[i].c_str(), bytes.data(), static_cast<int32_t>(bytes.size()))) << i;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].substr(0, 20));
        std::string expected = "content " + std::to_string(i);
        ASSERT_TRUE(storage->FileExists(names[i].c_str()));
        ASSERT_EQ(static_cast<int32_t>(expected.size()), storage->GetFileSize(names[i].c_str()));
        std::string read(expected.size(), '\0');
        EXPECT_EQ(static_cast<int32_t>(expected.size()),
                  storage->FileRead(names[i].c_str(), &read[0], static_cast<int32_t>(read.size())));
        EXPECT_EQ(expected, read);
    }
    // The folder holds the stand-in's own files and numbered blobs, one per name.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(standin_root_))
        files.push_back(entry.path().lexically_relative(standin_root_).generic_string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {"calls.log", "cloud", "cloud/index.txt", "scenario.txt"};
    // Blobs are numbered from 1, so the 13 names give 1.bin to 13.bin. Both lists are sorted
    // because directory iteration has no fixed order.
    for (size_t i = 1; i <= names.size(); ++i) expected.push_back("cloud/" + std::to_string(i) + ".bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, files);

    // Names over the limit are refused; a deleted name is gone, the others stay.
    std::string too_long(4097, 'n');
    EXPECT_FALSE(storage->FileWrite(too_long.c_str(), "x", 1));
    EXPECT_FALSE(storage->FileExists(too_long.c_str()));
    EXPECT_TRUE(storage->FileDelete("Save"));
    EXPECT_FALSE(storage->FileExists("Save"));
    EXPECT_TRUE(storage->FileExists("save"));
    EXPECT_FALSE(storage->FileDelete("Save"));
    // A null buffer with a positive length and a negative length are both refused.
    EXPECT_FALSE(storage->FileWrite("bad", nullptr, 4));
    EXPECT_FALSE(storage->FileWrite("bad", "x", -1));

    // The files outlive the session.
    SteamAPI_Shutdown();
    // Starts again on the same folder without a new Begin, so whatever is found now was kept on
    // disk. names[10] is the 2048-character name.
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_TRUE(SteamRemoteStorage()->FileExists(names[10].c_str()));
    EXPECT_FALSE(SteamRemoteStorage()->FileExists("Save"));
}
