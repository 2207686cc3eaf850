// The host's senders of BX_EVENT_LEADERBOARD_SCORES: the shared form over the host's own
// root-table functions.
#include "core/api/leaderboard_event.h"
#include "core/api/root_services.h"
#include "extensions/extension_host.h"

namespace {

constexpr BXLeaderboardEventCalls kHostCalls = {BX_AllocateMemory, BX_InitEvent, BX_PrintDebug, BX_PostEvent};

}  // namespace

void BXI_SendLeaderboardScoresEvent(const char* category, int filter, int first_rank, int count,
                                    LeaderboardScore* scores, int total) {
    BXI_PostLeaderboardScoresEvent(kHostCalls, category, filter, first_rank, count, scores, total);
}

void BXI_SendLeaderboardErrorEvent(const char* category, int filter, const char* reason) {
    BXI_PostLeaderboardErrorEvent(kHostCalls, category, filter, reason);
}
