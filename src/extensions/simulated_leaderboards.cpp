// Simulated leaderboards: thousands of invented players per category, four local users, drift
// of the other players after every submit, a friends view, and every answer delivered after a
// random delay on a thread of its own.
//
// Rules:
// - The categories are touched on the main thread only. A delivery thread reads only its task,
//   whose scores were copied before it started, and never the implementation.
// - Initialize runs before res:// is a search path, so a loose categories file is not found
//   yet: until the categories are built, every submit and request looks for them again.
// - Shutdown marks the deliveries stopped and waits for their threads: a thread still waiting
//   drops its result (and frees its scores), one already posting finishes first.
// - Result arrays hold exactly the scores delivered; ranges are worked out in 64 bits, so no
//   caller's first rank or count can overflow them.
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/api/service_tables.h"
#include "data/data_manager.h"
#include "extensions/extension_host.h"
#include "extensions/simulated_random.h"
#include "extensions/simulated_services.h"

namespace {

// Players are told apart by how their id begins, so the ids formatted further down must start with
// exactly these texts. Drift and removal touch only ids with this prefix.
constexpr const char* kOtherPlayerPrefix = "OTHER_PLAYER_";
constexpr const char* kLocalUserPrefix = "LOCAL_USER_";
constexpr const char* kThreadName = "SimulatedLeaderboards";
// A waiting delivery looks at the stop mark this often.
constexpr int kSleepSliceMilliseconds = 50;
// Shutdown gives the delivery threads this long to end.
constexpr auto kStopWait = std::chrono::seconds(10);

// The adjacent literals join into one string, so each line but the last needs its closing comma;
// without it two names would merge into one.
constexpr const char* kNames =
    "Alice,Bruno,Carla,Dmitri,Elena,Felix,Greta,Hiroshi,Ingrid,Jonas,Karim,Lena,Marco,Nadia,Oscar,Paula,"
    "Quentin,Rosa,Stefan,Tamara,Ulrich,Vera,Walter,Xenia,Yusuf,Zora,Adams,Baker,Cortez,Dubois,Evans,Fischer,"
    "Garcia,Hansen,Ivanov,Jensen,Kowalski,Larsen,Meyer,Novak,Olsen,Petrov,Quinn,Romano,Silva,Tanaka,Usman,"
    "Varga,Weber,Xiong,Young,Zimmer,Moreau";

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Cuts text that does not fit, ends it with a 0 byte and turns null into an empty string.
void CopyText(char* destination, size_t size, const char* text) {
    std::snprintf(destination, size, "%s", text ? text : "");
}

}  // namespace

// Shared by the implementation and its delivery threads through a shared_ptr, so it outlives
// whichever side ends first. Both fields below are read and changed under the mutex.
struct SimulatedDeliveryState {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;       // tasks handed to a thread and not yet done
    bool stopped = false;  // set once by Shutdown; read by the threads
};

// Everything one answer needs, so its thread can work without the categories. Whoever holds the
// task frees it: StartDelivery when it refuses, otherwise DeliverResult.
struct SimulatedDeliveryTask {
    std::shared_ptr<SimulatedDeliveryState> state;
    BX_Interface* bx;
    bool success;
    BXString category;
    BXString reason;
    int32_t total;
    int32_t filter;
    int32_t first_rank;
    int32_t count;
    LeaderboardScore* scores;  // from bx->BX_AllocateMemory; null when count is 0
};

SimulatedLeaderboardsImplementation::SimulatedLeaderboardsImplementation(BX_Interface* bx)
    : bx_(bx), deliveries_(std::make_shared<SimulatedDeliveryState>()) {
    // Formatted once, because GetPlayerId hands out pointers into these strings.
    for (int i = 0; i < 4; ++i) local_user_ids_[i].Format("LOCAL_USER_%d", i);
    const int count = BXI_CountTokens(kNames, ",");
    char word[64];
    for (int i = 0; i < count; ++i)
        if (BXI_GetToken(word, sizeof(word), kNames, ",", i)) name_list_.Push(BXString(word));
}

// Can block while Shutdown waits for delivery threads.
SimulatedLeaderboardsImplementation::~SimulatedLeaderboardsImplementation() { Shutdown(); }

bool SimulatedLeaderboardsImplementation::Initialize() {
    if (!bx_->BX_HasFeature("LEADERBOARDS")) return false;
    categories_wanted_ = true;
    return BuildCategories();
}

