/*
 * Carries leaderboard requests and score submits to Steam and brings the answers back as events.
 * An initialisation thread makes three clients per category; public calls look up a client and
 * queue an object for it, and two threads drain the queues into asynchronous Steam calls. While
 * Steam works, the object sits in a pending list until its handler runs on the main thread. A
 * finished download moves to a thread of its own, which waits for player names before posting the
 * scores. An object has one owner at a time, and Shutdown frees what is left only after the
 * counted threads have ended.
 */
#include "modules/steam/steam_leaderboards.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/api/leaderboard_event.h"
#include "data/data_manager.h"
#include "modules/steam/steam_host.h"
#include "modules/steam/steam_leaderboards_names.h"
#include "modules/steam/steam_manager.h"

namespace {

constexpr const char* kCategoriesPath = "leaderboards/leaderboards.xml";
constexpr const char* kRequestThreadName = "Steam_Leaderboards_RequestScore";
constexpr const char* kSubmitThreadName = "Steam_Leaderboards_SubmitScore";
constexpr const char* kInitializeThreadName = "Steam_Leaderboards_Initialize";
constexpr const char* kResultsThreadName = "STEAM_ProcessResultsDownloadResults";
// The reasons an error event carries to the program.
constexpr const char* kNotFoundReason = "Leaderboard not found.";
constexpr const char* kDownloadFailedReason = "Download failed.";
constexpr const char* kIOFailureReason = "IO failure detected.";
// Waits of the submit thread and the persona-name wait look at the stop mark this often.
constexpr int kStopCheckMilliseconds = 100;
// Each poll also adds this much to the time counted against BX_STEAM_PERSONA_WAIT_MILLISECONDS.
constexpr int kPersonaPollMilliseconds = 10;
// The initialisation thread looks this often whether the first frame has run.
constexpr int kFrameWaitMilliseconds = 5;
// Shutdown gives the module's threads this long to end.
constexpr auto kThreadStopWait = std::chrono::seconds(10);

// Null becomes an empty name; a longer name is cut to 31 characters, and the terminating null is
// always written.
void CopyCategory(char (&destination)[32], const char* category) {
    std::snprintf(destination, sizeof(destination), "%s", category ? category : "");
}

// The filter an event reports: the private friends download shows up as global.
int ReportedFilter(int client_filter) { return client_filter == LEADERBOARD_FILTER_FRIENDS ? 1 : 0; }

// Keeps the low 32 bits of the 64-bit id and reads them as signed, to fit "%d". Ids whose low half
// is above 2147483647 therefore print as negative: a low half of 4294967295 gives -1.
int32_t LowSteamId(SteamId_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id & 0xFFFFFFFFu)); }

// Values outside the 32-bit range stick to its nearer end instead of wrapping: 2147483657 becomes
// 2147483647.
int32_t ClampToInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Passing null for a "%s" is undefined, so log lines put names that may be null through here.
const char* Printable(const char* text) { return text ? text : "(null)"; }

// The shared event form posts through the host's root table.
BXLeaderboardEventCalls HostCalls() {
    // The functions are matched by position, so this order has to follow BXLeaderboardEventCalls.
    // g_bx is read on each call and must be set by then.
    return {g_bx->BX_AllocateMemory, g_bx->BX_InitEvent, g_bx->BX_PrintDebug, g_bx->BX_PostEvent};
}

}  // namespace

// The scores must come from the host's allocator and are handed over here: the results thread
// neither frees nor reads them after this call. They may be null when count is 0.
void BXI_SteamSendLeaderboardScoresEvent(const char* category, int filter, int first_rank, int count,
                                         LeaderboardScore* scores, int total) {
    BXI_PostLeaderboardScoresEvent(HostCalls(), category, filter, first_rank, count, scores, total);
}

// Callers pass the filter through ReportedFilter first, so the private friends download does not
// show its own number to the program.
void BXI_SteamSendLeaderboardErrorEvent(const char* category, int filter, const char* reason) {
    BXI_PostLeaderboardErrorEvent(HostCalls(), category, filter, reason);
}

// ---------------------------------------------------------------------------------------------
// Clients, requests and submits

SteamScoreClient::SteamScoreClient(SteamLeaderboardsImplementation* owner_, int filter_, const char* category_)
    : find_result(this, &SteamScoreClient::OnCreateLeaderboard), filter(filter_), owner(owner_) {
    CopyCategory(category, category_);
}

