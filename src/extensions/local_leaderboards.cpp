// The local leaderboards over their score database (see local_leaderboards.h for the rules).
#include "extensions/local_leaderboards.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/util/string_map.h"
#include "data/data_manager.h"
#include "extensions/extension_host.h"

namespace {

const char* Printable(const char* text) { return text ? text : "(null)"; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The decimal number at the start of [p, end) (end null: up to the terminating zero byte).
int32_t ParseDecimal(const char* p, const char* end) {
    auto more = [&] { return (end ? p < end : true) && *p; };
    while (more() && IsBlank(*p)) ++p;
    bool negative = false;
    if (more() && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int64_t value = 0;
    while (more() && *p >= '0' && *p <= '9') {
        // Past the 32-bit range the value only needs to stay there.
        if (value <= INT64_C(0x100000000)) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A category becomes an array id in the saved file. The writer escapes what XML needs, but a
// control character makes the document ill-formed XML, and an id longer than the reader's tag
// buffer comes back cut, which would part the stored scores from their category.
bool IsStorableCategory(const char* category) {
    if (!category || !*category) return false;
    int length = 0;
    for (const char* p = category; *p; ++p, ++length) {
        if (static_cast<unsigned char>(*p) < 0x20 || length >= BX_LOCAL_CATEGORY_MAX_LENGTH) return false;
    }
    return true;
}

// "a beats b": more points in a descending category, fewer in an ascending one.
bool Beats(int32_t a, int32_t b, bool ascending) { return ascending ? a < b : a > b; }

}  // namespace

int32_t BXI_ParseStoredInt(const char* text) { return text ? ParseDecimal(text, nullptr) : 0; }

void BXI_DecodeLocalScore(LeaderboardScore* score, const DMNode* node, uint32_t node_number) {
    std::memset(score, 0, sizeof(*score));
    std::snprintf(score->player_id, sizeof(score->player_id), "%x", node_number);
    if (!node) return;
    if (const char* player = node->GetValue("player")) {
        for (size_t i = 0; i + 1 < sizeof(score->player_name) && player[i]; ++i) score->player_name[i] = player[i];
    }
    score->points = BXI_ParseStoredInt(node->GetValue("points"));

    const char* data = node->GetValue("data");
    if (!data || !*data) return;
    // One token more than the spaces that are followed by a character.
    int tokens = 1;
    for (const char* p = data; *p; ++p)
        if (*p == ' ' && p[1]) {
            if (++tokens > BX_LEADERBOARD_DETAILS_SIZE) return;
        }
    const char* token = data;
    for (int i = 0; i < tokens; ++i) {
        const char* end = std::strchr(token, ' ');
        if (!end) end = token + std::strlen(token);
        score->details[i] = static_cast<uint8_t>(ParseDecimal(token, end) & 0xFF);
        token = *end ? end + 1 : end;
    }
    score->details_length = tokens;
}

LocalScoreDatabase::LocalScoreDatabase(BX_Interface* bx) : bx_(bx) {
    if (!bx) return;
    if (bx->filesystem->BX_FileSystem_FileExists(BX_LEADERBOARDS_DB_PATH)) {
        database = BXI_GetDatabase(BX_LEADERBOARDS_DB_PATH);
    } else {
        // Listed, not loaded: there is nothing to load yet, and the first submit writes the file.
        BX_ThreadingInterface* threading = bx->threading;
        BXMutex* dataman = threading->BX_Threading_GetMutex(BX_DATAMAN_LOCK);
        const uint32_t hash = BXI_HashString(BX_LEADERBOARDS_DB_PATH);
        threading->BX_Threading_LockMutex(dataman);
        BXArray<DMDatabase*>& list = BXI_GetDatabaseList();
        for (int i = 0; i < list.Count() && !database; ++i)
            if (list[i]->name_hash == hash && std::strcmp(list[i]->name, BX_LEADERBOARDS_DB_PATH) == 0)
                database = list[i];
        const bool listed = database != nullptr;
        if (!listed) {
            database = new DMDatabase(BX_LEADERBOARDS_DB_PATH);
            list.Push(database);
        }
        threading->BX_Threading_UnlockMutex(dataman);
        // Another thread may still be loading the one it listed.
        if (listed) database->WaitUntilLoaded();
    }
    lock = bx->threading->BX_Threading_GetMutex(BX_LOCAL_LEADERBOARDS_LOCK);
    ready = true;
}

uint32_t LocalScoreDatabase::NodeNumber(const DMNode* node) {
    auto found = node_numbers_.find(node);
    if (found != node_numbers_.end()) return found->second;
    uint32_t number = next_node_number_++;
    node_numbers_.emplace(node, number);
    return number;
}

void LocalScoreDatabase::DecodeScore(LeaderboardScore* score, DMNode* node) {
    BXI_DecodeLocalScore(score, node, NodeNumber(node));
}

void LocalScoreDatabase::SaveDatabase() {
    // SaveToFile writes through a temporary file and a rename, and reports a failure itself.
    database->SaveToFile(!bx_->BX_IsDeveloperMode());
}

void LocalScoreDatabase::AddScore(LeaderboardScore* score, const char* category) {
    if (!database || !score) return;
    if (!IsStorableCategory(category)) {
        bx_->BX_Print(BX_LOG_ERROR,
                      "Local leaderboards: score of %d points not stored: category '%s' is empty, longer than %d "
                      "characters or holds control characters.",
                      score->points, Printable(category), BX_LOCAL_CATEGORY_MAX_LENGTH);
        return;
    }
    BX_ThreadingInterface* threading = bx_->threading;
    threading->BX_Threading_LockMutex(lock);

    DMArray* array = database->FindArray(category);
    if (!array) {
        array = new DMArray(category, database);
        database->arrays.Push(array);
    }

    const BX_DateTime now = bx_->BX_GetDateTime();
    std::snprintf(score->player_name, 31, "%d-%.2d-%.2d %.2d:%.2d", now.year, now.month, now.day, now.hour,
                  now.minute);
    DMNode* node = array->AddNode();
    node->SetValue("player", score->player_name);
    char number[16];
    std::snprintf(number, sizeof(number), "%d", score->points);
    node->SetValue("points", number);
    // The program's length is outside input: never read past the details.
    const int length = std::clamp<int32_t>(score->details_length, 0, BX_LEADERBOARD_DETAILS_SIZE);
    if (length > 0) {
        char data[BX_LEADERBOARD_DETAILS_SIZE * 4];
        int used = 0;
        for (int i = 0; i < length; ++i)
            used += std::snprintf(data + used, sizeof(data) - static_cast<size_t>(used), i ? " %d" : "%d",
                                  score->details[i]);
        node->SetValue("data", data);
    }

    const bool ascending = bx_->leaderboards->BX_Leaderboards_IsCategoryAscending(category) != 0;
    if (array->nodes.Count() > BX_LOCAL_SCORES_PER_CATEGORY) {
        // The worst score goes; among equal worst ones the one added last.
        int worst = 0;
        int32_t worst_points = BXI_ParseStoredInt(array->nodes[0]->GetValue("points"));
        for (int i = 1; i < array->nodes.Count(); ++i) {
            int32_t points = BXI_ParseStoredInt(array->nodes[i]->GetValue("points"));
            if (ascending ? points >= worst_points : points <= worst_points) {
                worst = i;
                worst_points = points;
            }
        }
        node_numbers_.erase(array->nodes[worst]);
        array->nodes.DeleteAt(worst);
    }

    SaveDatabase();
    threading->BX_Threading_UnlockMutex(lock);
}

void LocalScoreDatabase::SendScores(int first_rank, int count, int filter, const char* category) {
    if (!database) {
        BXI_SendLeaderboardErrorEvent(category, filter, "Not yet initialized.");
        return;
    }
    if (filter != LEADERBOARD_FILTER_GLOBAL) {
        // There are no friends locally.
        BXI_SendLeaderboardScoresEvent(category, filter, 0, 0, nullptr, 0);
        return;
    }
    BX_ThreadingInterface* threading = bx_->threading;
    threading->BX_Threading_LockMutex(lock);
    DMArray* array = database->FindArray(category);
    if (!array) {
        bx_->BX_PrintDebug("No scores in category '%s', returning 0 scores.", Printable(category));
        BXI_SendLeaderboardScoresEvent(category, LEADERBOARD_FILTER_GLOBAL, 0, 0, nullptr, 0);
        threading->BX_Threading_UnlockMutex(lock);
        return;
    }

    const bool ascending = bx_->leaderboards->BX_Leaderboards_IsCategoryAscending(category) != 0;
    const int total = array->nodes.Count();
    // Ranked order; a stable sort keeps equal scores in the order they were stored.
    std::vector<std::pair<int32_t, int>> ranked;
    ranked.reserve(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) ranked.emplace_back(BXI_ParseStoredInt(array->nodes[i]->GetValue("points")), i);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [ascending](const auto& a, const auto& b) { return Beats(a.first, b.first, ascending); });

    // The ranks asked for that exist, in 64 bits so that no count or rank can wrap.
    const int64_t first = std::max<int64_t>(first_rank, 1);
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(first_rank) + count - 1, total);
    int delivered = last >= first ? static_cast<int>(last - first + 1) : 0;
    LeaderboardScore* scores = nullptr;
    if (delivered > 0) {
        const int64_t bytes = static_cast<int64_t>(delivered) * static_cast<int64_t>(sizeof(LeaderboardScore));
        if (bytes <= INT_MAX) scores = static_cast<LeaderboardScore*>(bx_->BX_AllocateMemory(static_cast<int>(bytes)));
        if (!scores) delivered = 0;
    }
    for (int i = 0; i < delivered; ++i) {
        const int rank = static_cast<int>(first) + i;
        DecodeScore(&scores[i], array->nodes[ranked[static_cast<size_t>(rank - 1)].second]);
        scores[i].rank = rank;
    }
    BXI_SendLeaderboardScoresEvent(category, LEADERBOARD_FILTER_GLOBAL, first_rank, delivered, scores, total);
    threading->BX_Threading_UnlockMutex(lock);
}

LocalLeaderboardsImplementation::LocalLeaderboardsImplementation(BX_Interface* bx)
    : store_(new LocalScoreDatabase(bx)), bx_(bx) {
    RenewPlayerId();
}

LocalLeaderboardsImplementation::~LocalLeaderboardsImplementation() { delete store_; }

void LocalLeaderboardsImplementation::RenewPlayerId() {
    ++submit_counter_;
    const uint32_t seconds = bx_ ? static_cast<uint32_t>(bx_->BX_GetTime()) : 0;
    std::snprintf(player_id_, sizeof(player_id_), "%d_%d", static_cast<int32_t>(seconds), submit_counter_);
}

void LocalLeaderboardsImplementation::SubmitScore(int, LeaderboardScore score, const char* category) {
    // Submits may come from several threads: the counter and the id change under the store's lock.
    BXMutex* lock = store_->lock;
    if (lock) bx_->threading->BX_Threading_LockMutex(lock);
    RenewPlayerId();
    if (lock) bx_->threading->BX_Threading_UnlockMutex(lock);
    store_->AddScore(&score, category);
}

bool LocalLeaderboardsImplementation::RequestScores(int first_rank, int count, int filter, const char* category) {
    store_->SendScores(first_rank, count, filter, category);
    return true;
}

bool LocalLeaderboardsImplementation::RequestScoresAroundUserRank(int, int count, const char* category) {
    store_->SendScores(1, count, LEADERBOARD_FILTER_GLOBAL, category);
    return true;
}

const char* LocalLeaderboardsImplementation::GetPlayerId(int) { return player_id_; }
