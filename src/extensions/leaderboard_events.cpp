// The senders of BX_EVENT_LEADERBOARD_SCORES. The texts are copied into host-freed memory; the
// score array is handed over by the caller, never copied.
#include <cstring>

#include "core/api/root_services.h"
#include "extensions/extension_host.h"

namespace {

char* CopyForEvent(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(BX_AllocateMemory(static_cast<int>(length + 1)));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

const char* Printable(const char* text) { return text ? text : "(null)"; }

}  // namespace

void BXI_SendLeaderboardScoresEvent(const char* category, int filter, int first_rank, int count,
                                    LeaderboardScore* scores, int total) {
    BX_Event event;
    BX_InitEvent(&event, BX_EVENT_LEADERBOARD_SCORES);
    BX_EventLeaderboardScores& payload = event.payload.leaderboard_scores;
    payload.category = CopyForEvent(category);
    payload.success = 1;
    payload.error = nullptr;
    payload.total = total;
    payload.filter = filter;
    payload.first_rank = first_rank;
    payload.count = count;
    payload.scores = count != 0 ? scores : nullptr;
    if (count > 0)
        BX_PrintDebug("Sending event with scores %d..%d (%d scores of %d) for category '%s' with filter '%s'",
                      first_rank, first_rank + count - 1, count, total, Printable(category),
                      BXI_LeaderboardFilterText(filter));
    else
        BX_PrintDebug("Sending event with no scores (%d scores in category) for category '%s' with filter '%s'", total,
                      Printable(category), BXI_LeaderboardFilterText(filter));
    BX_PostEvent(&event);
}

void BXI_SendLeaderboardErrorEvent(const char* category, int filter, const char* reason) {
    BX_Event event;
    BX_InitEvent(&event, BX_EVENT_LEADERBOARD_SCORES);
    BX_EventLeaderboardScores& payload = event.payload.leaderboard_scores;
    payload.category = CopyForEvent(category);
    payload.error = CopyForEvent(reason);
    payload.success = 0;
    payload.filter = filter;
    payload.total = payload.first_rank = payload.count = 0;
    payload.scores = nullptr;
    BX_PrintDebug("Sending leaderboards error event for category '%s' filter '%s' with reason '%s'.",
                  Printable(category), BXI_LeaderboardFilterText(filter), Printable(reason));
    BX_PostEvent(&event);
}