// Answers the find-or-create call of RunInitialization, once for each of the three clients that
// wait on it. The atomic store at the end is what makes the client usable to the request and
// submit threads. After a failure nothing is stored, and as long as the handle is 0 those threads
// treat the leaderboard as not found.
void SteamScoreClient::OnCreateLeaderboard(LeaderboardFindResult_t* result, bool io_failure) {
    // The handle is 64 bits wide; only its low half goes into the log, to match "%d".
    const int32_t handle_low = static_cast<int32_t>(static_cast<uint32_t>(result->leaderboard));
    if (!result->found || io_failure) {
        g_bx->BX_Print(2, "OnCreateLeaderboard: Did not found leaderboard (handle = %d), %s", handle_low,
                       io_failure ? "IO failure detected" : "no errors detected");
        return;
    }
    ISteamUserStats* stats = SteamUserStats();
    const char* name = stats ? stats->GetLeaderboardName(result->leaderboard) : nullptr;
    g_bx->BX_Print(0, "OnCreateLeaderboard: Found leaderboard (handle = %d, name = %s), %s", handle_low,
                   Printable(name), "no errors detected");
    leaderboard.store(result->leaderboard);
}

// A first_rank of 0 marks a request around the user's own rank. The handler is named here, but
// nothing can arrive until ProcessRequest binds download_result to a Steam call.
ScoreRequest::ScoreRequest(int first_rank_, int count_, int filter_, SteamScoreClient* client_)
    : first_rank(first_rank_),
      count(count_),
      filter(filter_),
      client(client_),
      download_result(this, &ScoreRequest::OnDownloadScore) {}

// Ends the life of the request: each path deletes it, so nobody may use it after this handler has
// run. What the results thread needs is copied into a DownloadResults first.
void ScoreRequest::OnDownloadScore(LeaderboardScoresDownloaded_t* result, bool io_failure) {
    SteamLeaderboardsImplementation* owner = client->owner;
    // Taken off the pending list before anything else, so that Shutdown cannot find and delete a
    // request that deletes itself here.
    owner->ForgetPending(this);
    // The record of a failed download means nothing: the program hears of the failure instead
    // of receiving an empty list as if it were the answer.
    if (io_failure) {
        g_bx->BX_Print(2, "OnDownloadScore: Scores not received, %s", kIOFailureReason);
        BXI_SteamSendLeaderboardErrorEvent(client->category, ReportedFilter(client->filter), kIOFailureReason);
        delete this;
        return;
    }
    // Bounds the count to 0..BX_STEAM_MAX_DOWNLOADED_ENTRIES. This one n drives the loop here and
    // the one in the results thread, so both agree on how many detail arrays exist.
    int n = result->entry_count;
    if (n < 0) n = 0;
    if (n > BX_STEAM_MAX_DOWNLOADED_ENTRIES) n = BX_STEAM_MAX_DOWNLOADED_ENTRIES;
    if (result->entry_count == 0) g_bx->BX_Print(0, "OnDownloadScore: Downloaded %d scores", 0);

    DownloadResults* results = new DownloadResults();
    results->count = n;
    results->filter = client->filter;
    CopyCategory(results->category, client->category);
    results->owner = owner;
    // At least one slot is allocated even for an empty download, and the parentheses set the
    // pointers to null.
    results->details = new int32_t*[n > 0 ? n : 1]();

    ISteamUserStats* stats = SteamUserStats();
    ISteamFriends* friends = SteamFriends();
    // The total is the size of the whole leaderboard for a global download, but only the number of
    // received entries for friends. Ten entries from a board of 5000 give 5000 globally and 10 for
    // friends.
    results->total = (client->filter == LEADERBOARD_FILTER_GLOBAL && stats)
                         ? stats->GetLeaderboardEntryCount(result->leaderboard)
                         : n;
    for (int i = 0; i < n; ++i) {
        // Freed by the results thread once it has copied the values, or below if that thread does
        // not start.
        results->details[i] = new int32_t[BX_STEAM_DETAIL_VALUES]();
        if (stats)
            stats->GetDownloadedLeaderboardEntry(result->entries, i, &results->entries[i], results->details[i],
                                                 BX_STEAM_DETAIL_VALUES);
        // Asks for the name now, without the avatar, so that Steam is already fetching all of them
        // when the results thread begins to wait.
        if (friends) friends->RequestUserInformation(results->entries[i].user, true);
    }
    // On success the results belong to the new thread and must not be touched here. On failure
    // they are still ours and are freed below; the program gets an error event unless the module
    // is stopping.
    if (!owner->StartThread(kResultsThreadName, &SteamLeaderboardsImplementation::ProcessDownloadResultsThread,
                            results)) {
        for (int i = 0; i < n; ++i) delete[] results->details[i];
        delete[] results->details;
        if (!owner->IsStopping())
            BXI_SteamSendLeaderboardErrorEvent(client->category, ReportedFilter(client->filter), kDownloadFailedReason);
        delete results;
    }
    delete this;
}

