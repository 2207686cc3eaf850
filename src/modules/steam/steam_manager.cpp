/*
 * Connects the host to Steam: it starts the Steam API once, then answers text commands with text
 * results. Initialize builds the achievements object, marks the module ready and reports the
 * outcome as a login event. CallFunction picks a handler by command name, and the GameCenter
 * command picks again by the first token of its argument. Results live in static buffers or
 * literals, so callers never free them, but a later call can overwrite a buffer. Overlay changes
 * arrive through a callback registered at load and are delivered while the host issues the
 * RunCallbacks command.
 */
#include "steam_manager.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/util/strings.h"
#include "steam_achievements.h"
#include "steam_host.h"

// Set near the end of a successful Initialize; until then the statistics commands do nothing and
// return null.
bool SteamManager::initialised = false;
std::atomic<bool> SteamManager::overlay_active{false};
// Null until SteamAPI_Init has succeeded, so UnlockAchievement tests it before use.
SteamAchievements* SteamManager::achievements = nullptr;

namespace {

// The overlay callback lives as long as the library: registered at load, unregistered (if it
// was registered) at unload by its destructor.
SteamManager g_overlay_owner;
SteamCallback<SteamManager, GameOverlayActivated_t> g_overlay_callback(&g_overlay_owner,
                                                                      &SteamManager::OnGameOverlayActivated);

// Must stay below g_overlay_callback: globals of one source file are constructed in order of
// definition, and Register needs a constructed callback.
struct LibraryLoad {
    LibraryLoad() {
        SteamManager::initialised = false;
        SteamManager::overlay_active = false;
        g_overlay_callback.Register();
    }
} g_library_load;

char g_player_id[64];
char g_online_id[64];
char g_server_time[64];
// A ring of eight results: a text returned by GetStatisticsInt stays intact until the eighth later
// successful read reuses its slot.
char g_statistics[8][128];
int g_next_statistic = 0;

struct LanguageRow {
    const char* steam;
    const char* code;
};

// Looked up down the first pair of columns of the table, then the second, then the third.
const LanguageRow kLanguages[] = {
    {"brazilian", "pt-BR"}, {"bulgarian", "bg"}, {"czech", "cs"},      {"danish", "da"},  {"dutch", "nl"},
    {"english", "en"},      {"finnish", "fi"},   {"french", "fr"},     {"german", "de"},  {"greek", "gr"},
    {"hungarian", "hu"},    {"italian", "it"},   {"japanese", "ja"},   {"koreana", "ko"}, {"norwegian", "no"},
    {"polish", "pl"},       {"portuguese", "pt"}, {"romanian", "ro"},  {"russian", "ru"}, {"schinese", "zh-CN"},
    {"spanish", "es"},      {"swedish", "se"},   {"tchinese", "zh-TW"}, {"thai", "th"},   {"turkish", "tr"},
    {"arabic", "ar"},       {"ukrainian", "uk"},
};

// A decimal integer from the leading characters of the text (an optional '-' when signed),
// stopping at the first other character; accumulated in 64 bits and clamped to the range, so
// long digit runs saturate instead of wrapping. 0 for a null or empty text.
int64_t ParseDecimal(const char* text, bool is_signed, int64_t min, int64_t max) {
    if (!text) return 0;
    bool negative = false;
    // For an unsigned parse the '-' is left in place and ends the loop at once, so "-5" gives 0.
    if (is_signed && *text == '-') {
        negative = true;
        ++text;
    }
    int64_t value = 0;
    // The limit is a magnitude. For INT32_MIN it is 2147483648, which fits only because the
    // negation is done in 64 bits.
    const int64_t limit = negative ? -min : max;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Once past the limit the value is frozen while the remaining digits are skipped. With a
        // maximum of 4294967295, "99999999999" stops growing at 9999999999 and is then clamped to
        // 4294967295.
        if (value <= limit) value = value * 10 + (*text - '0');  // stays far below INT64_MAX
    }
    if (value > limit) value = limit;
    return negative ? -value : value;
}

// Keeps the low 32 bits of the 64-bit id and reinterprets them as signed, so 0x80000001 prints as
// -2147483647.
int32_t LowWord(SteamId_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id & 0xffffffffu)); }

