// The Steam client library surface the Steam module uses, declared once for the module and for
// the stand-in library the tests run it against: the flat entry points, the interfaces with the
// methods the module calls, the callback and call-result records and the base classes the
// module's handlers derive from. Only what the module calls is here; record layouts are ours.
//
// Rules:
// - Every Steam call of the module goes through this header, so the surface stays in one place.
// - Interfaces come from the context (SteamContext()); a missing interface reads as null, and
//   the context is all-or-nothing: when one interface cannot be had, every accessor answers null.
// - Callbacks and call results run only inside SteamAPI_RunCallbacks, on its calling thread.
//   Registration works from any thread, before SteamAPI_Init and after SteamAPI_Shutdown.
// - A call result fires once: its registration is taken out before its handler runs, so the
//   handler may register the object again or delete it.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(_WIN32)
#if defined(STEAM_API_BUILDING)
#define STEAM_API_EXPORT __declspec(dllexport)
#else
#define STEAM_API_EXPORT __declspec(dllimport)
#endif
#else
#define STEAM_API_EXPORT __attribute__((visibility("default")))
#endif

typedef int32_t HSteamUser;
typedef int32_t HSteamPipe;
typedef uint64_t SteamAPICall_t;             // 0: no call
typedef uint64_t SteamLeaderboard_t;         // 0: no leaderboard
typedef uint64_t SteamLeaderboardEntries_t;  // a downloaded set of entries
typedef uint64_t UGCQueryHandle_t;
typedef uint64_t UGCUpdateHandle_t;
typedef uint64_t PublishedFileId_t;
typedef uint64_t SteamId_t;

typedef void (*SteamAPIWarningMessageHook_t)(int severity, const char* text);

// Result codes the module tells apart.
enum : int32_t {
    STEAM_RESULT_OK = 1,
    STEAM_RESULT_FAIL = 2,
    STEAM_RESULT_INVALID_PARAM = 8,  // statistics store: some values failed to validate
    STEAM_RESULT_FILE_NOT_FOUND = 9,
    STEAM_RESULT_TIMEOUT = 16,
};

enum : int32_t {
    STEAM_OVERLAY_POSITION_TOP_RIGHT = 1,
    STEAM_OVERLAY_STORE_FLAG_NONE = 0,
    STEAM_SORT_ASCENDING = 1,
    STEAM_SORT_DESCENDING = 2,
    STEAM_DISPLAY_NUMERIC = 1,
    STEAM_DISPLAY_TIME_SECONDS = 2,
    STEAM_DISPLAY_TIME_MILLISECONDS = 3,
    STEAM_REQUEST_GLOBAL = 0,
    STEAM_REQUEST_AROUND_USER = 1,
    STEAM_REQUEST_FRIENDS = 2,
    STEAM_UPLOAD_KEEP_BEST = 1,
    STEAM_WORKSHOP_FILE_COMMUNITY = 0,
    STEAM_VISIBILITY_PUBLIC = 0,
    STEAM_VISIBILITY_FRIENDS_ONLY = 1,
    STEAM_VISIBILITY_PRIVATE = 2,
    STEAM_UPDATE_STATUS_INVALID = 0,
};

// Item state bits (ISteamUGC::GetItemState).
enum : uint32_t {
    k_EItemStateInstalled = 4,
    k_EItemStateNeedsUpdate = 8,
    k_EItemStateDownloading = 16,
};

enum { STEAM_LEADERBOARD_DETAILS_MAX = 64, STEAM_UGC_TITLE_SIZE = 129, STEAM_UGC_DESCRIPTION_SIZE = 8000 };

// ---------------------------------------------------------------------------------------------
// Records. Each callback or call-result record names its id.

struct GameOverlayActivated_t {
    static constexpr int callback_id = 331;
    uint8_t active;
};

struct UserStatsReceived_t {
    static constexpr int callback_id = 1101;
    uint64_t game_id;
    int32_t result;
    SteamId_t user;
};

struct UserStatsStored_t {
    static constexpr int callback_id = 1102;
    uint64_t game_id;
    int32_t result;
};

struct UserAchievementStored_t {
    static constexpr int callback_id = 1103;
    uint64_t game_id;
    char achievement[128];
};

struct LeaderboardFindResult_t {
    static constexpr int callback_id = 1104;
    SteamLeaderboard_t leaderboard;
    uint8_t found;
};

