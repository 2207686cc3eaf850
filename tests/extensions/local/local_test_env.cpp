/*
 * Gives each test a fresh engine and turns queued leaderboard events into records that the test
 * can read. SetUp resets the engine state, installs RecordEvent as the program's event callback
 * and fills the interface table used by the code under test. DispatchScores then runs the pending
 * events through that callback, which appends a copy of each leaderboard result to one file-wide
 * list. No lock guards that list, so dispatching belongs on one thread.
 */
#include "local_test_env.h"

#include <cstdlib>
#include <cstring>

#include "base/threading/thread_context.h"
#include "base/util/strings.h"
#include "core/api/interface_tables.h"
#include "core/api/service_tables.h"
#include "core/input/events.h"
#include "core/input/input_hooks.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"

namespace {

std::vector<ReceivedScores> g_received;

// A std::string must not be built from a null pointer, and the marker keeps null distinct from an
// empty text.
std::string Text(const char* text) { return text ? text : "<null>"; }

}  // namespace

int BX_CALL LocalLeaderboardsTest::RecordEvent(BX_Event event) {
    if (event.type != BX_EVENT_LEADERBOARD_SCORES) return 0;
    const BX_EventLeaderboardScores& p = event.payload.leaderboard_scores;
    ReceivedScores r;
    r.success = p.success;
    r.error = Text(p.error);
    r.category = Text(p.category);
    r.total = p.total;
    r.filter = p.filter;
    r.first_rank = p.first_rank;
    r.count = p.count;
    // Recorded separately, because a null array and an empty one both leave the copied list empty.
    r.has_array = p.scores != nullptr;
    if (p.scores)
        for (int i = 0; i < p.count; ++i) r.scores.push_back(p.scores[i]);
    g_received.push_back(r);
    return 0;
}

void LocalLeaderboardsTest::SetUp() {
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    FileSystemTest::SetUp();
    BXI_SetInputHooks(nullptr);
    BXI_ShutdownEvents();
    g_received.clear();
    State().program->event = RecordEvent;
    State().core_initialized = true;
    State().event_queueing = true;
    State().min_log_level = BX_LOG_INFO;
    BXI_FillInterfaceTables(&bx_);
    BX_FileSystem_AddSearchPath("res://", false);
}

void LocalLeaderboardsTest::TearDown() {
    BXI_ShutdownEvents();
    ForgetDatabases();
    BXI_ResetEngineState();
    FileSystemTest::TearDown();
}

void LocalLeaderboardsTest::SetFeatures(const char* list) {
    // The engine state owns this string, so the old one is freed before it is replaced; freeing
    // null does nothing.
    std::free(State().features[0]);
    State().features[0] = list ? BXI_DuplicateString(list) : nullptr;
}

void LocalLeaderboardsTest::SetDeveloperMode(bool on) { State().developer_mode = on; }

void LocalLeaderboardsTest::PutCategories(const std::string& nodes) {
    Put(SCHEME_RES, "leaderboards/leaderboards.xml",
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n  <array id=\"CATEGORIES\">\n" + nodes +
            "  </array>\n</root>\n");
}

std::vector<ReceivedScores> LocalLeaderboardsTest::DispatchScores() {
    // Drops earlier results, so the caller gets only those of this dispatch.
    g_received.clear();
    BXI_DispatchPendingEvents();
    return g_received;
}

void LocalLeaderboardsTest::ForgetDatabases() {
    BXI_UnloadDatabase(BX_LEADERBOARDS_DB_PATH);
    BXI_UnloadDatabase(BX_LEADERBOARD_CATEGORIES_PATH);
}

LeaderboardScore MakeScore(int points, int marker) {
    LeaderboardScore score = {};
    std::strcpy(score.player_name, "ignored");
    score.points = points;
    if (marker >= 0) {
        // The marker is stored in one byte, so only 0 to 255 come back unchanged.
        score.details[0] = static_cast<uint8_t>(marker);
        score.details_length = 1;
    }
    return score;
}