// The submit keeps its own copy of the score, because the caller's is gone long before the upload,
// and frees it in the destructor.
ScoreSubmit::ScoreSubmit(const LeaderboardScore& score_, SteamScoreClient* client_)
    : score(new LeaderboardScore(score_)), client(client_), upload_result(this, &ScoreSubmit::OnUploadScore) {}

ScoreSubmit::~ScoreSubmit() { delete score; }

// Decides between another try and the end of the submit. ProcessSubmit has already counted the
// upload being answered, so the first failure arrives with tries at 1. With a limit of 3, a score
// would be uploaded at most three times, with waits of 1 and 2 seconds between, and then dropped.
void ScoreSubmit::OnUploadScore(LeaderboardScoreUploaded_t* result, bool io_failure) {
    SteamLeaderboardsImplementation* owner = client->owner;
    const bool failed = !result->success || io_failure;
    if (failed && tries < BX_STEAM_MAX_UPLOAD_TRIES) {
        // Uploaded again after a wait of `tries` seconds.
        owner->RequeueScoreSubmit(this);
        return;
    }
    // Leaves the pending list before the delete, for the same reason as in OnDownloadScore.
    owner->ForgetPending(this);
    if (failed && io_failure) g_bx->BX_Print(2, "OnUploadScore: Score not send, %s", kIOFailureReason);
    delete this;
}

// ---------------------------------------------------------------------------------------------
// The implementation

SteamLeaderboardsImplementation::SteamLeaderboardsImplementation() = default;

// Requests and submits point at clients, so Shutdown has to delete them before the clients go.
SteamLeaderboardsImplementation::~SteamLeaderboardsImplementation() {
    Shutdown();
    std::unique_lock<std::mutex> threads(threads_mutex_);
    // A thread that did not end in time may still use the clients: they are left alone.
    if (live_threads_ != 0) return;
    threads.unlock();
    std::lock_guard<std::mutex> clients(clients_mutex_);
    // RunInitialization puts each client into exactly one of these lists, so none is deleted
    // twice.
    for (BXArray<SteamScoreClient*>* list : {&global_clients_, &friends_clients_, &friends_as_global_clients_}) {
        for (int i = 0; i < list->Count(); ++i) delete (*list)[i];
        list->Clear();
    }
    std::free(player_id_);
    player_id_ = nullptr;
}

// The locks and the player id are set before any thread starts, as the request and submit loops
// take their locks at once.
bool SteamLeaderboardsImplementation::Initialize() {
    request_lock_ = g_bx->threading->BX_Threading_GetMutex(BX_STEAM_LEADERBOARDS_REQUEST_LOCK);
    submit_lock_ = g_bx->threading->BX_Threading_GetMutex(BX_STEAM_LEADERBOARDS_SUBMIT_LOCK);
    ISteamUser* user = SteamUser();
    char id[64];
    // Without a Steam user the id becomes "0".
    std::snprintf(id, sizeof(id), "%d", LowSteamId(user ? user->GetSteamID() : 0));
    std::free(player_id_);
    player_id_ = strdup(id);
    StartThread(kInitializeThreadName, &SteamLeaderboardsImplementation::InitializeThread, this);
    StartThread(kRequestThreadName, &SteamLeaderboardsImplementation::RequestScoreThread, this);
    StartThread(kSubmitThreadName, &SteamLeaderboardsImplementation::SubmitScoreThread, this);
    return true;
}

