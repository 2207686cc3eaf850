// The Steam module's leaderboards service: one Steam leaderboard per category of
// "leaderboards/leaderboards.xml", found or created once and used through three score clients
// (global, friends, and a friends download that reports itself as global).
//
// Rules:
// - Steam leaderboard calls are made on the module's worker threads, fed by two queues: the
//   request queue under the host lock "STEAM_LEADERBOARDS_REQUEST" and the submit queue under
//   "STEAM_LEADERBOARDS_SUBMIT", each held for one append or one removal. Call results run on
//   the main thread; a download's names are waited for on a thread of its own.
// - A request or submit belongs to its queue, then to its worker until its call result is
//   registered, then to the handler, which frees it or queues it again. Whatever is still
//   queued or waiting for Steam at Shutdown is cancelled and freed there.
// - Every request that answers true ends in exactly one BX_EVENT_LEADERBOARD_SCORES: scores,
//   or an error when the leaderboard is unknown to Steam or the download fails.
// - Shutdown stops the module's threads and waits for them, so that none of them outlives
//   the Steam interfaces or this object; the host's shutdown signal stops them as well.
// - The client lists only grow (on the initialisation thread) and are read under their own
//   lock; a client lives as long as this object.
// - The host initialises the modules before res:// is a search path, so the initialisation
//   thread reads the categories file only after the first frame's Update: by then the host's
//   start-up is complete and a loose file is found.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/util/array.h"
#include "braxo/braxo.h"
#include "braxo/extension_module.h"
#include "steam_api.h"

constexpr const char* BX_STEAM_LEADERBOARDS_REQUEST_LOCK = "STEAM_LEADERBOARDS_REQUEST";
constexpr const char* BX_STEAM_LEADERBOARDS_SUBMIT_LOCK = "STEAM_LEADERBOARDS_SUBMIT";
// The friends download that reports filter 0.
constexpr int BX_STEAM_FILTER_FRIENDS_AS_GLOBAL = 2;
constexpr int BX_STEAM_MAX_DOWNLOADED_ENTRIES = 100;
constexpr int BX_STEAM_DETAIL_VALUES = 47;  // 188 bytes
constexpr int BX_STEAM_MAX_UPLOAD_TRIES = 10;
// How long a download's thread waits for Steam to know its players' names.
constexpr int BX_STEAM_PERSONA_WAIT_MILLISECONDS = 5000;

class SteamLeaderboardsImplementation;

class SteamScoreClient {
public:
    SteamScoreClient(SteamLeaderboardsImplementation* owner, int filter, const char* category);
    SteamScoreClient(const SteamScoreClient&) = delete;
    SteamScoreClient& operator=(const SteamScoreClient&) = delete;

    void OnCreateLeaderboard(LeaderboardFindResult_t* result, bool io_failure);

    SteamCallResult<SteamScoreClient, LeaderboardFindResult_t> find_result;
    int32_t filter;
    char category[32];
    // Written on the main thread when Steam answers, read by the workers.
    std::atomic<SteamLeaderboard_t> leaderboard{0};
    SteamLeaderboardsImplementation* owner;
};

struct ScoreRequest {
    ScoreRequest(int first_rank, int count, int filter, SteamScoreClient* client);
    void OnDownloadScore(LeaderboardScoresDownloaded_t* result, bool io_failure);

    int32_t first_rank;  // 0: around the user
    int32_t count;
    int32_t filter;  // as requested
    SteamScoreClient* client;
    SteamCallResult<ScoreRequest, LeaderboardScoresDownloaded_t> download_result;
};

struct ScoreSubmit {
    ScoreSubmit(const LeaderboardScore& score, SteamScoreClient* client);
    ~ScoreSubmit();
    void OnUploadScore(LeaderboardScoreUploaded_t* result, bool io_failure);

    LeaderboardScore* score;  // heap copy
    int32_t tries = 0;
    SteamScoreClient* client;
    SteamCallResult<ScoreSubmit, LeaderboardScoreUploaded_t> upload_result;
};

