// The leaderboards sub-table: the category queries over leaderboards/leaderboards.xml, and the
// "no service" answers of everything else.
#include "core/api/api_guard.h"
#include "core/api/root_services.h"
#include "core/api/service_tables.h"
#include "base/report.h"
#include "filesystem/data/data_manager.h"

namespace {

DMArray* Categories() { return BXI_GetDatabase(BX_LEADERBOARD_CATEGORIES_PATH)->FindArray("CATEGORIES"); }

void BX_CALL BX_Leaderboards_SubmitScore(int, LeaderboardScore score, const char* category) {
    BX_PrintDebug("Submitting score of %d points to category '%s'", score.points, category ? category : "");
}
bool BX_CALL BX_Leaderboards_RequestScores(int, int, int, const char*) { return false; }
bool BX_CALL BX_Leaderboards_RequestScoresAroundUserRank(int, int, const char*) { return false; }
bool BX_CALL BX_Leaderboards_ReservedQueryB(void) { return false; }
void BX_CALL BX_Leaderboards_ShowLeaderboards(int, const char*) {}
const char* BX_CALL BX_Leaderboards_GetPlayerId(int) { return nullptr; }
int BX_CALL BX_Leaderboards_GetLoginState(int) { return 0; }

void BX_CALL BX_Leaderboards_Login(int) {
    BX_Popup(BX_LOG_WARNING,
             "No leaderboard implementation defined while calling bx->leaderboards->Login. Requires feature "
             "LEADERBOARDS and a leaderboards implementation. Use fallback feature LOCAL_LEADERBOARDS for local "
             "score lists.");
}

bool BX_CALL BX_Leaderboards_ReservedQueryA(void) { return false; }
void BX_CALL BX_Leaderboards_ReservedCommand(const char*) {}

int BX_CALL BX_Leaderboards_GetNumCategories(void) {
    return BXI_GuardApiCall("BX_Leaderboards_GetNumCategories", 0, [] {
        DMArray* categories = Categories();
        return categories ? categories->nodes.Count() : 0;
    });
}

const char* BX_CALL BX_Leaderboards_GetCategoryId(int index) {
    return BXI_GuardApiCall("BX_Leaderboards_GetCategoryId", static_cast<const char*>(nullptr), [&] {
        DMArray* categories = Categories();
        DMNode* node = categories ? categories->GetNode(index) : nullptr;
        return node ? static_cast<const char*>(node->id) : nullptr;
    });
}

int BX_CALL BX_Leaderboards_GetCategoryIndex(const char* id) {
    if (!id) return -1;
    return BXI_GuardApiCall("BX_Leaderboards_GetCategoryIndex", -1, [&] {
        DMArray* categories = Categories();
        if (!categories) return -1;
        for (int i = 0; i < categories->nodes.Count(); ++i) {
            const char* node_id = categories->nodes[i]->id;
            if (node_id && BXI_IsSameString(node_id, id)) return i;
        }
        return -1;
    });
}

int BX_CALL BX_Leaderboards_IsCategoryAscending(const char* id) {
    return BXI_GuardApiCall("BX_Leaderboards_IsCategoryAscending", 0, [&] {
        DMArray* categories = Categories();
        const char* sort = categories ? categories->GetNodeValue(id, "sort") : nullptr;
        return (BXI_IsSameString(sort, "LOWEST_SCORE_FIRST") || BXI_IsSameString(sort, "ASCENDING")) ? 1 : 0;
    });
}

int BX_CALL BX_Leaderboards_ReservedNumber(void) { return 30; }

const char* BX_CALL BX_Leaderboards_GetCategoryAttribute(const char* id, const char* attribute) {
    if (!id) return nullptr;
    return BXI_GuardApiCall("BX_Leaderboards_GetCategoryAttribute", static_cast<const char*>(nullptr), [&] {
        DMArray* categories = Categories();
        return categories ? categories->GetNodeValue(id, attribute) : nullptr;
    });
}

BX_LeaderboardsInterface g_leaderboards;

}  // namespace

void BXI_FillLeaderboardsInterface(BX_Interface* table) {
    g_leaderboards = {BX_Leaderboards_SubmitScore,
                      BX_Leaderboards_RequestScores,
                      BX_Leaderboards_RequestScoresAroundUserRank,
                      BX_Leaderboards_ReservedQueryB,
                      BX_Leaderboards_ShowLeaderboards,
                      BX_Leaderboards_GetPlayerId,
                      BX_Leaderboards_GetLoginState,
                      BX_Leaderboards_Login,
                      BX_Leaderboards_ReservedQueryA,
                      BX_Leaderboards_ReservedCommand,
                      BX_Leaderboards_GetNumCategories,
                      BX_Leaderboards_GetCategoryId,
                      BX_Leaderboards_GetCategoryIndex,
                      BX_Leaderboards_IsCategoryAscending,
                      BX_Leaderboards_ReservedNumber,
                      BX_Leaderboards_GetCategoryAttribute};
    table->leaderboards = &g_leaderboards;
}