// May run more than once: the destructor calls it again, and then finds the lists empty. The stop
// mark is set before the lock is taken. StartThread checks it under that lock, so a thread is
// either counted before the wait begins or refused.
void SteamLeaderboardsImplementation::Shutdown() {
    stopping_.store(true);
    {
        std::unique_lock<std::mutex> threads(threads_mutex_);
        // The wait lets go of the lock, so ThreadEnded can count down meanwhile. On a timeout
        // nothing is freed, as a live thread may still hold any of the requests.
        if (!threads_ended_.wait_for(threads, kThreadStopWait, [this] { return live_threads_ == 0; })) {
            g_bx->BX_Print(2, "Steam leaderboards: %d threads did not end; their requests are left as they are.",
                           live_threads_);
            return;
        }
    }
    // No thread is left, and call results run on this thread: what is still queued or waiting
    // for Steam is cancelled here, so no answer arrives for a freed request.
    if (request_lock_) g_bx->threading->BX_Threading_LockMutex(request_lock_);
    for (BXArray<ScoreRequest*>* list : {&request_queue_, &pending_requests_}) {
        for (int i = 0; i < list->Count(); ++i) delete (*list)[i];
        list->Clear();
    }
    if (request_lock_) g_bx->threading->BX_Threading_UnlockMutex(request_lock_);
    // The lock may be null if Shutdown runs without an Initialize before it.
    if (submit_lock_) g_bx->threading->BX_Threading_LockMutex(submit_lock_);
    for (BXArray<ScoreSubmit*>* list : {&submit_queue_, &pending_submits_}) {
        for (int i = 0; i < list->Count(); ++i) delete (*list)[i];
        list->Clear();
    }
    if (submit_lock_) g_bx->threading->BX_Threading_UnlockMutex(submit_lock_);
}

// Any filter that is not one of the two friends kinds selects the global list. The caller must
// hold clients_mutex_ while it uses the returned reference.
BXArray<SteamScoreClient*>& SteamLeaderboardsImplementation::ClientList(int filter) {
    if (filter == BX_STEAM_FILTER_FRIENDS_AS_GLOBAL) return friends_as_global_clients_;
    if (filter == LEADERBOARD_FILTER_FRIENDS) return friends_clients_;
    return global_clients_;
}

// Compares the exact name, case included, and returns the first match. The pointer stays good
// after the lock is released, since clients are deleted only in the destructor.
SteamScoreClient* SteamLeaderboardsImplementation::FindScoreClient(const char* category, int filter) {
    if (!category) return nullptr;
    std::lock_guard<std::mutex> clients(clients_mutex_);
    BXArray<SteamScoreClient*>& list = ClientList(filter);
    for (int i = 0; i < list.Count(); ++i)
        if (std::strcmp(list[i]->category, category) == 0) return list[i];
    return nullptr;
}

// Zero until the initialisation thread has made its first clients, which lets SubmitScore give up
// early.
int SteamLeaderboardsImplementation::CountScoreClients(int filter) {
    std::lock_guard<std::mutex> clients(clients_mutex_);
    return ClientList(filter).Count();
}

// The caller must hold request_lock_.
void SteamLeaderboardsImplementation::QueueScoreRequest(ScoreRequest* request) { request_queue_.Push(request); }

// The caller must hold submit_lock_.
void SteamLeaderboardsImplementation::QueueScoreSubmit(ScoreSubmit* submit) { submit_queue_.Push(submit); }

// Moves a failed submit from pending back to the queue under a single hold of the lock, so it is
// never seen in both lists. Once the lock is released the submit thread may take and even delete
// it, so the caller must not touch it again.
void SteamLeaderboardsImplementation::RequeueScoreSubmit(ScoreSubmit* submit) {
    g_bx->threading->BX_Threading_LockMutex(submit_lock_);
    pending_submits_.Remove(submit);
    QueueScoreSubmit(submit);
    g_bx->threading->BX_Threading_UnlockMutex(submit_lock_);
}

// Only takes the request off the list; deleting it stays with the caller. It takes request_lock_
// itself.
void SteamLeaderboardsImplementation::ForgetPending(ScoreRequest* request) {
    g_bx->threading->BX_Threading_LockMutex(request_lock_);
    pending_requests_.Remove(request);
    g_bx->threading->BX_Threading_UnlockMutex(request_lock_);
}

void SteamLeaderboardsImplementation::ForgetPending(ScoreSubmit* submit) {
    g_bx->threading->BX_Threading_LockMutex(submit_lock_);
    pending_submits_.Remove(submit);
    g_bx->threading->BX_Threading_UnlockMutex(submit_lock_);
}

// Queues a score and returns at once. Without Steam, after the stop mark, or for a category that
// has no client, the score is dropped without a message. The global client serves for uploads,
// since all three clients of a category wait for the same leaderboard.
void SteamLeaderboardsImplementation::SubmitScore(int, LeaderboardScore score, const char* category) {
    if (!SteamManager::initialised || stopping_.load() || !category) return;
    if (CountScoreClients(LEADERBOARD_FILTER_GLOBAL) == 0) return;
    SteamScoreClient* client = FindScoreClient(category, LEADERBOARD_FILTER_GLOBAL);
    if (!client) return;
    ScoreSubmit* submit = new ScoreSubmit(score, client);
    ISteamUser* user = SteamUser();
    ISteamFriends* friends = SteamFriends();
    const SteamId_t own_id = user ? user->GetSteamID() : 0;
    const char* persona = friends ? friends->GetFriendPersonaName(own_id) : nullptr;
    // The 63 includes the terminating null, so at most 62 characters of the name are kept.
    std::snprintf(submit->score->player_name, 63, "%s", persona ? persona : "");
    std::snprintf(submit->score->player_id, 63, "%d", LowSteamId(own_id));
    g_bx->threading->BX_Threading_LockMutex(submit_lock_);
    QueueScoreSubmit(submit);
    g_bx->threading->BX_Threading_UnlockMutex(submit_lock_);
}