// Returns false while the category list is missing and leaves categories_wanted_ set, so
// FindCategory tries again. Once the list is there the mark is cleared before filling, and the
// categories are built a single time.
bool SimulatedLeaderboardsImplementation::BuildCategories() {
    DMArray* nodes = BXI_GetLeaderboardCategories();
    if (!nodes) return false;
    categories_wanted_ = false;
    const int64_t now = bx_->BX_GetTime();
    for (int i = 0; i < nodes->nodes.Count(); ++i) {
        const char* id = nodes->nodes[i]->id;
        if (!id) continue;
        SimulatedCategory* category = new SimulatedCategory();
        category->id.Set(id);
        category->entries.SetAutoShrink(true);
        categories_.Push(category);

        const int h = BXI_SimulatedRandomBelow(50001);
        bx_->BX_PrintDebug("Initializing category '%s' with %d fake scores.", id, h);
        BXArray<LeaderboardScore>& entries = category->entries;
        entries.Reserve(h);
        // Points grow by 1 to 10000 per entry, so no two entries start equal. The generator gives
        // at most 32767 entries, which keeps the sum under 327,670,000 and inside 32 bits.
        int32_t points = 0;
        for (int w = 0; w < h; ++w) {
            LeaderboardScore entry;
            std::memset(&entry, 0, sizeof(entry));
            MakeOtherPlayerName(entry.player_name, sizeof(entry.player_name), w);
            std::snprintf(entry.player_id, sizeof(entry.player_id), "OTHER_PLAYER_%d", w);
            entry.rank = h - w;
            entry.time = static_cast<int32_t>(now - BXI_SimulatedRandomBelow(10000));
            entry.points = points;
            points += 1 + BXI_SimulatedRandomBelow(10000);
            entries.Push(entry);
        }
        // Entries were made from worst to best. With h = 3, w = 0 has 0 points and rank 3, and w =
        // 2 has the most points and rank 1; reversing puts rank 1 first.
        std::reverse(entries.Data(), entries.Data() + entries.Count());
        if (h > 0) {
            for (int j = 0; j < 4; ++j) {
                const char* player_id = GetPlayerId(j);
                if (!player_id) continue;
                // Turns an invented entry into a local user's, keeping its points. Two users can
                // draw the same entry; the later one then takes it, and the earlier has no entry
                // here until a submit adds one.
                LeaderboardScore& picked = entries[BXI_SimulatedRandomBelow(h)];
                std::snprintf(picked.player_name, sizeof(picked.player_name), "Local Player %d", j);
                CopyText(picked.player_id, sizeof(picked.player_id), player_id);
            }
            // Category number i offers its entry at index i as a friend, unless a local user took
            // that place. Ids such as OTHER_PLAYER_7 repeat across categories, so a friend picked
            // in one can show up in others, and the known check keeps the list free of duplicates.
            if (entries.Count() > i && StartsWith(entries[i].player_id, kOtherPlayerPrefix)) {
                bool known = false;
                for (int f = 0; f < friend_ids_.Count() && !known; ++f)
                    known = BXI_IsSameString(friend_ids_[f].text, entries[i].player_id);
                if (!known) friend_ids_.Push(BXString(entries[i].player_id));
            }
        }
        // Needed even after the reversal: an ascending category must be turned round and its ranks
        // numbered anew.
        SortCategory(category);
    }
    return true;
}

// Clearing the mark first keeps a later FindCategory from building the categories again after they
// are deleted.
void SimulatedLeaderboardsImplementation::Shutdown() {
    categories_wanted_ = false;
    StopDeliveries();
    categories_.DeleteAll();
}

void SimulatedLeaderboardsImplementation::MakeOtherPlayerName(char* name, int size, int index) {
    const int n = name_list_.Count();
    // Drawn in separate statements because the order in which arguments are evaluated is not
    // fixed; this way one seed gives the same names. The first draw picks the last word, as in
    // "Bruno 7 Weber".
    const int r1 = BXI_SimulatedRandom();
    const int r2 = BXI_SimulatedRandom();
    std::snprintf(name, static_cast<size_t>(size), "%s %d %s", name_list_[r2 % n].text, index, name_list_[r1 % n].text);
}

