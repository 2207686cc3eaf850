// BX_EVENT_LEADERBOARD_SCORES in one form for every sender: the host's online services and the
// extension modules, which compile this file into themselves and post through the root table.
//
// Rules:
// - The texts (category, reason) are copied into memory from calls.allocate, which the host
//   frees with the event; the score array is handed over, never copied, and only when count is
//   not 0 (otherwise it stays with the caller).
// - Only the public headers and the calls given are used: no engine state, no other file.
// - Every event is announced by a debug line with the category and the filter's text.
#pragma once

#include "braxo/braxo.h"
#include "braxo/extension_module.h"

// The root-table calls an event is built and posted with: the host's own functions, or a
// module's root table.
struct BXLeaderboardEventCalls {
    void*(BX_CALL* allocate)(int size);
    void(BX_CALL* init_event)(BX_Event* event, int type);
    int(BX_CALL* print_debug)(const char* format, ...);
    void(BX_CALL* post_event)(const BX_Event* event);
};

// "GLOBAL", "FRIENDS" or "ERROR".
const char* BXI_LeaderboardFilterText(int filter);

// A successful answer: count scores from first_rank of total.
void BXI_PostLeaderboardScoresEvent(const BXLeaderboardEventCalls& calls, const char* category, int filter,
                                    int first_rank, int count, LeaderboardScore* scores, int total);
// A failed request: success 0, the reason as the error text, no scores.
void BXI_PostLeaderboardErrorEvent(const BXLeaderboardEventCalls& calls, const char* category, int filter,
                                   const char* reason);