// True means only that the request was queued; scores or an error come later as an event. The
// filter picks the client list as well as the kind of download.
bool SteamLeaderboardsImplementation::RequestScores(int first_rank, int count, int filter, const char* category) {
    SteamScoreClient* client = FindScoreClient(category, filter);
    if (!client) {
        g_bx->BX_Popup(1, "RequestScore - client for category %s not found.", Printable(category));
        return false;
    }
    // Ranks below 1 are raised to 1, because ProcessRequest reads a global request with rank 0 as
    // one around the user.
    ScoreRequest* request = new ScoreRequest(first_rank < 1 ? 1 : first_rank, count, filter, client);
    g_bx->threading->BX_Threading_LockMutex(request_lock_);
    QueueScoreRequest(request);
    g_bx->threading->BX_Threading_UnlockMutex(request_lock_);
    return true;
}

// The first argument is ignored. The rank of 0 stored below is what makes ProcessRequest centre
// the range on the user.
bool SteamLeaderboardsImplementation::RequestScoresAroundUserRank(int, int count, const char* category) {
    SteamScoreClient* client = FindScoreClient(category, LEADERBOARD_FILTER_GLOBAL);
    if (!client) {
        g_bx->BX_Popup(1, "RequestScore - client for category %s not found.", Printable(category));
        return false;
    }
    ScoreRequest* request = new ScoreRequest(0, count, LEADERBOARD_FILTER_GLOBAL, client);
    g_bx->threading->BX_Threading_LockMutex(request_lock_);
    QueueScoreRequest(request);
    g_bx->threading->BX_Threading_UnlockMutex(request_lock_);
    return true;
}

// The string stays owned by this object: a further Initialize replaces it and the destructor frees
// it.
const char* SteamLeaderboardsImplementation::GetPlayerId(int) { return player_id_; }

int SteamLeaderboardsImplementation::GetLoginState(int) { return SteamAPI_IsSteamRunning() ? 2 : 0; }

// ---------------------------------------------------------------------------------------------
// Threads

bool SteamLeaderboardsImplementation::StartThread(const char* name, BX_ThreadFunction entry, void* user_data) {
    {
        // The check and the count share one hold of the lock, so Shutdown cannot see zero threads
        // while one is about to start.
        std::lock_guard<std::mutex> threads(threads_mutex_);
        if (stopping_.load()) return false;
        ++live_threads_;
    }
    // The thread is counted before it is created, since it could run and call ThreadEnded before
    // this call returns. If creation fails, ThreadEnded below takes the count back.
    if (g_bx->threading->BX_Threading_CreateThread(name, entry, user_data, 0) > 0) return true;
    g_bx->BX_Print(2, "Steam leaderboards: unable to start the thread '%s'.", name);
    ThreadEnded();
    return false;
}

void SteamLeaderboardsImplementation::ThreadEnded() {
    // Notified under the lock: Shutdown cannot return, and the destructor cannot run, before
    // this thread has let go of the lock, after which it touches nothing of this object.
    std::lock_guard<std::mutex> threads(threads_mutex_);
    --live_threads_;
    threads_ended_.notify_all();
}

// True after our own Shutdown has begun or when the host signals its shutdown, so the loops can
// end before Shutdown is called.
bool SteamLeaderboardsImplementation::IsStopping() { return stopping_.load() || g_bx->BX_IsShutdownSignalled(); }

// Sleeps in slices and returns false as soon as it sees a stop: 250 milliseconds are slept as 100,
// 100 and 50. With zero or less it does not sleep and only reports the state.
bool SteamLeaderboardsImplementation::SleepUnlessStopping(int milliseconds) {
    while (milliseconds > 0) {
        if (IsStopping()) return false;
        const int slice = milliseconds < kStopCheckMilliseconds ? milliseconds : kStopCheckMilliseconds;
        g_bx->threading->BX_Threading_Sleep(slice);
        milliseconds -= slice;
    }
    return !IsStopping();
}

