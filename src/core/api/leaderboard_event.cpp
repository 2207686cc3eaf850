/*
 * Builds leaderboard events, for an answer with scores or for a failure, and posts them through a
 * set of calls supplied by the sender. Both paths initialise a local event, copy its texts into
 * event memory, fill the payload, write a debug line and post. Working only through the supplied
 * calls lets the host and a module share the code.
 */
#include "core/api/leaderboard_event.h"

#include <cstring>

namespace {

// The copy includes the terminator: "abc" asks for 4 bytes. A null text and a failed allocation
// both give null, so an event may go out without its category or reason.
char* CopyForEvent(const BXLeaderboardEventCalls& calls, const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(calls.allocate(static_cast<int>(length + 1)));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

// Passing null for %s is undefined in printf-style formatting, hence the substitute text.
const char* Printable(const char* text) { return text ? text : "(null)"; }

}  // namespace

const char* BXI_LeaderboardFilterText(int filter) {
    switch (filter) {
    case LEADERBOARD_FILTER_GLOBAL: return "GLOBAL";
    case LEADERBOARD_FILTER_FRIENDS: return "FRIENDS";
    default: return "ERROR";
    }
}

void BXI_PostLeaderboardScoresEvent(const BXLeaderboardEventCalls& calls, const char* category, int filter,
                                    int first_rank, int count, LeaderboardScore* scores, int total) {
    BX_Event event;
    calls.init_event(&event, BX_EVENT_LEADERBOARD_SCORES);
    BX_EventLeaderboardScores& payload = event.payload.leaderboard_scores;
    payload.category = CopyForEvent(calls, category);
    payload.success = 1;
    payload.error = nullptr;
    payload.total = total;
    payload.filter = filter;
    payload.first_rank = first_rank;
    payload.count = count;
    // A count of 0 sends null, so the event never refers to an array that the caller still owns.
    payload.scores = count != 0 ? scores : nullptr;
    // The last rank is inclusive: first_rank 11 with count 10 is logged as 11..20.
    if (count > 0)
        calls.print_debug("Sending event with scores %d..%d (%d scores of %d) for category '%s' with filter '%s'",
                          first_rank, first_rank + count - 1, count, total, Printable(category),
                          BXI_LeaderboardFilterText(filter));
    else
        calls.print_debug("Sending event with no scores (%d scores in category) for category '%s' with filter '%s'",
                          total, Printable(category), BXI_LeaderboardFilterText(filter));
    // The event is a local variable, so post_event must not keep this pointer after it returns.
    calls.post_event(&event);
}

void BXI_PostLeaderboardErrorEvent(const BXLeaderboardEventCalls& calls, const char* category, int filter,
                                   const char* reason) {
    BX_Event event;
    calls.init_event(&event, BX_EVENT_LEADERBOARD_SCORES);
    BX_EventLeaderboardScores& payload = event.payload.leaderboard_scores;
    payload.category = CopyForEvent(calls, category);
    payload.error = CopyForEvent(calls, reason);
    payload.success = 0;
    payload.filter = filter;
    payload.total = payload.first_rank = payload.count = 0;
    payload.scores = nullptr;
    // The log uses the caller's texts rather than the copies, so the reason is shown even when
    // copying it failed.
    calls.print_debug("Sending leaderboards error event for category '%s' filter '%s' with reason '%s'.",
                      Printable(category), BXI_LeaderboardFilterText(filter), Printable(reason));
    calls.post_event(&event);
}