struct LeaderboardScoresDownloaded_t {
    static constexpr int callback_id = 1105;
    SteamLeaderboard_t leaderboard;
    SteamLeaderboardEntries_t entries;
    int32_t entry_count;
};

struct LeaderboardScoreUploaded_t {
    static constexpr int callback_id = 1106;
    uint8_t success;
    SteamLeaderboard_t leaderboard;
    int32_t score;
};

struct SteamUGCQueryCompleted_t {
    static constexpr int callback_id = 3401;
    UGCQueryHandle_t query;
    int32_t result;
    uint32_t results_returned;
};

struct CreateItemResult_t {
    static constexpr int callback_id = 3403;
    int32_t result;
    PublishedFileId_t published_id;
};

struct SubmitItemUpdateResult_t {
    static constexpr int callback_id = 3404;
    int32_t result;
};

struct LeaderboardEntry_t {
    SteamId_t user;
    int32_t global_rank;
    int32_t score;
    int32_t details_count;
    uint64_t content;
};

struct SteamUGCDetails_t {
    PublishedFileId_t published_id;
    int32_t result;
    char title[STEAM_UGC_TITLE_SIZE];
    char description[STEAM_UGC_DESCRIPTION_SIZE];
};

struct SteamParamStringArray_t {
    const char** strings;
    int32_t count;
};

// ---------------------------------------------------------------------------------------------
// Interfaces.

class ISteamClient {
public:
    // The interface of the version text for the user and pipe, or null.
    virtual void* GetISteamGenericInterface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;

protected:
    ~ISteamClient() = default;
};

class ISteamUser {
public:
    virtual SteamId_t GetSteamID() = 0;
    virtual bool BLoggedOn() = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamFriends {
public:
    virtual void ActivateGameOverlayToStore(uint32_t app_id, int32_t flag) = 0;
    virtual const char* GetFriendPersonaName(SteamId_t user) = 0;  // may be null
    // True while the information is still being fetched (a callback follows).
    virtual bool RequestUserInformation(SteamId_t user, bool name_only) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;

protected:
    ~ISteamFriends() = default;
};

class ISteamUtils {
public:
    virtual void SetOverlayNotificationPosition(int32_t position) = 0;
    virtual uint32_t GetAppID() = 0;
    virtual uint32_t GetServerRealTime() = 0;
    virtual bool IsOverlayEnabled() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;  // may be null

protected:
    ~ISteamApps() = default;
};

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    // Leaves *value unchanged and answers false for an unknown statistic.
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetAchievement(const char* id) = 0;
    virtual bool StoreStats() = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;
    virtual int GetLeaderboardEntryCount(SteamLeaderboard_t leaderboard) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t request, int start,
                                                      int end) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntriesForUsers(SteamLeaderboard_t leaderboard, SteamId_t* users,
                                                              int count) = 0;
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                               LeaderboardEntry_t* entry, int32_t* details, int details_max) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, int32_t method, int32_t score,
                                                  const int32_t* details, int details_count) = 0;

protected:
    ~ISteamUserStats() = default;
};

class ISteamRemoteStorage {
public:
    virtual bool SetCloudEnabledForApp(bool enabled) = 0;
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual int32_t FileRead(const char* name, void* buffer, int32_t size) = 0;
    virtual bool FileDelete(const char* name) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

class ISteamUGC {
public:
    virtual uint32_t GetNumSubscribedItems() = 0;
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t max) = 0;
    virtual UGCQueryHandle_t CreateQueryUGCDetailsRequest(PublishedFileId_t* ids, uint32_t count) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t id) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) = 0;
    virtual bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* size, char* folder, uint32_t folder_size,
                                    uint32_t* time_stamp) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t id) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) = 0;
    virtual int32_t GetItemUpdateProgress(UGCUpdateHandle_t handle, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamAPICall_t CreateItem(uint32_t app_id, int32_t file_type) = 0;
    virtual UGCUpdateHandle_t StartItemUpdate(uint32_t app_id, PublishedFileId_t id) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t handle, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t handle, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t handle, int32_t visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t handle, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t handle, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char* change_note) = 0;

protected:
    ~ISteamUGC() = default;
};

// ---------------------------------------------------------------------------------------------
// Callback objects. The library calls Run on the thread inside SteamAPI_RunCallbacks.