// What a download hands to its results thread.
struct DownloadResults {
    int32_t count;
    int32_t total;
    LeaderboardEntry_t entries[BX_STEAM_MAX_DOWNLOADED_ENTRIES];
    int32_t** details;  // count buffers of BX_STEAM_DETAIL_VALUES values
    int32_t filter;     // the client's
    char category[32];
    SteamLeaderboardsImplementation* owner;
};

class SteamLeaderboardsImplementation : public LeaderboardsImplementation {
public:
    SteamLeaderboardsImplementation();
    ~SteamLeaderboardsImplementation() override;
    SteamLeaderboardsImplementation(const SteamLeaderboardsImplementation&) = delete;
    SteamLeaderboardsImplementation& operator=(const SteamLeaderboardsImplementation&) = delete;

    int GetType() override { return IMPLEMENTATION_TYPE_LEADERBOARDS; }
    const char* GetName() override { return "Steam"; }
    bool Initialize() override;
    void Shutdown() override;
    void Update() override { frame_seen_.store(true); }
    bool IsAvailable() override { return true; }

    void SubmitScore(int local_player, LeaderboardScore score, const char* category) override;
    bool RequestScores(int first_rank, int count, int filter, const char* category) override;
    bool RequestScoresAroundUserRank(int local_player, int count, const char* category) override;
    const char* GetPlayerId(int local_player) override;
    bool ReservedQueryA() override { return false; }
    void ReservedCommand(const char*) override {}
    void Login(int) override {}
    int GetLoginState(int local_player) override;
    bool ReservedQueryB() override { return false; }
    void ShowLeaderboards(int, const char*) override {}
    int ReservedNumber() override { return 30; }

    SteamScoreClient* FindScoreClient(const char* category, int filter);
    // The number of clients of a filter's list (for the start-up check of callers and tests).
    int CountScoreClients(int filter);

    // Queue hand-over; the callers of the Queue* operations hold the queue's lock.
    void QueueScoreRequest(ScoreRequest* request);
    void QueueScoreSubmit(ScoreSubmit* submit);
    void RequeueScoreSubmit(ScoreSubmit* submit);
    // A handler is done with its request or submit: it no longer waits for Steam.
    void ForgetPending(ScoreRequest* request);
    void ForgetPending(ScoreSubmit* submit);

    static void BX_CALL InitializeThread(void* user_data);
    static void BX_CALL RequestScoreThread(void* user_data);
    static void BX_CALL SubmitScoreThread(void* user_data);
    static void BX_CALL ProcessDownloadResultsThread(void* user_data);

    // Starts a thread of this object and counts it; false when the host could not start it.
    bool StartThread(const char* name, BX_ThreadFunction entry, void* user_data);
    // True once the host signalled shutdown or Shutdown began.
    bool IsStopping();

private:
    BXArray<SteamScoreClient*>& ClientList(int filter);
    void RunInitialization();
    void RunRequests();
    void RunSubmits();
    void ProcessRequest(ScoreRequest* request);
    void ProcessSubmit(ScoreSubmit* submit);
    // Sleeps in short slices, stopping early when the module stops; false when stopped.
    bool SleepUnlessStopping(int milliseconds);
    void ThreadEnded();

    BXArray<SteamScoreClient*> global_clients_;
    BXArray<SteamScoreClient*> friends_clients_;
    BXArray<SteamScoreClient*> friends_as_global_clients_;
    char* player_id_ = nullptr;

    std::mutex clients_mutex_;  // guards the three lists
    BXMutex* request_lock_ = nullptr;
    BXMutex* submit_lock_ = nullptr;
    // Under the queue locks: what is queued, and what waits for its call result.
    BXArray<ScoreRequest*> request_queue_;
    BXArray<ScoreSubmit*> submit_queue_;
    BXArray<ScoreRequest*> pending_requests_;
    BXArray<ScoreSubmit*> pending_submits_;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> frame_seen_{false};
    std::mutex threads_mutex_;
    std::condition_variable threads_ended_;
    int live_threads_ = 0;
};

// The module's copies of the host's leaderboard event senders (same texts, same ownership:
// the score array is handed over when count is not 0).
void BXI_SteamSendLeaderboardScoresEvent(const char* category, int filter, int first_rank, int count,
                                         LeaderboardScore* scores, int total);
void BXI_SteamSendLeaderboardErrorEvent(const char* category, int filter, const char* reason);