// The entry functions share this shape: do the work, then call ThreadEnded as the very last step,
// because the object may be destroyed right after it.
void BX_CALL SteamLeaderboardsImplementation::InitializeThread(void* user_data) {
    auto* self = static_cast<SteamLeaderboardsImplementation*>(user_data);
    self->RunInitialization();
    self->ThreadEnded();
}

void BX_CALL SteamLeaderboardsImplementation::RequestScoreThread(void* user_data) {
    auto* self = static_cast<SteamLeaderboardsImplementation*>(user_data);
    self->RunRequests();
    self->ThreadEnded();
}

void BX_CALL SteamLeaderboardsImplementation::SubmitScoreThread(void* user_data) {
    auto* self = static_cast<SteamLeaderboardsImplementation*>(user_data);
    self->RunSubmits();
    self->ThreadEnded();
}

// Runs once, after the first frame, and makes the clients that all requests and submits depend on.
// If it returns early, no further clients appear: submits for the absent categories are dropped
// and requests return false.
void SteamLeaderboardsImplementation::RunInitialization() {
    if (!g_bx->BX_HasFeature("LEADERBOARDS")) return;
    while (!frame_seen_.load()) {
        if (IsStopping()) return;
        g_bx->threading->BX_Threading_Sleep(kFrameWaitMilliseconds);
    }
    DMArray* categories = BXI_GetDatabase(kCategoriesPath)->FindArray("CATEGORIES");
    if (!categories) {
        g_bx->BX_Popup(2, "Unable to locate leaderboards.xml! Leaderboards will not work.");
        return;
    }
    for (int i = 0; i < categories->nodes.Count() && !IsStopping(); ++i) {
        const DMNode* node = categories->nodes[i];
        // The id is the leaderboard's name on Steam, so a node without one is skipped.
        if (!node->id) continue;
        // Highest score first unless the data says otherwise. The comparison is case-sensitive:
        // "ASCENDING" puts the lowest first, while "ascending" keeps the default.
        int sort = STEAM_SORT_DESCENDING;
        const char* sort_text = node->GetValue("sort");
        if (sort_text &&
            (std::strcmp(sort_text, "ASCENDING") == 0 || std::strcmp(sort_text, "LOWEST_SCORE_FIRST") == 0))
            sort = STEAM_SORT_ASCENDING;
        int display = STEAM_DISPLAY_NUMERIC;
        const char* display_text = node->GetValue("display_type");
        if (display_text && std::strcmp(display_text, "SECONDS") == 0) display = STEAM_DISPLAY_TIME_SECONDS;
        if (display_text && std::strcmp(display_text, "MILLISECONDS") == 0) display = STEAM_DISPLAY_TIME_MILLISECONDS;

        ISteamUserStats* stats = SteamUserStats();
        // Asynchronous: this returns a call handle, and the leaderboard itself arrives in
        // OnCreateLeaderboard.
        const SteamAPICall_t call = stats ? stats->FindOrCreateLeaderboard(node->id, sort, display) : 0;
        SteamScoreClient* created[3] = {
            new SteamScoreClient(this, LEADERBOARD_FILTER_GLOBAL, node->id),
            new SteamScoreClient(this, BX_STEAM_FILTER_FRIENDS_AS_GLOBAL, node->id),
            new SteamScoreClient(this, LEADERBOARD_FILTER_FRIENDS, node->id),
        };
        {
            std::lock_guard<std::mutex> clients(clients_mutex_);
            for (SteamScoreClient* client : created) ClientList(client->filter).Push(client);
        }
        // Each client listens to the same call and stores the handle for itself. The clients are
        // already listed by now, so a request that comes before the answer gets a "not found"
        // event.
        for (SteamScoreClient* client : created) client->find_result.Set(call);
    }
}

// Takes requests in the order they were queued. What is still queued when the loop stops is left
// for Shutdown to free.
void SteamLeaderboardsImplementation::RunRequests() {
    while (!IsStopping()) {
        ScoreRequest* request = nullptr;
        g_bx->threading->BX_Threading_LockMutex(request_lock_);
        if (request_queue_.Count() > 0) {
            request = request_queue_[0];
            request_queue_.RemoveFirst();
        }
        // Released before the processing, which takes the same lock again. Until ProcessRequest
        // lists it as pending, the request is in no list and belongs to this thread alone;
        // Shutdown waits for the thread, so it is not lost.
        g_bx->threading->BX_Threading_UnlockMutex(request_lock_);
        if (!request) {
            g_bx->threading->BX_Threading_Sleep(1);
            continue;
        }
        ProcessRequest(request);
    }
}