class SteamCallbackBase {
public:
    virtual ~SteamCallbackBase() = default;
    virtual void Run(void* record) = 0;                                           // a callback
    virtual void Run(void* record, bool io_failure, SteamAPICall_t call) = 0;     // a call result
    virtual int GetCallbackSizeBytes() = 0;
};

// ---------------------------------------------------------------------------------------------
// Flat entry points.

extern "C" {
STEAM_API_EXPORT bool SteamAPI_Init(void);
STEAM_API_EXPORT void SteamAPI_Shutdown(void);
STEAM_API_EXPORT bool SteamAPI_IsSteamRunning(void);
STEAM_API_EXPORT void SteamAPI_RunCallbacks(void);
STEAM_API_EXPORT void SteamAPI_RegisterCallback(SteamCallbackBase* callback, int callback_id);
STEAM_API_EXPORT void SteamAPI_UnregisterCallback(SteamCallbackBase* callback);
// Registering an object again replaces its earlier registration.
STEAM_API_EXPORT void SteamAPI_RegisterCallResult(SteamCallbackBase* result, SteamAPICall_t call);
STEAM_API_EXPORT void SteamAPI_UnregisterCallResult(SteamCallbackBase* result, SteamAPICall_t call);
STEAM_API_EXPORT HSteamUser SteamAPI_GetHSteamUser(void);
STEAM_API_EXPORT HSteamPipe SteamAPI_GetHSteamPipe(void);
STEAM_API_EXPORT void* SteamInternal_CreateInterface(const char* version);
// Fills the record's context through its fill function when the library started or stopped
// since the last fill (or never filled it), and answers the context.
STEAM_API_EXPORT void* SteamInternal_ContextInit(void* context_init);
}

// ---------------------------------------------------------------------------------------------
// The context: the interfaces for the current user and pipe.

struct SteamContext {
    ISteamClient* client;
    ISteamUser* user;
    ISteamFriends* friends;
    ISteamUtils* utils;
    void* matchmaking;
    void* matchmaking_servers;
    ISteamUserStats* user_stats;
    ISteamApps* apps;
    void* networking;
    ISteamRemoteStorage* remote_storage;
    void* screenshots;
    void* http;
    void* unified_messages;
    void* controller;
    ISteamUGC* ugc;
    void* app_list;
    void* music;
    void* music_remote;
    void* html_surface;
    void* inventory;
    void* video;
    void* parental_settings;
};

// What SteamInternal_ContextInit works on: the fill function, the library's generation the
// context was filled for, and the context.
struct SteamContextInit {
    void (*fill)(SteamContext* context);
    uint64_t generation;
    SteamContext context;
};

// Obtains the client and all interfaces, or leaves the whole context null.
inline void SteamFillContext(SteamContext* context) {
    *context = SteamContext{};
    auto* client = static_cast<ISteamClient*>(SteamInternal_CreateInterface("SteamClient017"));
    if (!client) return;
    HSteamUser user = SteamAPI_GetHSteamUser();
    HSteamPipe pipe = SteamAPI_GetHSteamPipe();
    SteamContext c{};
    c.client = client;
    void** slots[] = {
        reinterpret_cast<void**>(&c.user), reinterpret_cast<void**>(&c.friends), reinterpret_cast<void**>(&c.utils),
        &c.matchmaking, &c.matchmaking_servers, reinterpret_cast<void**>(&c.user_stats),
        reinterpret_cast<void**>(&c.apps), &c.networking, reinterpret_cast<void**>(&c.remote_storage),
        &c.screenshots, &c.http, &c.unified_messages, &c.controller, reinterpret_cast<void**>(&c.ugc),
        &c.app_list, &c.music, &c.music_remote, &c.html_surface, &c.inventory, &c.video, &c.parental_settings,
    };
    static const char* const versions[] = {
        "SteamUser019", "SteamFriends015", "SteamUtils009", "SteamMatchMaking009", "SteamMatchMakingServers002",
        "STEAMUSERSTATS_INTERFACE_VERSION011", "STEAMAPPS_INTERFACE_VERSION008", "SteamNetworking005",
        "STEAMREMOTESTORAGE_INTERFACE_VERSION014", "STEAMSCREENSHOTS_INTERFACE_VERSION003",
        "STEAMHTTP_INTERFACE_VERSION002", "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", "SteamController005",
        "STEAMUGC_INTERFACE_VERSION010", "STEAMAPPLIST_INTERFACE_VERSION001", "STEAMMUSIC_INTERFACE_VERSION001",
        "STEAMMUSICREMOTE_INTERFACE_VERSION001", "STEAMHTMLSURFACE_INTERFACE_VERSION_004",
        "STEAMINVENTORY_INTERFACE_V002", "STEAMVIDEO_INTERFACE_V002", "STEAMPARENTALSETTINGS_INTERFACE_VERSION001",
    };
    static_assert(sizeof slots / sizeof slots[0] == sizeof versions / sizeof versions[0], "one slot per version");
    for (unsigned i = 0; i < sizeof versions / sizeof versions[0]; ++i) {
        *slots[i] = client->GetISteamGenericInterface(user, pipe, versions[i]);
        if (!*slots[i]) return;
    }
    *context = c;
}