// The one way submits and requests reach a category, which is why the late build hangs here. The
// category stays owned by categories_.
SimulatedCategory* SimulatedLeaderboardsImplementation::FindCategory(const char* id) {
    if (categories_wanted_) BuildCategories();
    if (!id) return nullptr;
    for (int i = 0; i < categories_.Count(); ++i)
        if (BXI_IsSameString(categories_[i]->id.text, id)) return categories_[i];
    return nullptr;
}

// The result points into the entries array, so it holds only until the next push, removal or sort
// of that category.
LeaderboardScore* SimulatedLeaderboardsImplementation::FindLocalEntry(int local_player, const char* category) {
    SimulatedCategory* found = FindCategory(category);
    const char* player_id = GetPlayerId(local_player);
    if (!found || !player_id) return nullptr;
    for (int i = 0; i < found->entries.Count(); ++i)
        if (BXI_IsSameString(found->entries[i].player_id, player_id)) return &found->entries[i];
    return nullptr;
}

const char* SimulatedLeaderboardsImplementation::GetPlayerId(int local_player) {
    return local_player >= 0 && local_player < 4 ? local_user_ids_[local_player].text : nullptr;
}

// Restores the rule that rank is position + 1, which the other methods rely on after changing
// points or entries. Equal scores get different ranks, in no fixed order, since std::sort is not
// stable.
void SimulatedLeaderboardsImplementation::SortCategory(SimulatedCategory* category) {
    BXArray<LeaderboardScore>& entries = category->entries;
    if (entries.Count() == 0) return;
    // Descending is the default: it applies when the table or its function is missing and for
    // answers other than 1.
    const bool ascending = bx_->leaderboards && bx_->leaderboards->BX_Leaderboards_IsCategoryAscending &&
                           bx_->leaderboards->BX_Leaderboards_IsCategoryAscending(category->id.text) == 1;
    LeaderboardScore* first = entries.Data();
    if (ascending)
        std::sort(first, first + entries.Count(),
                  [](const LeaderboardScore& a, const LeaderboardScore& b) { return a.points < b.points; });
    else
        std::sort(first, first + entries.Count(),
                  [](const LeaderboardScore& a, const LeaderboardScore& b) { return a.points > b.points; });
    for (int i = 0; i < entries.Count(); ++i) entries[i].rank = i + 1;
}

void SimulatedLeaderboardsImplementation::SubmitScore(int local_player, LeaderboardScore score, const char* category) {
    SimulatedCategory* found = FindCategory(category);
    if (!found) return;
    // The caller's id and name are overwritten; points and the remaining fields are kept if the
    // score is added as a new entry.
    CopyText(score.player_id, sizeof(score.player_id), GetPlayerId(local_player));
    std::snprintf(score.player_name, sizeof(score.player_name), "Local Player %d", local_player);
    // An existing entry takes the new points even when they are worse than the old ones, and
    // nothing else in it changes. The pointer must not be used past SimulateActivity, which can
    // move entries.
    if (LeaderboardScore* entry = FindLocalEntry(local_player, category))
        entry->points = score.points;
    else
        found->entries.Push(score);
    SimulateActivity(found);
    SortCategory(found);
}

void SimulatedLeaderboardsImplementation::SimulateActivity(SimulatedCategory* category) {
    BXArray<LeaderboardScore>& entries = category->entries;
    if (entries.Count() > 0) {
        for (int i = 0; i < 3; ++i) {
            // The three draws may hit one entry twice or land on a local user, whose points stay
            // as submitted. In an ascending category the gain moves a player down.
            LeaderboardScore& entry = entries[BXI_SimulatedRandomBelow(entries.Count())];
            if (StartsWith(entry.player_id, kOtherPlayerPrefix)) entry.points += 1 + BXI_SimulatedRandomBelow(50000);
        }
    }
    // One submit in four, on average, brings three newcomers. Their ids keep the common prefix, so
    // later calls can raise or remove them too; a time of 255 gives OTHER_PLAYER_NEW_ff_0 to _2.
    if (BXI_SimulatedRandomBelow(4) == 0) {
        for (int k = 0; k < 3; ++k) {
            LeaderboardScore entry;
            std::memset(&entry, 0, sizeof(entry));
            MakeOtherPlayerName(entry.player_name, sizeof(entry.player_name), k);
            const int64_t now = bx_->BX_GetTime();
            std::snprintf(entry.player_id, sizeof(entry.player_id), "OTHER_PLAYER_NEW_%x_%d",
                          static_cast<unsigned>(static_cast<uint64_t>(now) & 0xffffffffu), k);
            // A placeholder; the sort at the end sets the real rank.
            entry.rank = 1;
            entry.points = BXI_SimulatedRandomBelow(100000);
            entry.time = static_cast<int32_t>(bx_->BX_GetTime() - BXI_SimulatedRandomBelow(10000));
            entries.Push(entry);
        }
    }
    if (BXI_SimulatedRandomBelow(4) == 0) {
        // The count is read again on each pass because a removal shrinks the array. A draw that
        // lands on a local user removes nothing.
        for (int i = 0; i < 3 && entries.Count() > 0; ++i) {
            const int index = BXI_SimulatedRandomBelow(entries.Count());
            if (StartsWith(entries[index].player_id, kOtherPlayerPrefix)) entries.RemoveAt(index);
        }
    }
    SortCategory(category);
}