// Turns the stored rank and count into a Steam range, starts the download and passes the request
// on to OnDownloadScore. Each failure on the way sends an error event and deletes the request.
void SteamLeaderboardsImplementation::ProcessRequest(ScoreRequest* request) {
    SteamScoreClient* client = request->client;
    const SteamLeaderboard_t leaderboard = client->leaderboard.load();
    // The program was told an answer would come: it hears that there is none.
    if (leaderboard == 0) {
        BXI_SteamSendLeaderboardErrorEvent(client->category, ReportedFilter(client->filter), kNotFoundReason);
        delete request;
        return;
    }
    // Both friends filters ask for friends, whatever the rank. Only a global request can be
    // centred on the user.
    int data_request = STEAM_REQUEST_GLOBAL;
    if (request->filter != LEADERBOARD_FILTER_GLOBAL)
        data_request = STEAM_REQUEST_FRIENDS;
    else if (request->first_rank == 0)
        data_request = STEAM_REQUEST_AROUND_USER;
    // Computed in 64 bits, as first_rank + count - 1 can exceed a 32-bit int.
    const int64_t count = request->count;
    int64_t start, end;
    if (data_request == STEAM_REQUEST_AROUND_USER) {
        // Offsets relative to the user, who is at 0: a count of 10 gives -5 to 4, a count of 5
        // gives -2 to 2.
        start = -(count / 2);
        end = count - count / 2 - 1;
    } else {
        // Absolute ranks, both ends included: rank 11 with a count of 10 gives 11 to 20. A count
        // below 1 asks for the first rank alone.
        start = request->first_rank;
        end = count < 1 ? start : start + count - 1;
    }

    // Listed as pending before the call is bound, because the handler can run on the main thread
    // right after that, and it removes and deletes the request.
    g_bx->threading->BX_Threading_LockMutex(request_lock_);
    pending_requests_.Push(request);
    g_bx->threading->BX_Threading_UnlockMutex(request_lock_);
    ISteamUserStats* stats = SteamUserStats();
    const SteamAPICall_t call =
        stats ? stats->DownloadLeaderboardEntries(leaderboard, data_request, ClampToInt32(start), ClampToInt32(end))
              : 0;
    // Without a call no handler will ever run, so the request is taken back and ended here.
    if (call == 0) {
        ForgetPending(request);
        BXI_SteamSendLeaderboardErrorEvent(client->category, ReportedFilter(client->filter), kDownloadFailedReason);
        delete request;
        return;
    }
    // From here the request belongs to its handler on the main thread.
    request->download_result.Set(call);
}

// Like RunRequests, but a submit that failed before waits first. The wait happens on this thread,
// so the submits behind it wait too.
void SteamLeaderboardsImplementation::RunSubmits() {
    while (!IsStopping()) {
        ScoreSubmit* submit = nullptr;
        g_bx->threading->BX_Threading_LockMutex(submit_lock_);
        if (submit_queue_.Count() > 0) {
            submit = submit_queue_[0];
            submit_queue_.RemoveFirst();
        }
        g_bx->threading->BX_Threading_UnlockMutex(submit_lock_);
        if (!submit) {
            g_bx->threading->BX_Threading_Sleep(1);
            continue;
        }
        // A second try waits 1 second, a third 2 seconds. If a stop cuts the wait short, the
        // submit is in no list, so it has to be deleted here.
        if (submit->tries > 0 && !SleepUnlessStopping(submit->tries * 1000)) {
            delete submit;
            return;
        }
        ProcessSubmit(submit);
    }
}

