// The Steam client library surface the Steam module uses, declared once for the module and for
// the stand-in library the tests run it against: the flat entry points, the interfaces of the
// versions the module obtains, the callback and call-result records and the base class the
// module's handlers derive from. The module runs against the real library, steam_api64.dll,
// which is built with the Microsoft x64 C++ ABI; the module is built by mingw g++, whose C++
// ABI is the Itanium one. The declarations are written so that both produce the same objects:
// - Interfaces: every virtual method of the interface version, in the library's vtable order
//   (steam_api_slots.h lists them, those the module never calls included, so each slot holds
//   what the library has there). Under the Itanium rules a vtable follows declaration order
//   exactly, so the lists are already in the Microsoft order: overloads of one name grouped at
//   the first one, the last declared first.
// - No virtual destructor anywhere: the library's classes have none, and under the Itanium
//   rules one would take two slots at its place.
// - A member function returning a class (a Steam id) returns it, under the Microsoft rules,
//   through a hidden pointer that comes after `this` and is answered back; mingw would return
//   8 bytes in a register. Those methods therefore take the pointer as their first parameter.
// - A Steam id passed by value travels as its 64 bits (an 8-byte class goes in a register).
// - Records: the library's packing for callbacks on Windows (8), and a Steam id inside a record
//   is byte-aligned (SteamIdValue), as the library's own id class is.
// The native build uses the same declarations for the module and its stand-in, so the two stay
// consistent there; the layout test of tests/modules/steam checks them against the library's
// facts (slots, record fields, callback ids).
//
// Rules:
// - Every Steam call of the module goes through this header, so the surface stays in one place.
// - Interfaces come from the context (SteamGetContext()); a missing interface reads as null, and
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
typedef uint32_t (*SteamCallbackCheck_t)(int callback_id);

// A Steam id as the library's id class lays it out: 8 bytes, byte-aligned.
#pragma pack(push, 1)
struct SteamIdValue {
    uint64_t bits;
    SteamIdValue() = default;
    constexpr SteamIdValue(SteamId_t id) : bits(id) {}
    constexpr operator SteamId_t() const { return bits; }
};
#pragma pack(pop)
static_assert(sizeof(SteamIdValue) == 8 && alignof(SteamIdValue) == 1, "the library's id layout");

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

enum {
    STEAM_LEADERBOARD_DETAILS_MAX = 64,
    STEAM_STAT_NAME_SIZE = 128,
    STEAM_UGC_TITLE_SIZE = 129,
    STEAM_UGC_DESCRIPTION_SIZE = 8000,
    STEAM_UGC_TAGS_SIZE = 1025,
    STEAM_UGC_FILE_NAME_SIZE = 260,
    STEAM_UGC_URL_SIZE = 256,
};

// ---------------------------------------------------------------------------------------------
// Records, packed as the library packs its callback records on Windows. Each callback or
// call-result record names its id. Fields the module does not read are kept for the layout.

#pragma pack(push, 8)

struct GameOverlayActivated_t {
    static constexpr int callback_id = 331;
    uint8_t active;
};

struct UserStatsReceived_t {
    static constexpr int callback_id = 1101;
    uint64_t game_id;
    int32_t result;
    SteamIdValue user;
};

struct UserStatsStored_t {
    static constexpr int callback_id = 1102;
    uint64_t game_id;
    int32_t result;
};

struct UserAchievementStored_t {
    static constexpr int callback_id = 1103;
    uint64_t game_id;
    bool group_achievement;
    char achievement[STEAM_STAT_NAME_SIZE];
    uint32_t progress;
    uint32_t max_progress;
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
    uint8_t score_changed;
    int32_t global_rank_new;
    int32_t global_rank_previous;
};

struct SteamUGCQueryCompleted_t {
    static constexpr int callback_id = 3401;
    UGCQueryHandle_t query;
    int32_t result;
    uint32_t results_returned;
    uint32_t total_matching;
    bool cached;
};

struct CreateItemResult_t {
    static constexpr int callback_id = 3403;
    int32_t result;
    PublishedFileId_t published_id;
    bool needs_legal_agreement;
};

struct SubmitItemUpdateResult_t {
    static constexpr int callback_id = 3404;
    int32_t result;
    bool needs_legal_agreement;
    PublishedFileId_t published_id;
};

struct LeaderboardEntry_t {
    SteamIdValue user;
    int32_t global_rank;
    int32_t score;
    int32_t details_count;
    uint64_t content;
};