// The context of this library (module). Safe from any thread.
inline SteamContext* SteamGetContext() {
    static SteamContextInit init = {SteamFillContext, 0, {}};
    return static_cast<SteamContext*>(SteamInternal_ContextInit(&init));
}

inline ISteamClient* SteamClient() { return SteamGetContext()->client; }
inline ISteamUser* SteamUser() { return SteamGetContext()->user; }
inline ISteamFriends* SteamFriends() { return SteamGetContext()->friends; }
inline ISteamUtils* SteamUtils() { return SteamGetContext()->utils; }
inline ISteamUserStats* SteamUserStats() { return SteamGetContext()->user_stats; }
inline ISteamApps* SteamApps() { return SteamGetContext()->apps; }
inline ISteamRemoteStorage* SteamRemoteStorage() { return SteamGetContext()->remote_storage; }
inline ISteamUGC* SteamUGC() { return SteamGetContext()->ugc; }

// ---------------------------------------------------------------------------------------------
// Handler bindings for the module's objects.

// A callback bound to a member function of an object; Register/Unregister on the main thread.
template <class Owner, class Record>
class SteamCallback final : public SteamCallbackBase {
public:
    typedef void (Owner::*Handler)(Record* record);
    SteamCallback(Owner* owner, Handler handler) : owner_(owner), handler_(handler) {}
    ~SteamCallback() override { Unregister(); }
    SteamCallback(const SteamCallback&) = delete;
    SteamCallback& operator=(const SteamCallback&) = delete;

    void Register() {
        if (registered_) return;
        SteamAPI_RegisterCallback(this, Record::callback_id);
        registered_ = true;
    }
    void Unregister() {
        if (!registered_) return;
        SteamAPI_UnregisterCallback(this);
        registered_ = false;
    }
    bool IsRegistered() const { return registered_; }

    void Run(void* record) override { (owner_->*handler_)(static_cast<Record*>(record)); }
    void Run(void* record, bool, SteamAPICall_t) override { Run(record); }
    int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(Record)); }

private:
    Owner* owner_;
    Handler handler_;
    bool registered_ = false;
};

// A call result bound to a member function of an object. Set may be called from any thread; a
// Set made inside or after the handler stands. The handler may delete the owner (and with it
// this object): nothing of it is touched after the handler returns.
template <class Owner, class Record>
class SteamCallResult final : public SteamCallbackBase {
public:
    typedef void (Owner::*Handler)(Record* record, bool io_failure);
    SteamCallResult(Owner* owner, Handler handler) : owner_(owner), handler_(handler) {}
    ~SteamCallResult() override { Cancel(); }
    SteamCallResult(const SteamCallResult&) = delete;
    SteamCallResult& operator=(const SteamCallResult&) = delete;

    // Replaces an earlier registration; call 0 registers nothing.
    void Set(SteamAPICall_t call) {
        Cancel();
        if (call == 0) return;
        call_.store(call);
        SteamAPI_RegisterCallResult(this, call);
    }
    void Cancel() {
        SteamAPICall_t call = call_.exchange(0);
        if (call != 0) SteamAPI_UnregisterCallResult(this, call);
    }
    bool IsActive() const { return call_.load() != 0; }

    void Run(void* record) override { Run(record, false, call_.load()); }
    void Run(void* record, bool io_failure, SteamAPICall_t call) override {
        call_.compare_exchange_strong(call, 0);
        (owner_->*handler_)(static_cast<Record*>(record), io_failure);
    }
    int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(Record)); }

private:
    Owner* owner_;
    Handler handler_;
    std::atomic<SteamAPICall_t> call_{0};
};