void SteamLeaderboardsImplementation::ProcessSubmit(ScoreSubmit* submit) {
    // Counted before the upload, so OnUploadScore compares a number that includes this try.
    ++submit->tries;
    const SteamLeaderboard_t leaderboard = submit->client->leaderboard.load();
    // Before Steam found the leaderboard (or when it never will) there is nothing to upload to:
    // the score is dropped, and said so.
    if (leaderboard == 0) {
        g_bx->BX_Print(1, "OnUploadScore: Score not send, leaderboard '%s' not found.", submit->client->category);
        delete submit;
        return;
    }
    int32_t details[BX_STEAM_DETAIL_VALUES];
    // Copies as many bytes as the local array holds, so the score's details must have at least
    // BX_STEAM_DETAIL_VALUES 32-bit values.
    std::memcpy(details, submit->score->details, sizeof(details));
    g_bx->threading->BX_Threading_LockMutex(submit_lock_);
    pending_submits_.Push(submit);
    g_bx->threading->BX_Threading_UnlockMutex(submit_lock_);
    ISteamUserStats* stats = SteamUserStats();
    // With the keep-best method Steam replaces the player's entry only by a better score, so
    // sending the same score again does no harm.
    const SteamAPICall_t call =
        stats ? stats->UploadLeaderboardScore(leaderboard, STEAM_UPLOAD_KEEP_BEST, submit->score->points, details,
                                              BX_STEAM_DETAIL_VALUES)
              : 0;
    // A refused call has no answer to wait for and is not tried again.
    if (call == 0) {
        ForgetPending(submit);
        g_bx->BX_Print(1, "OnUploadScore: Score not send, %s", "upload refused.");
        delete submit;
        return;
    }
    // From here the submit belongs to OnUploadScore and may be gone at any moment.
    submit->upload_result.Set(call);
}

// Owns the results it is given. It builds the score list, waits for missing names, posts one event
// and frees everything. An empty download still posts a scores event, with a null list and a count
// of 0.
void BX_CALL SteamLeaderboardsImplementation::ProcessDownloadResultsThread(void* user_data) {
    auto* results = static_cast<DownloadResults*>(user_data);
    // Kept aside because results is deleted before the final ThreadEnded.
    SteamLeaderboardsImplementation* self = results->owner;
    const int n = results->count;
    LeaderboardScore* scores = nullptr;
    if (n >= 1) {
        const int size = static_cast<int>(n * sizeof(LeaderboardScore));  // n is at most 100
        scores = static_cast<LeaderboardScore*>(g_bx->BX_AllocateMemory(size));
        if (scores) std::memset(scores, 0, n * sizeof(LeaderboardScore));
    }
    ISteamFriends* friends = SteamFriends();
    // One time limit for the whole download: players whose names are still unknown then are
    // shown without one.
    int waited = 0;
    // Once set, the remaining players are no longer waited for, but the loop runs on to free their
    // details.
    bool stopped = false;
    for (int i = 0; i < n; ++i) {
        const LeaderboardEntry_t& entry = results->entries[i];
        if (scores) {
            LeaderboardScore& score = scores[i];
            // Negative scores and ranks are reported as 0.
            score.points = entry.score < 0 ? 0 : entry.score;
            score.rank = entry.global_rank < 0 ? 0 : entry.global_rank;
            std::memcpy(score.details, results->details[i], sizeof(score.details));
            // A length in bytes, not in values.
            score.details_length = sizeof(score.details);
            score.time = 0;
            bool known = friends != nullptr;
            // True means Steam is still fetching the name. The waited time is shared: if the first
            // player takes 300 milliseconds, the others have 300 less. When it is used up, later
            // players are asked once, without a sleep.
            while (known && friends->RequestUserInformation(entry.user, true)) {
                if (stopped || waited >= BX_STEAM_PERSONA_WAIT_MILLISECONDS || self->IsStopping()) {
                    stopped = stopped || self->IsStopping();
                    known = false;
                    break;
                }
                g_bx->threading->BX_Threading_Sleep(kPersonaPollMilliseconds);
                waited += kPersonaPollMilliseconds;
            }
            BXI_SteamDisplayName(known ? friends->GetFriendPersonaName(entry.user) : nullptr, score.player_name,
                                 sizeof(score.player_name));
            // The same form as player_id_, so the program can compare it with GetPlayerId to find
            // its own entry.
            std::snprintf(score.player_id, 63, "%d", LowSteamId(entry.user));
        }
        delete[] results->details[i];
    }
    // A friends list counts from 1; other lists start at the global rank of their first entry, or
    // 0 when empty.
    const int first_rank =
        results->filter == LEADERBOARD_FILTER_FRIENDS ? 1 : (n > 0 ? results->entries[0].global_rank : 0);
    if (stopped || (!scores && n > 0)) {
        // Shutting down (or out of memory): nobody waits for this answer any more.
        if (scores) g_bx->BX_FreeMemory(scores);
        if (!stopped)
            BXI_SteamSendLeaderboardErrorEvent(results->category, ReportedFilter(results->filter),
                                               kDownloadFailedReason);
    } else {
        BXI_SteamSendLeaderboardScoresEvent(results->category, ReportedFilter(results->filter), first_rank, n, scores,
                                            results->total);
    }
    // The single detail arrays went in the loop; only the table of pointers is left.
    delete[] results->details;
    delete results;
    self->ThreadEnded();
}