struct SteamUGCDetails_t {
    PublishedFileId_t published_id;
    int32_t result;
    int32_t file_type;
    uint32_t creator_app_id;
    uint32_t consumer_app_id;
    char title[STEAM_UGC_TITLE_SIZE];
    char description[STEAM_UGC_DESCRIPTION_SIZE];
    uint64_t owner;
    uint32_t time_created;
    uint32_t time_updated;
    uint32_t time_added;
    int32_t visibility;
    bool banned;
    bool accepted;
    bool tags_truncated;
    char tags[STEAM_UGC_TAGS_SIZE];
    uint64_t file;
    uint64_t preview_file;
    char file_name[STEAM_UGC_FILE_NAME_SIZE];
    int32_t file_size;
    int32_t preview_file_size;
    char url[STEAM_UGC_URL_SIZE];
    uint32_t votes_up;
    uint32_t votes_down;
    float score;
    uint32_t children;
};

struct SteamParamStringArray_t {
    const char** strings;
    int32_t count;
};

#pragma pack(pop)

// ---------------------------------------------------------------------------------------------
// Interfaces of the versions SteamFillContext asks for, their slots from steam_api_slots.h.

#include "steam_api_slots.h"

#define STEAM_DECLARE_SLOT(type, name, parameters) virtual type name parameters = 0;

class ISteamClient {  // SteamClient017
public:
    STEAM_CLIENT_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

protected:
    ~ISteamClient() = default;
};

class ISteamUser {  // SteamUser019
public:
    STEAM_USER_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

    // The user's Steam id (the slot's result through the hidden pointer).
    SteamId_t GetSteamID() {
        SteamIdValue id(0);
        GetSteamID(&id);
        return id;
    }

protected:
    ~ISteamUser() = default;
};

class ISteamFriends {  // SteamFriends015; GetFriendPersonaName may answer null
public:
    STEAM_FRIENDS_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

protected:
    ~ISteamFriends() = default;
};

class ISteamUtils {  // SteamUtils009
public:
    STEAM_UTILS_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

protected:
    ~ISteamUtils() = default;
};

class ISteamApps {  // STEAMAPPS_INTERFACE_VERSION008; GetCurrentGameLanguage may answer null
public:
    STEAM_APPS_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

protected:
    ~ISteamApps() = default;
};

class ISteamUserStats {  // STEAMUSERSTATS_INTERFACE_VERSION011; GetStat leaves the value of an unknown name
public:
    STEAM_USER_STATS_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

protected:
    ~ISteamUserStats() = default;
};

class ISteamRemoteStorage {  // STEAMREMOTESTORAGE_INTERFACE_VERSION014
public:
    STEAM_REMOTE_STORAGE_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

protected:
    ~ISteamRemoteStorage() = default;
};

class ISteamUGC {  // STEAMUGC_INTERFACE_VERSION010
public:
    STEAM_UGC_SLOTS(STEAM_DECLARE_SLOT, STEAM_DECLARE_SLOT)

protected:
    ~ISteamUGC() = default;
};

#undef STEAM_DECLARE_SLOT

// ---------------------------------------------------------------------------------------------
// Callback objects. The library calls Run on the thread inside SteamAPI_RunCallbacks, and keeps
// its own bookkeeping in the two fields: 16 bytes in all, the vtable, flags at 8, id at 12.

class SteamCallbackBase {
public:
    virtual void Run(void* record, bool io_failure, SteamAPICall_t call) = 0;  // a call result
    virtual void Run(void* record) = 0;                                         // a callback
    virtual int GetCallbackSizeBytes() = 0;

    uint8_t flags = 0;        // the library's: 1 registered, 2 game server (never set here)
    int32_t callback_id = 0;  // the record's id, which the library reads for call results

protected:
    explicit SteamCallbackBase(int id) : callback_id(id) {}
    ~SteamCallbackBase() = default;
    SteamCallbackBase(const SteamCallbackBase&) = delete;
    SteamCallbackBase& operator=(const SteamCallbackBase&) = delete;
};

// ---------------------------------------------------------------------------------------------
// Flat entry points: exactly the ones the module imports (steam_api64.def lists them again for
// the import library).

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
    SteamCallback(Owner* owner, Handler handler)
        : SteamCallbackBase(Record::callback_id), owner_(owner), handler_(handler) {}
    ~SteamCallback() { Unregister(); }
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
    SteamCallResult(Owner* owner, Handler handler)
        : SteamCallbackBase(Record::callback_id), owner_(owner), handler_(handler) {}
    ~SteamCallResult() { Cancel(); }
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
