// The leaderboards sub-table: the category queries over leaderboards/leaderboards.xml, which
// need no service, and the forwarders to the resolved leaderboards implementation.
#include "base/report.h"
#include "core/api/api_guard.h"
#include "core/api/leaderboard_event.h"
#include "core/api/root_services.h"
#include "core/api/service_tables.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"

// Null means that there are no categories to read: the file is neither listed nor present, or the
// lookup found no array. The queries below turn it into 0, -1 or null. The check comes first so
// that a game without leaderboards does not ask for a database that is not there.
DMArray* BXI_GetLeaderboardCategories() {
    const char* path = BX_LEADERBOARD_CATEGORIES_PATH;
    if (!BXI_IsDatabaseListed(path) && !BX_FileSystem_FileExists(path)) return nullptr;
    return BXI_GetDatabase(path)->FindArray("CATEGORIES");
}

namespace {

DMArray* Categories() { return BXI_GetLeaderboardCategories(); }

// The acquire load pairs with a release store of the pointer: a thread that sees the
// implementation also sees what was written before it was published. Callers keep the result in a
// local variable, so the null test and the call use the same pointer even if the service is
// changed in between.
LeaderboardsImplementation* Leaderboards() {
    return BXI_GetServiceImplementations().leaderboards.load(std::memory_order_acquire);
}

// For log lines only; the implementation still receives the caller's own pointer, which may be
// null.
const char* Text(const char* text) { return text ? text : ""; }

// The debug line is written before the implementation is looked up, so it appears even when there
// is none and the score goes nowhere.
void BX_CALL BX_Leaderboards_SubmitScore(int local_player, LeaderboardScore score, const char* category) {
    BX_PrintDebug("Submitting score of %d points to category '%s'", score.points, Text(category));
    if (LeaderboardsImplementation* l = Leaderboards()) l->SubmitScore(local_player, score, category);
}

// True means that the implementation accepted the request and the scores come later as an event.
// False means that no event will follow, so the caller must not wait for one. For first_rank 11
// and count 10 the log shows 11..20.
bool BX_CALL BX_Leaderboards_RequestScores(int first_rank, int count, int filter, const char* category) {
    LeaderboardsImplementation* l = Leaderboards();
    if (!l) return false;
    // The last rank in 64 bits: a caller's count near the int limit must not overflow the log.
    BX_PrintDebug("Requesting scores %d..%lld (%d scores) for category '%s' with filter '%s'", first_rank,
                  static_cast<long long>(first_rank) + count - 1, count, Text(category),
                  BXI_LeaderboardFilterText(filter));
    if (l->RequestScores(first_rank, count, filter, category)) return true;
    BX_PrintDebug("RequestScores returned false. No return event will be sent.");
    return false;
}

// Answers like RequestScores: false, with or without an implementation, tells the caller not to
// wait for an event.
bool BX_CALL BX_Leaderboards_RequestScoresAroundUserRank(int local_player, int count, const char* category) {
    LeaderboardsImplementation* l = Leaderboards();
    if (!l) return false;
    BX_PrintDebug("Requesting %d scores around user #%d for category '%s'", count, local_player, Text(category));
    if (l->RequestScoresAroundUserRank(local_player, count, category)) return true;
    BX_PrintDebug("RequestScoresAroundUserRank returned false. No return event will be sent.");
    return false;
}

bool BX_CALL BX_Leaderboards_ReservedQueryB(void) {
    LeaderboardsImplementation* l = Leaderboards();
    return l ? l->ReservedQueryB() : false;
}

void BX_CALL BX_Leaderboards_ShowLeaderboards(int local_player, const char* category) {
    if (LeaderboardsImplementation* l = Leaderboards()) l->ShowLeaderboards(local_player, category);
}

// Local players are numbered 0 to 3; no other index reaches the implementation.
const char* BX_CALL BX_Leaderboards_GetPlayerId(int local_player) {
    LeaderboardsImplementation* l = Leaderboards();
    return l && local_player >= 0 && local_player <= 3 ? l->GetPlayerId(local_player) : nullptr;
}

// Without an implementation the state is 0, the one value for which Login goes ahead.
int BX_CALL BX_Leaderboards_GetLoginState(int local_player) {
    LeaderboardsImplementation* l = Leaderboards();
    return l ? l->GetLoginState(local_player) : 0;
}

// Declared ahead because CheckCategoryIds uses both before their definitions.
int BX_CALL BX_Leaderboards_GetNumCategories(void);
const char* BX_CALL BX_Leaderboards_GetCategoryId(int index);

// Explicit ranges keep the test to ASCII letters whatever the C locale is, unlike isalpha.
bool IsEnglishLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdCharacter(char c) { return IsEnglishLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// The services accept only short ids of letters, digits and '_' that start with a letter.
void CheckCategoryIds() {
    // Reading through the guarded slots means that an exception while loading the categories gives
    // a count of 0 or a null id here, and does not disturb the login.
    const int count = BX_Leaderboards_GetNumCategories();
    for (int i = 0; i < count; ++i) {
        const char* id = BX_Leaderboards_GetCategoryId(i);
        // There is no text to examine, so the other tests are skipped for this category.
        if (!id || !*id) {
            BX_Popup(BX_LOG_WARNING, "Leaderboard category with index %d has no id. Id is required.", i);
            continue;
        }
        // An id of 31 characters passes and one of 32 is reported. The remaining tests still run,
        // so a long id can draw further warnings.
        if (BXI_GetStringLength(id) > 31)
            BX_Popup(BX_LOG_WARNING, "Leaderboard category id '%s' is too long (can be max 31 characters).", id);
        // A bad first character ends the checks for this id; otherwise "-a" would be reported
        // again by the loop below for the same '-'.
        if (!IsEnglishLetter(id[0])) {
            BX_Popup(BX_LOG_WARNING, "Leaderboard category id '%s' has to start with an English alphabet.", id);
            continue;
        }
        // Warns once for each offending character: "a-b c" gives two popups, for '-' and for the
        // space.
        for (const char* c = id; *c; ++c)
            if (!IsIdCharacter(*c))
                BX_Popup(BX_LOG_WARNING,
                         "Leaderboard category id '%s' can only contain English alphabets, digits, and '_' character.",
                         id);
    }
}

// Starts a login only from state 0. Unlike the other forwarders, it tells the user when no
// implementation is present, since this is the call with which a program begins to use the
// service.
void BX_CALL BX_Leaderboards_Login(int local_player) {
    LeaderboardsImplementation* l = Leaderboards();
    if (!l) {
        BX_Popup(BX_LOG_WARNING,
                 "No leaderboard implementation defined while calling bx->leaderboards->Login. Requires feature "
                 "LEADERBOARDS and a leaderboards implementation. Use fallback feature LOCAL_LEADERBOARDS for local "
                 "score lists.");
        return;
    }
    // A non-zero state returns at once, so calling Login repeatedly neither starts a second login
    // nor repeats the id warnings.
    if (l->GetLoginState(local_player) != 0) return;
    BX_PrintDebug("Login for player %d", local_player);
    l->Login(local_player);
    // The id check only warns; it runs after the login has been requested and cannot stop it.
    if (BX_IsDeveloperMode()) CheckCategoryIds();
}

bool BX_CALL BX_Leaderboards_ReservedQueryA(void) {
    LeaderboardsImplementation* l = Leaderboards();
    return l ? l->ReservedQueryA() : false;
}

// Null and empty texts are dropped here, so an implementation can rely on at least one character.
void BX_CALL BX_Leaderboards_ReservedCommand(const char* text) {
    LeaderboardsImplementation* l = Leaderboards();
    if (l && text && *text) l->ReservedCommand(text);
}

int BX_CALL BX_Leaderboards_GetNumCategories(void) {
    return BXI_GuardApiCall("BX_Leaderboards_GetNumCategories", 0, [] {
        DMArray* categories = Categories();
        return categories ? categories->nodes.Count() : 0;
    });
}

const char* BX_CALL BX_Leaderboards_GetCategoryId(int index) {
    return BXI_GuardApiCall("BX_Leaderboards_GetCategoryId", static_cast<const char*>(nullptr), [&] {
        DMArray* categories = Categories();
        // A missing array and a missing node both end as null. The id is handed out without a
        // copy, so the caller must not free it.
        DMNode* node = categories ? categories->GetNode(index) : nullptr;
        return node ? static_cast<const char*>(node->id) : nullptr;
    });
}

// Returns the position in the category array, the same numbering that GetCategoryId takes. A null
// id, an absent category file, an unknown id and an exception all give -1. When two categories
// share an id, the first one is found.
int BX_CALL BX_Leaderboards_GetCategoryIndex(const char* id) {
    if (!id) return -1;
    return BXI_GuardApiCall("BX_Leaderboards_GetCategoryIndex", -1, [&] {
        DMArray* categories = Categories();
        if (!categories) return -1;
        for (int i = 0; i < categories->nodes.Count(); ++i) {
            const char* node_id = categories->nodes[i]->id;
            // A node without an id never matches but still takes up an index, so positions stay in
            // step with GetCategoryId.
            if (node_id && BXI_IsSameString(node_id, id)) return i;
        }
        return -1;
    });
}

// Only the two exact spellings count, since the comparison respects case: "ascending" gives 0. An
// unknown category or one without a sort value also gives 0, so a caller cannot tell these from a
// descending category.
int BX_CALL BX_Leaderboards_IsCategoryAscending(const char* id) {
    return BXI_GuardApiCall("BX_Leaderboards_IsCategoryAscending", 0, [&] {
        DMArray* categories = Categories();
        const char* sort = categories ? categories->GetNodeValue(id, "sort") : nullptr;
        return (BXI_IsSameString(sort, "LOWEST_SCORE_FIRST") || BXI_IsSameString(sort, "ASCENDING")) ? 1 : 0;
    });
}

int BX_CALL BX_Leaderboards_ReservedNumber(void) {
    LeaderboardsImplementation* l = Leaderboards();
    return l ? l->ReservedNumber() : 30;
}

// Null can mean a null id, no categories or no value found, so callers need a default of their own
// for each attribute.
const char* BX_CALL BX_Leaderboards_GetCategoryAttribute(const char* id, const char* attribute) {
    if (!id) return nullptr;
    return BXI_GuardApiCall("BX_Leaderboards_GetCategoryAttribute", static_cast<const char*>(nullptr), [&] {
        DMArray* categories = Categories();
        return categories ? categories->GetNodeValue(id, attribute) : nullptr;
    });
}

// Static storage keeps the pointer placed in the root table valid after the fill returns.
BX_LeaderboardsInterface g_leaderboards;

}  // namespace

void BXI_FillLeaderboardsInterface(BX_Interface* table) {
    // The entries are matched to the members by position, so their order must follow
    // BX_LeaderboardsInterface. Swapping two with the same signature, such as ReservedQueryA and
    // ReservedQueryB, would still compile but send calls to the wrong function.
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