bool SimulatedLeaderboardsImplementation::RequestScores(int first_rank, int count, int filter, const char* category) {
    // Made before the category is looked up, so an unknown category is also answered by a delayed
    // event instead of a direct false. The values follow the field order of the struct.
    SimulatedDeliveryTask* task = new SimulatedDeliveryTask{deliveries_, bx_, true, BXString(category ? category : ""),
                                                            BXString(), 0, filter, first_rank, 0, nullptr};
    SimulatedCategory* found = FindCategory(category);
    if (!found) {
        task->success = false;
        task->reason.Format("Unknown leaderboard category '%s'.", category ? category : "");
        return StartDelivery(task);
    }
    // Applies the sort direction the category reports now, and the ranks copied below depend on
    // it.
    SortCategory(found);

    // The view the filter selects, in sorted order.
    BXArray<LeaderboardScore*> view;
    // For another filter the view stays empty, and the request still succeeds with no scores and a
    // total of 0.
    if (filter == LEADERBOARD_FILTER_GLOBAL || filter == LEADERBOARD_FILTER_FRIENDS) {
        view.Reserve(found->entries.Count());
        for (int i = 0; i < found->entries.Count(); ++i) {
            // The view holds pointers into the entries, so nothing may add, remove or sort entries
            // until the copy below is done.
            LeaderboardScore* entry = &found->entries[i];
            bool listed = filter == LEADERBOARD_FILTER_GLOBAL || StartsWith(entry->player_id, kLocalUserPrefix);
            for (int f = 0; f < friend_ids_.Count() && !listed; ++f)
                listed = BXI_IsSameString(friend_ids_[f].text, entry->player_id);
            if (listed) view.Push(entry);
        }
        // The size of the whole view, not the number of scores delivered.
        task->total = view.Count();
    }

    // The positions first rank - 1 to first rank + count - 2 that exist.
    const int64_t begin = std::max<int64_t>(0, static_cast<int64_t>(first_rank) - 1);
    // With 8 entries, first rank 5 and count 10 give positions 4 to 7, four scores. First rank -2
    // and count 5 give end 2, so only ranks 1 and 2 are copied. A negative count copies nothing.
    const int64_t end = std::min<int64_t>(view.Count(), static_cast<int64_t>(first_rank) - 1 + std::max(count, 0));
    const int copied = end > begin ? static_cast<int>(end - begin) : 0;
    // The allocator takes its size as an int, so the byte count must fit one. If memory runs out,
    // count stays 0 and the answer goes out without scores but with its total.
    if (copied > 0 && copied <= INT_MAX / static_cast<int>(sizeof(LeaderboardScore))) {
        task->scores = static_cast<LeaderboardScore*>(
            bx_->BX_AllocateMemory(static_cast<int>(sizeof(LeaderboardScore)) * copied));
        if (task->scores) {
            for (int i = 0; i < copied; ++i) {
                task->scores[i] = *view[static_cast<int>(begin) + i];
                // Friends are ranked among themselves: the second in the view gets rank 2 even if
                // 812th overall. Only the copy changes.
                if (filter == LEADERBOARD_FILTER_FRIENDS) task->scores[i].rank = static_cast<int>(begin) + i + 1;
            }
            task->count = copied;
        }
    }
    return StartDelivery(task);
}