// A success carries a player id and no error, a failure the reverse. The event holds the pointers
// as given; the callers here pass a static buffer or a literal, which outlive the call.
void PostLogin(bool success, const char* player_id, const char* error) {
    BX_Event event;
    g_bx->BX_InitEvent(&event, BX_EVENT_LOGIN);
    event.payload.login.success = success ? 1 : 0;
    event.payload.login.player_id = player_id;
    event.payload.login.error = error;
    g_bx->BX_PostEvent(&event);
}

void OpenStore(const char* field) {
    const char* text = field ? field : "";
    ISteamUtils* utils = SteamUtils();
    if (text[0] && utils && utils->IsOverlayEnabled()) {
        if (ISteamFriends* friends = SteamFriends())
            friends->ActivateGameOverlayToStore(static_cast<uint32_t>(ParseDecimal(text, false, 0, UINT32_MAX)),
                                                STEAM_OVERLAY_STORE_FLAG_NONE);
        return;
    }
    // The page is opened by the shell: only the id's digits go into the address, and the
    // address is bounded by its buffer.
    size_t digits = std::strspn(text, "0123456789");
    char url[256];
    std::snprintf(url, sizeof url, "steam://purchase/%.*s", static_cast<int>(digits), text);
    g_bx->BX_CallFunction("OpenURL", url);
}

const char* GameCenter(const char* argument) {
    const char* sub = BXI_GetTokenTemp(argument, ",", 0);
    if (!sub) return nullptr;
    if (std::strcmp(sub, "UnlockAchievement") == 0) {
        const char* id = BXI_GetTokenTemp(argument, ",", 1);
        if (id && SteamManager::achievements) SteamManager::achievements->SetAchievement(id);
        // "OK" means the command was recognised; it is returned even if no id was given or no
        // achievements object exists yet.
        return "OK";
    }
    if (std::strcmp(sub, "ShowAchievements") == 0) return nullptr;
    if (std::strcmp(sub, "IsAvailable") == 0) return SteamAPI_IsSteamRunning() ? "OK" : nullptr;
    if (std::strcmp(sub, "GetStatisticsInt") == 0) {
        const char* name = BXI_GetTokenTemp(argument, ",", 1);
        ISteamUserStats* stats = SteamUserStats();
        if (!SteamManager::initialised || !name || !stats) return nullptr;
        int32_t value = 0;
        stats->GetStat((std::string("stat_") + name).c_str(), &value);
        // Zero is reported as null, so a caller cannot tell a statistic that is 0 from one that
        // could not be read.
        if (value == 0) return nullptr;
        char* buffer = g_statistics[g_next_statistic];
        g_next_statistic = (g_next_statistic + 1) % 8;
        std::snprintf(buffer, sizeof g_statistics[0], "%d", value);
        return buffer;
    }
    // "SetStatisticsInt,kills,12" sets the statistic "stat_kills" to 12. A missing value parses as
    // 0, and "3000000000" is stored as 2147483647.
    if (std::strcmp(sub, "SetStatisticsInt") == 0) {
        const char* name = BXI_GetTokenTemp(argument, ",", 1);
        const char* value = BXI_GetTokenTemp(argument, ",", 2);
        ISteamUserStats* stats = SteamUserStats();
        if (SteamManager::initialised && name && stats)
            stats->SetStat((std::string("stat_") + name).c_str(),
                           static_cast<int32_t>(ParseDecimal(value, true, INT32_MIN, INT32_MAX)));
        return nullptr;
    }
    return nullptr;
}

const char* GetLanguage() {
    ISteamApps* apps = SteamApps();
    if (!apps) return nullptr;
    const char* language = apps->GetCurrentGameLanguage();
    if (!language) {
        g_bx->BX_PrintDebug("Steam extension GetCurrentGameLanguage() returned null");
        return nullptr;
    }
    g_bx->BX_PrintDebug("Steam extension GetCurrentGameLanguage() returned:%s", language);
    return BXI_SteamLanguageCode(language);
}

}  // namespace

