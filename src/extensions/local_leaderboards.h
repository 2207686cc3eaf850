// The local leaderboards: scores kept on the player's machine, one list per category in the
// DataManager database "user://leaderboards-db.xml", at most 100 per category, the whole file
// rewritten after every submit (scrambled unless developer mode is on).
//
// Rules:
// - Every access to the database's arrays and nodes, and every change of the submit counter
//   and player id, holds the named lock "LOCAL_LEADERBOARDS"; the DataManager's list is
//   touched only under "DATAMAN". Submits and requests run on the calling thread, any thread.
// - The stored file is outside input: anyone can edit it (scrambling hides, it does not
//   protect). Every value read back is checked and bounded; nothing secret is stored.
// - A category is stored as an array id; one that could not be written as well-formed XML and
//   read back intact (none, empty, control characters, longer than
//   BX_LOCAL_CATEGORY_MAX_LENGTH) is refused with a log line and nothing is stored.
// - Requests answer through BX_EVENT_LEADERBOARD_SCORES; the result array holds only the
//   scores delivered, whatever count the caller asked for.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "braxo/braxo.h"
#include "braxo/extension_module.h"
#include "extensions/leaderboards_fixed_answers.h"

class DMDatabase;
class DMNode;

constexpr const char* BX_LOCAL_LEADERBOARDS_LOCK = "LOCAL_LEADERBOARDS";
constexpr int BX_LOCAL_SCORES_PER_CATEGORY = 100;
constexpr int BX_LOCAL_CATEGORY_MAX_LENGTH = 255;
constexpr int BX_LEADERBOARD_DETAILS_SIZE = 188;

// Fills a zeroed score from a stored node: the "player" value as name (cut to 63
// characters), the "points" value, the "data" value as details (more than 188 numbers leave
// none) and the player id "%x" of node_number. Rank and time stay 0.
void BXI_DecodeLocalScore(LeaderboardScore* score, const DMNode* node, uint32_t node_number);
// A stored decimal number: leading blanks and a sign, digits up to the first other
// character, clamped to the 32-bit range; 0 for null or no digits.
int32_t BXI_ParseStoredInt(const char* text);

class LocalScoreDatabase {
public:
    // Opens "user://leaderboards-db.xml" when it exists, else lists an empty database under
    // that path without loading anything.
    explicit LocalScoreDatabase(BX_Interface* bx);
    LocalScoreDatabase(const LocalScoreDatabase&) = delete;
    LocalScoreDatabase& operator=(const LocalScoreDatabase&) = delete;

    void AddScore(LeaderboardScore* score, const char* category);
    void SendScores(int first_rank, int count, int filter, const char* category);
    void DecodeScore(LeaderboardScore* score, DMNode* node);

    DMDatabase* database = nullptr;  // stays in the DataManager's list for the whole run
    BXMutex* lock = nullptr;
    bool ready = false;

private:
    uint32_t NodeNumber(const DMNode* node);
    void SaveDatabase();

    BX_Interface* bx_;
    // Numbers behind the player ids of the entries, unique for the run; under the lock.
    std::unordered_map<const DMNode*, uint32_t> node_numbers_;
    uint32_t next_node_number_ = 1;
};

class LocalLeaderboardsImplementation : public FixedAnswerLeaderboards {
public:
    explicit LocalLeaderboardsImplementation(BX_Interface* bx);
    ~LocalLeaderboardsImplementation() override;
    LocalLeaderboardsImplementation(const LocalLeaderboardsImplementation&) = delete;
    LocalLeaderboardsImplementation& operator=(const LocalLeaderboardsImplementation&) = delete;

    int GetType() override { return IMPLEMENTATION_TYPE_LEADERBOARDS; }
    const char* GetName() override { return "LocalDatabase"; }

    void SubmitScore(int local_player, LeaderboardScore score, const char* category) override;
    bool RequestScores(int first_rank, int count, int filter, const char* category) override;
    bool RequestScoresAroundUserRank(int local_player, int count, const char* category) override;
    const char* GetPlayerId(int local_player) override;
    void Login(int) override {}
    int GetLoginState(int) override { return 2; }

    LocalScoreDatabase* Store() { return store_; }

private:
    void RenewPlayerId();

    LocalScoreDatabase* store_;
    int32_t submit_counter_ = 0;
    char player_id_[64] = {};
    BX_Interface* bx_;
};