bool SimulatedLeaderboardsImplementation::RequestScoresAroundUserRank(int local_player, int count,
                                                                      const char* category) {
    int first_rank = 1;
    if (LeaderboardScore* entry = FindLocalEntry(local_player, category)) {
        // Rank 50 and count 10 ask for ranks 45 to 54. Rank 3 would start at -2 and is moved to 1,
        // giving 1 to 10. A player without an entry gets the top of the list.
        first_rank = entry->rank - count / 2;
        if (first_rank <= 0) first_rank = 1;
    }
    return RequestScores(first_rank, count, LEADERBOARD_FILTER_GLOBAL, category);
}

// Takes over the task in every case. True means a thread has it and will answer unless Shutdown
// comes first; false means no event follows.
bool SimulatedLeaderboardsImplementation::StartDelivery(SimulatedDeliveryTask* task) {
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(deliveries_->mutex);
        stopped = deliveries_->stopped;
        // Counted before the thread exists, under the same lock as the stop check, so
        // StopDeliveries cannot miss a delivery that is just starting.
        if (!stopped) ++deliveries_->running;
    }
    if (stopped) {
        // Shut down: nothing is delivered any more, so the request is refused.
        if (task->scores) bx_->BX_FreeMemory(task->scores);
        delete task;
        return false;
    }
    // A nonzero result means the thread runs. It may already have deleted the task, so the task is
    // not touched after this.
    if (bx_->threading->BX_Threading_CreateThread(kThreadName, DeliverResult, task, 0) != 0) return true;
    // No thread, so no event: the request counts as refused.
    bx_->BX_Print(BX_LOG_ERROR, "Simulated leaderboards: no thread for the answer of category '%s'.",
                  task->category.text);
    if (task->scores) bx_->BX_FreeMemory(task->scores);
    delete task;
    // Takes back the count made above and wakes a waiting StopDeliveries.
    std::lock_guard<std::mutex> lock(deliveries_->mutex);
    --deliveries_->running;
    deliveries_->ended.notify_all();
    return false;
}

void BX_CALL SimulatedLeaderboardsImplementation::DeliverResult(void* user_data) {
    SimulatedDeliveryTask* task = static_cast<SimulatedDeliveryTask*>(user_data);
    // A reference of its own, because the task and its reference are deleted before the count is
    // lowered.
    std::shared_ptr<SimulatedDeliveryState> state = task->state;
    auto stopped = [&state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->stopped;
    };

    // 501 to 3000 milliseconds, slept in slices so that a stop is noticed early; 501 makes ten
    // slices of 50 and one of 1.
    int remaining = 501 + BXI_SimulatedRandomBelow(2500);
    while (remaining > 0 && !stopped()) {
        const int slice = std::min(remaining, kSleepSliceMilliseconds);
        task->bx->threading->BX_Threading_Sleep(slice);
        remaining -= slice;
    }
    // Checked again after the last slice. The lock is not held while posting, so a stop arriving
    // now lets the event go out and waits for the count to fall.
    if (stopped()) {
        if (task->scores) task->bx->BX_FreeMemory(task->scores);
    } else if (task->success) {
        BXI_SendLeaderboardScoresEvent(task->category.text, task->filter, task->first_rank, task->count, task->scores,
                                       task->total);
    } else {
        // A failed request never allocated scores, so there are none to free here.
        BXI_SendLeaderboardErrorEvent(task->category.text, task->filter, task->reason.text);
    }
    // Deleted before the count drops, so a count of 0 also means that no task is left.
    delete task;

    std::lock_guard<std::mutex> lock(state->mutex);
    --state->running;
    state->ended.notify_all();
}

// Once the mark is set StartDelivery adds no more, so the count can only fall. Sleeping threads
// notice within about one slice; the long limit is for those already posting. On a timeout the
// method logs and returns, and the shared state stays alive for the remaining threads.
void SimulatedLeaderboardsImplementation::StopDeliveries() {
    std::unique_lock<std::mutex> lock(deliveries_->mutex);
    deliveries_->stopped = true;
    if (!deliveries_->ended.wait_for(lock, kStopWait, [this] { return deliveries_->running == 0; }))
        bx_->BX_Print(BX_LOG_ERROR, "Simulated leaderboards: %d answers still running at shutdown.",
                      deliveries_->running);
}

// Counts deliveries still sleeping as well as those posting.
int SimulatedLeaderboardsImplementation::GetPendingDeliveryCount() {
    std::lock_guard<std::mutex> lock(deliveries_->mutex);
    return deliveries_->running;
}
