// Shared set-up of the local-leaderboards tests: user:// and res:// in a fresh temporary
// folder, a fresh engine state with the root table filled, a program whose event callback
// keeps a deep copy of every leaderboard result it sees (the host frees the originals after
// dispatch), and the engine's reports recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "braxo/braxo.h"
#include "core/engine_state.h"
#include "support/fs_test_env.h"
#include "support/native_command.h"

// One BX_EVENT_LEADERBOARD_SCORES as the program saw it.
struct ReceivedScores {
    int success = 0;
    std::string error;  // "<null>" for a null text
    std::string category;
    int total = 0;
    int filter = 0;
    int first_rank = 0;
    int count = 0;
    bool has_array = false;
    std::vector<LeaderboardScore> scores;
};

class LocalLeaderboardsTest : public fs_test::FileSystemTest {
protected:
    explicit LocalLeaderboardsTest(bool developer_mode = false) : FileSystemTest(developer_mode) {}
    void SetUp() override;
    void TearDown() override;

    static BraxoState& State() { return BXI_GetEngineState(); }
    // The feature list of prog.xml's APPLICATION entry.
    static void SetFeatures(const char* list);
    static void SetDeveloperMode(bool on);

    // res://leaderboards/leaderboards.xml with these CATEGORIES nodes (raw XML lines).
    void PutCategories(const std::string& nodes);

    // Dispatches the queued events; answers the leaderboard results among them, in order.
    static std::vector<ReceivedScores> DispatchScores();

    // The saved database file's native path and bytes.
    std::string DatabaseFile() const { return Root(SCHEME_USER) + "/leaderboards-db.xml"; }

    // Forgets the listed databases, as a new run would start.
    static void ForgetDatabases();

    BX_Interface bx_ = {};

private:
    static int BX_CALL RecordEvent(BX_Event event);
};

// A score with points and, when marker is not negative, one details byte holding it.
LeaderboardScore MakeScore(int points, int marker = -1);