// The match is exact and case-sensitive. A language outside the table gives null rather than a
// default, leaving the fallback to the caller.
const char* BXI_SteamLanguageCode(const char* steam_language) {
    if (!steam_language) return nullptr;
    for (const LanguageRow& row : kLanguages)
        if (std::strcmp(row.steam, steam_language) == 0) return row.code;
    return nullptr;
}

void SteamManager::WarningMessageHook(int, const char* text) {
    // Steam's text is passed as an argument, not as the format, so percent signs in it are printed
    // literally.
    if (g_bx) g_bx->BX_Print(BX_LOG_INFO, "STEAM: %s", text ? text : "");
}

// The flag is atomic, so other threads may read it while callbacks are being run.
void SteamManager::OnGameOverlayActivated(GameOverlayActivated_t* record) {
    overlay_active = record->active != 0;
}

bool SteamManager::Initialize() {
    g_bx->BX_PrintDebug("Initializing Steam..");
    // Only a warning: SteamAPI_Init below decides whether start-up goes on.
    if (!SteamAPI_IsSteamRunning()) g_bx->BX_Print(BX_LOG_WARNING, "Steam still not running.");
    if (!SteamAPI_Init()) {
        g_bx->BX_Print(BX_LOG_ERROR, "Steam Init failed.");
        PostLogin(false, nullptr, "Steam Init failed.");
        return false;
    }
    ISteamUtils* utils = SteamUtils();
    if (utils) utils->SetOverlayNotificationPosition(STEAM_OVERLAY_POSITION_TOP_RIGHT);
    if (ISteamClient* client = SteamClient()) client->SetWarningMessageHook(&SteamManager::WarningMessageHook);

    // The updater thread reads the library-wide pointer, so it is set before the thread starts.
    auto* stats = new SteamAchievements();
    achievements = stats;
    stats->RegisterCallbacks();
    // Without SteamUtils there is no app id, so the updater is not started; start-up still
    // continues and reports success.
    if (utils) {
        stats->game_id = utils->GetAppID();
        stats->RequestStats();
        if (!stats->StartUpdater()) g_bx->BX_Print(BX_LOG_ERROR, "Steam: the statistics updater thread did not start.");
    } else {
        g_bx->BX_PrintDebug("SteamAchievements failed to initialize. SteamUtils not available.");
    }
    initialised = true;

    g_bx->BX_PrintDebug("Steam OK.");
    stats->RequestStats();

    ISteamUser* user = SteamUser();
    // Without a user interface the id is "0", and the login event is still a success.
    std::snprintf(g_player_id, sizeof g_player_id, "%d", user ? LowWord(user->GetSteamID()) : 0);
    PostLogin(true, g_player_id, nullptr);
    return true;
}

const char* SteamManager::CallFunction(const char* command, const char* argument) {
    // This gate covers every command, so with Steam not running even GameCenter's IsAvailable
    // answers null from here.
    if (!command || !SteamAPI_IsSteamRunning()) return nullptr;
    if (std::strcmp(command, "Steam") == 0) {
        if (argument && std::strcmp(argument, "RunCallbacks") == 0) SteamAPI_RunCallbacks();
        return nullptr;
    }
    if (std::strcmp(command, "OpenStoreWithAppId") == 0) {
        OpenStore(BXI_GetTokenTemp(argument, ";", 0));
        return nullptr;
    }
    if (std::strcmp(command, "GetPlayerOnlineID") == 0) {
        ISteamUser* user = SteamUser();
        int32_t id = user ? LowWord(user->GetSteamID()) : 0;
        // Zero stands for no user, and is answered with null instead of the text "0".
        if (id == 0) return nullptr;
        std::snprintf(g_online_id, sizeof g_online_id, "%d", id);
        return g_online_id;
    }
    if (std::strcmp(command, "GetServerTime") == 0) {
        ISteamUtils* utils = SteamUtils();
        if (!utils) return nullptr;
        std::snprintf(g_server_time, sizeof g_server_time, "%d", static_cast<int32_t>(utils->GetServerRealTime()));
        return g_server_time;
    }
    if (std::strcmp(command, "GameCenter") == 0) return GameCenter(argument);
    if (std::strcmp(command, "GetLanguage") == 0) return GetLanguage();
    return nullptr;
}
