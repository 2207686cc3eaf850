// The steam_api stand-in: the Steam client surface of steam_api.h, answered from settings that
// tests script (steam_standin.h), with every call written to a log the tests read.
//
// Rules:
// - One lock guards the state; it is never held while a handler or the warning hook runs, so
//   handlers may call back in and other threads may register while handlers run.
// - Callbacks and call results run only inside SteamAPI_RunCallbacks. A call completes when it
//   is made; its result waits for registrations, so a late registration still gets it, every
//   object registered on the call gets it once, and a registration is taken out before its
//   handler runs (the handler may register again or delete its object).
// - The state lives on the heap for the whole process, so registrations from static
//   constructors and destructors of other libraries work in any load or unload order.
// - Cloud names are keys: the files are numbered blobs with an index of names, written through
//   a temporary file and a rename.
// - Interface methods the module has no business calling answer zero and write an "# unexpected
//   call" line, so a call that lands in the wrong slot shows in the log.
// - Like the real library, registration keeps the callback object's flags and id fields, and a
//   call result is only delivered to an object whose id names the record.
#include "steam_standin.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Names the environment variable with the folder for scenario.txt, calls.log and the cloud files.
// Without it nothing is logged, and a session started then reports Steam as not running and
// refuses SteamAPI_Init.
const char* const kRootVariable = "BRAXO_STEAM_STANDIN_ROOT";
// Counted in bytes without the terminator; a name of exactly this length is still accepted.
const size_t kMaxCloudName = 4096;
const int32_t kMaxCloudSize = 100 * 1024 * 1024;
const uint8_t kCallbackRegistered = 1;  // the library's flag bit in a callback object

// The order matters: GetISteamGenericInterface uses the index of a version here to pick from its
// own list of objects, so an entry moved here has to move there too. Index 5, for example, is the
// user stats interface in both.
const char* const kVersions[] = {
    "SteamUser019", "SteamFriends015", "SteamUtils009", "SteamMatchMaking009", "SteamMatchMakingServers002",
    "STEAMUSERSTATS_INTERFACE_VERSION011", "STEAMAPPS_INTERFACE_VERSION008", "SteamNetworking005",
    "STEAMREMOTESTORAGE_INTERFACE_VERSION014", "STEAMSCREENSHOTS_INTERFACE_VERSION003",
    "STEAMHTTP_INTERFACE_VERSION002", "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", "SteamController005",
    "STEAMUGC_INTERFACE_VERSION010", "STEAMAPPLIST_INTERFACE_VERSION001", "STEAMMUSIC_INTERFACE_VERSION001",
    "STEAMMUSICREMOTE_INTERFACE_VERSION001", "STEAMHTMLSURFACE_INTERFACE_VERSION_004",
    "STEAMINVENTORY_INTERFACE_V002", "STEAMVIDEO_INTERFACE_V002", "STEAMPARENTALSETTINGS_INTERFACE_VERSION001",
};
const int kVersionCount = static_cast<int>(sizeof kVersions / sizeof kVersions[0]);

// The rank is not stored; it is the position in Board::entries plus one.
struct Entry {
    SteamId_t user;
    int32_t score;
    std::vector<int32_t> details;
};

struct Board {
    std::string name;
    // Decides how FindOrCreateLeaderboard answers. The default means that a name no scenario line
    // mentions is found as well, as an empty board.
    std::string state = "found";  // found, missing, io_failure
    int32_t sort = STEAM_SORT_DESCENDING;
    // Set by the first successful find. Until then BoardWithHandle refuses the handle, so a
    // scripted board cannot be used before it was looked up.
    bool created = false;
    // Entries from a scenario keep the order of their lines; sorting happens when an upload
    // changes the board.
    std::vector<Entry> entries;  // in rank order
    // Uploads still to be answered with success 0; each such answer takes one off.
    int upload_failures = 0;
};

// A copy made when the download is requested, so later uploads do not change what is read through
// its handle.
struct Downloaded {
    LeaderboardEntry_t entry;
    std::vector<int32_t> details;
};

struct UgcItem {
    PublishedFileId_t id = 0;
    int32_t result = STEAM_RESULT_OK;
    std::string title, description, folder;
    // Subscribed is the default, so an item that a scenario mentions for its description or
    // download alone also counts as subscribed.
    bool subscribed = true, installed = false;
    uint64_t size = 0, downloaded = 0, total = 0;
    // State bits as scripted; GetItemState adds the installed bit from the flag above.
    uint32_t state = 0;
};

// With null set, the name lookup answers a null pointer instead of text. pending is the number of
// RequestUserInformation calls that will still answer true.
struct Persona {
    bool null = false;
    std::string name;
    int pending = 0;
};

// Everything a session (SteamAPI_Init to SteamAPI_Shutdown) is scripted with.
struct Settings {
    bool running = true, init = true, logged_on = true, overlay_enabled = true;
    uint32_t app_id = 480;
    SteamId_t steam_id = 76561197960287930ull;
    bool language_null = false;
    std::string language = "english";
    uint32_t server_time = 1700000000u;
    std::set<std::string> withheld;
    bool has_warning = false;
    std::string warning;
    // Keyed by frame, which is the number of SteamAPI_RunCallbacks calls since the session began.
    // A multimap, because several changes may be due in one frame.
    std::multimap<int, bool> overlay_at;
    std::map<std::string, int32_t> stats;
    bool request_stats = true;
    int32_t request_stats_result = STEAM_RESULT_OK, store_stats_result = STEAM_RESULT_OK;
    // Separate from the value, so that a scripted id of 0 differs from no setting at all.
    bool has_stats_game_id = false;
    uint64_t stats_game_id = 0;
    bool cloud_short_read = false;
    // A board's handle is its index plus one, so boards may only be appended while a session runs;
    // removing or reordering them would make handed-out handles name other boards.
    std::deque<Board> boards;  // stable addresses: names are handed out
    std::set<SteamId_t> friends;
    std::map<SteamId_t, Persona> personas;
    std::deque<UgcItem> items;
    int32_t update_status = STEAM_UPDATE_STATUS_INVALID;
    uint64_t update_done = 0, update_total = 0;
    int32_t create_result = STEAM_RESULT_OK;
    PublishedFileId_t create_id = 0;
    int32_t submit_result = STEAM_RESULT_OK;
    bool tags_ok = true;
    // Works once: the next Complete uses it up, whichever call that is.
    bool io_failure_next = false;
};

// The record is delivered even when io_failure is set; the flag is passed to the object beside it.
struct Completed {
    int id;
    std::vector<unsigned char> record;
    bool io_failure;
};

struct CallRegistration {
    SteamCallbackBase* object;
    SteamAPICall_t call;
};

struct State {
    std::mutex lock;
    // Separate from the state lock because LogLine is called both with and without that lock held;
    // EnsureSession, for one, logs while holding it. When both are needed, the state lock comes
    // first.
    std::mutex log_lock;
    // Recursive, because SteamInternal_ContextInit holds it while the fill function runs, and that
    // function may enter SteamInternal_ContextInit again on the same thread.
    std::recursive_mutex context_lock;
    bool session = false;  // the scenario was read for this session
    bool initialised = false;
    // Goes up when Steam is initialised and when an initialised session shuts down. A context
    // filled under another number is out of date. Starting at 1 lets a context whose number is
    // still 0 be filled on first use.
    uint64_t generation = 1;
    std::string root;
    Settings settings;
    SteamAPIWarningMessageHook_t hook = nullptr;
    int frame = 0;
    std::vector<std::pair<SteamCallbackBase*, int>> callbacks;
    std::vector<CallRegistration> call_results;
    std::vector<CallRegistration> in_flight;  // taken out for delivery in this RunCallbacks
    // Results stay here until shutdown, even after delivery. That is how a second object, or one
    // that registers late, still gets the result of the same call.
    std::map<SteamAPICall_t, Completed> completed;
    // Callback records waiting for the next SteamAPI_RunCallbacks, in the order they were posted.
    std::vector<std::pair<int, std::vector<unsigned char>>> posted;
    // Starts at 1, because 0 stands for no call and is refused at registration. Shutdown does not
    // reset it, so a registration left over from an earlier session cannot meet a result of a new
    // one.
    SteamAPICall_t next_call = 1;
    std::map<SteamLeaderboardEntries_t, std::vector<Downloaded>> downloads;
    SteamLeaderboardEntries_t next_entries = 1;
    std::map<UGCQueryHandle_t, std::vector<PublishedFileId_t>> queries;
    uint64_t next_handle = 1;
    std::vector<std::string> pending_achievements;
};

State& S() {
    static State* state = new State();  // never freed: see the rules above
    return *state;
}

// ---------------------------------------------------------------------------------------------
// Call log.

std::string Quote(const char* text) {
    // Null is written without quotes, which keeps it apart from the text null. Bytes outside
    // printable ASCII, the quote and the backslash become hex escapes, so an argument stays on one
    // log line: a'b is logged as 'a\x27b'.
    if (!text) return "null";
    std::string out = "'";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p >= 0x7f || *p == '\'' || *p == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", *p);
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "'";
}

// Reads the environment anew, while State::root keeps the value from the start of the session.
std::string CurrentRoot() {
    const char* root = std::getenv(kRootVariable);
    return root ? root : "";
}

// Must not take the state lock, since callers may hold it. The file is opened, appended to and
// closed for each line, so a test can read it at any moment. Lines are cut at 8191 characters.
void LogLine(const char* format, ...) {
    std::string root = CurrentRoot();
    if (root.empty()) return;
    char line[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(S().log_lock);
    FILE* file = std::fopen((root + "/calls.log").c_str(), "ab");
    if (!file) return;
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
}

// ---------------------------------------------------------------------------------------------
// Files.

bool MakeFolder(const std::string& path) {
#if defined(_WIN32)
    return _mkdir(path.c_str()) == 0 || errno == EEXIST;
#else
    // An entry that already exists counts as success, so this can be called before each write.
    // Only the last part of the path is created; its parent must exist.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
#endif
}

// An empty file answers true with no bytes. A file that cannot be opened answers false and leaves
// the caller's string as it was.
bool ReadWhole(const std::string& path, std::string* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
    std::fclose(file);
    return true;
}

// The bytes go to a ".tmp" file beside the target, which then takes the target's place, so a
// failed write leaves the old content in place.
bool WriteReplacing(const std::string& path, const void* data, size_t size) {
    std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok = (size == 0 || std::fwrite(data, 1, size, file) == size);
    // The close stands first in the expression, so it happens even after a short write. Its result
    // counts because buffered bytes may fail to reach the disk only at this point.
    ok = (std::fclose(file) == 0) && ok;
#if defined(_WIN32)
    // The rename of the Windows C library fails when the target exists, so replacing has to be
    // asked for explicitly.
    ok = ok && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
#endif
    if (!ok) std::remove(temp.c_str());
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Cloud store: "cloud/index.txt" holds "<number> <name as hex>" lines, "cloud/<number>.bin" the
// bytes. Called with the lock held.

std::string ToHex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that bytes above 127 give digit indexes from 0 to 15 and not negative ones. The
    // text "a b" becomes 612062, which keeps spaces and line ends out of the index file.
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes lower-case digits only, as ToHex writes them. An odd length or another character answers
// false, and out may then hold the part decoded so far. For "6a" the value goes from 6 to 6 * 16 +
// 10 = 106, the letter j.
bool FromHex(const std::string& hex, std::string* out) {
    if (hex.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (int k = 0; k < 2; ++k) {
            char c = hex[i + k];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            value = value * 16 + d;
        }
        *out += static_cast<char>(value);
    }
    return true;
}

std::string CloudFolder() { return S().root + "/cloud"; }

// Read from disk on each use, so the cloud files outlast a session. A missing index is an empty
// store. The line "3 6162" maps the name ab to 3.bin; lines without a space, with a number below 1
// or with bad hex are skipped, and for a repeated name the later line counts.
std::map<std::string, long> ReadCloudIndex() {
    std::map<std::string, long> index;
    std::string bytes;
    if (!ReadWhole(CloudFolder() + "/index.txt", &bytes)) return index;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string name;
        long number = std::strtol(line.substr(0, space).c_str(), nullptr, 10);
        if (number > 0 && FromHex(line.substr(space + 1), &name)) index[name] = number;
    }
    return index;
}

// The whole index is rewritten, so the map passed in has to hold all names and not just the
// changed one.
bool WriteCloudIndex(const std::map<std::string, long>& index) {
    std::string bytes;
    for (const auto& item : index) bytes += std::to_string(item.second) + " " + ToHex(item.first) + "\n";
    return WriteReplacing(CloudFolder() + "/index.txt", bytes.data(), bytes.size());
}

std::string BlobPath(long number) { return CloudFolder() + "/" + std::to_string(number) + ".bin"; }

bool CloudNameUsable(const char* name) { return name && std::strlen(name) <= kMaxCloudName; }

// ---------------------------------------------------------------------------------------------
// Sessions and settings.

bool ParseBool(const std::string& value) { return std::strtol(value.c_str(), nullptr, 10) != 0; }
uint64_t ParseU64(const std::string& value) { return std::strtoull(value.c_str(), nullptr, 10); }
int32_t ParseI32(const std::string& value) { return static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)); }

std::vector<std::string> Words(const std::string& text, size_t max_words) {
    // The last word takes the rest of the text.
    std::vector<std::string> words;
    // With a limit of 2, "coins 7 5" gives "coins" and "7 5": the loop stops after the first word
    // and the rest is taken whole. Extra spaces between separated words are dropped, while those
    // inside the rest stay.
    size_t i = 0;
    while (i < text.size() && words.size() + 1 < max_words) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size()) words.push_back(text.substr(i));
    return words;
}

// Adds a found, empty board when the name is new, so callers that must not create one should use
// BoardWithHandle. The lock is held.
Board& BoardNamed(Settings& s, const std::string& name) {
    for (Board& board : s.boards)
        if (board.name == name) return board;
    s.boards.emplace_back();
    s.boards.back().name = name;
    return s.boards.back();
}

// Adds the item when the id is new; FindItem is the lookup that leaves the list alone.
UgcItem& ItemWithId(Settings& s, PublishedFileId_t id) {
    for (UgcItem& item : s.items)
        if (item.id == id) return item;
    s.items.emplace_back();
    s.items.back().id = id;
    return s.items.back();
}

// Copies the bytes, so the caller's record may be a local variable. The lock is held.
void Post(int id, const void* record, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(record);
    S().posted.emplace_back(id, std::vector<unsigned char>(bytes, bytes + size));
}

// The handler later gets a pointer to copied bytes, so the record must be a plain struct that
// survives a bytewise copy. Its type supplies the callback id.
template <class Record>
void PostRecord(const Record& record) {
    Post(Record::callback_id, &record, sizeof record);
}

// Files a copy of the record under a new call number and answers that number;
// SteamAPI_RunCallbacks hands it over once an object is registered on it. The lock is held.
template <class Record>
SteamAPICall_t Complete(const Record& record, bool io_failure = false) {
    State& st = S();
    SteamAPICall_t call = st.next_call++;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    io_failure = io_failure || st.settings.io_failure_next;
    // Cleared even when the call had already failed by itself, so a scripted failure does not
    // carry over to a later call.
    st.settings.io_failure_next = false;
    st.completed[call] = Completed{Record::callback_id, std::vector<unsigned char>(bytes, bytes + sizeof record),
                                   io_failure};
    return call;
}

// Applies a setting; the lock is held.
bool Apply(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Blank lines and comments count as understood. False is left for unknown keys, missing words
    // and values that are refused.
    if (line.empty() || line[0] == '#') return true;
    Settings& s = S().settings;
    // The value is the whole rest of the line, so a warning text may contain spaces.
    std::vector<std::string> w = Words(line, 2);
    const std::string key = w[0];
    const std::string value = w.size() > 1 ? w[1] : "";
    if (key == "running") s.running = ParseBool(value);
    else if (key == "init") s.init = ParseBool(value);
    else if (key == "withhold") s.withheld.insert(value);
    else if (key == "app_id") s.app_id = static_cast<uint32_t>(ParseU64(value));
    else if (key == "steam_id") s.steam_id = ParseU64(value);
    else if (key == "logged_on") s.logged_on = ParseBool(value);
    else if (key == "language") s.language = value, s.language_null = false;
    else if (key == "language_null") s.language_null = true;
    else if (key == "server_time") s.server_time = static_cast<uint32_t>(ParseU64(value));
    else if (key == "overlay_enabled") s.overlay_enabled = ParseBool(value);
    else if (key == "warning") s.warning = value, s.has_warning = true;
    else if (key == "request_stats") s.request_stats = ParseBool(value);
    else if (key == "request_stats_result") s.request_stats_result = ParseI32(value);
    else if (key == "store_stats_result") s.store_stats_result = ParseI32(value);
    else if (key == "stats_game_id") s.stats_game_id = ParseU64(value), s.has_stats_game_id = true;
    else if (key == "cloud_short_read") s.cloud_short_read = ParseBool(value);
    else if (key == "io_failure_next") s.io_failure_next = ParseBool(value);
    else if (key == "tags_ok") s.tags_ok = ParseBool(value);
    else if (key == "friend") s.friends.insert(ParseU64(value));
    else if (key == "overlay") {
        // Not stored as a setting: the record is posted at once and arrives with the next
        // SteamAPI_RunCallbacks.
        GameOverlayActivated_t record{static_cast<uint8_t>(ParseBool(value))};
        PostRecord(record);
    } else if (key == "overlay_at" || key == "stat" || key == "leaderboard" || key == "upload_failures" ||
               key == "persona" || key == "persona_hex" || key == "persona_pending" || key == "ugc_description" ||
               key == "ugc_state" || key == "create_item") {
        // These keys take a name, id or number and then a value that runs to the end of the line:
        // "ugc_description 7 Red hat" describes item 7 as "Red hat".
        std::vector<std::string> a = Words(value, 2);
        if (a.size() < 2) return false;
        if (key == "overlay_at") s.overlay_at.emplace(ParseI32(a[0]), ParseBool(a[1]));
        else if (key == "stat") s.stats[a[0]] = ParseI32(a[1]);
        else if (key == "leaderboard") {
            // Checked before BoardNamed runs, because that would add the board even for a refused
            // state.
            if (a[1] != "found" && a[1] != "missing" && a[1] != "io_failure") return false;
            BoardNamed(s, a[0]).state = a[1];
        } else if (key == "upload_failures") BoardNamed(s, a[0]).upload_failures = ParseI32(a[1]);
        else if (key == "persona") s.personas[ParseU64(a[0])].name = a[1], s.personas[ParseU64(a[0])].null = false;
        else if (key == "persona_hex") {
            // Hex lets a name hold bytes that a scenario line cannot carry as text, such as a line
            // end.
            Persona& p = s.personas[ParseU64(a[0])];
            p.null = false;
            if (!FromHex(a[1], &p.name)) return false;
        } else if (key == "persona_pending") s.personas[ParseU64(a[0])].pending = ParseI32(a[1]);
        else if (key == "ugc_description") ItemWithId(s, ParseU64(a[0])).description = a[1];
        else if (key == "ugc_state") ItemWithId(s, ParseU64(a[0])).state = static_cast<uint32_t>(ParseU64(a[1]));
        else if (key == "create_item") s.create_result = ParseI32(a[0]), s.create_id = ParseU64(a[1]);
    } else if (key == "persona_null") {
        // The name itself is kept; a later persona or persona_hex line for the same user clears
        // the flag.
        s.personas[ParseU64(value)].null = true;
    } else if (key == "submit_item") {
        s.submit_result = ParseI32(value);
    } else if (key == "entry") {
        // Board, user, score, then the details. "entry coins 42 900 1 2" gives user 42 the score
        // 900 with details 1 and 2. The limit of 64 words leaves room for 61 details.
        std::vector<std::string> a = Words(value, 64);
        if (a.size() < 3) return false;
        Entry entry{ParseU64(a[1]), ParseI32(a[2]), {}};
        for (size_t i = 3; i < a.size(); ++i) entry.details.push_back(ParseI32(a[i]));
        // Appended without sorting, so a scenario has to list the entries of a board from the best
        // rank down.
        BoardNamed(s, a[0]).entries.push_back(entry);
    } else if (key == "ugc_item") {
        // The title is optional and takes the rest of the line, spaces included.
        std::vector<std::string> a = Words(value, 3);
        if (a.size() < 2) return false;
        UgcItem& item = ItemWithId(s, ParseU64(a[0]));
        item.result = ParseI32(a[1]);
        item.title = a.size() > 2 ? a[2] : "";
        item.subscribed = true;
    } else if (key == "ugc_install") {
        // The folder comes last so that its path may contain spaces.
        std::vector<std::string> a = Words(value, 3);
        if (a.size() < 3) return false;
        UgcItem& item = ItemWithId(s, ParseU64(a[0]));
        item.installed = true;
        item.size = ParseU64(a[1]);
        item.folder = a[2];
    } else if (key == "ugc_download") {
        std::vector<std::string> a = Words(value, 3);
        if (a.size() < 3) return false;
        UgcItem& item = ItemWithId(s, ParseU64(a[0]));
        item.downloaded = ParseU64(a[1]);
        item.total = ParseU64(a[2]);
    } else if (key == "ugc_update_progress") {
        std::vector<std::string> a = Words(value, 3);
        if (a.size() < 3) return false;
        s.update_status = ParseI32(a[0]);
        s.update_done = ParseU64(a[1]);
        s.update_total = ParseU64(a[2]);
    } else {
        return false;
    }
    return true;
}

// Starts a session when none runs: fresh settings, the root, and the scenario. The lock is held.
void EnsureSession() {
    State& st = S();
    // A session lasts until SteamAPI_Shutdown. Changes made to the scenario file in the meantime
    // are not read; SteamStandIn_Control is the way to change settings in a running session.
    if (st.session) return;
    st.session = true;
    // Replaced as a whole, so nothing scripted for the last session carries over.
    st.settings = Settings();
    st.root = CurrentRoot();
    st.frame = 0;
    if (st.root.empty()) return;
    LogLine("# steam_api stand-in (test library), state in %s", st.root.c_str());
    std::string bytes;
    // A missing scenario is no error; the session then runs on the defaults in Settings.
    if (!ReadWhole(st.root + "/scenario.txt", &bytes)) return;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // A line that is not understood is logged and the rest still applies, so a typing mistake
        // shows in calls.log and not as a failed start.
        if (!Apply(line)) LogLine("# scenario line not understood: %s", Quote(line.c_str()).c_str());
        start = end + 1;
    }
}

bool Running() { return !S().root.empty() && S().settings.running; }

// The app id serves as game id unless the scenario sets one, and a scripted 0 counts as set.
uint64_t StatsGameId() {
    const Settings& s = S().settings;
    return s.has_stats_game_id ? s.stats_game_id : s.app_id;
}

// ---------------------------------------------------------------------------------------------
// Interfaces.

typedef std::lock_guard<std::mutex> Guard;

template <class Type>
Type Unexpected(const char* method) {
    LogLine("# unexpected call: %s", method);
    return Type();
}

template <>
void Unexpected<void>(const char* method) {
    LogLine("# unexpected call: %s", method);
}

// The slots the module never calls (steam_api_slots.h).
#define STANDIN_CALLED(type, name, parameters)
// Each interface class expands its slot list with this pair of macros. A slot listed as called
// expands to nothing and is written by hand in the class; the others get this body, which logs the
// method's own name. Moving a slot between the two kinds therefore means adding or removing the
// handwritten method.
#define STANDIN_FILLER(type, name, parameters) \
    type name parameters override { return Unexpected<type>(#name); }

class Client final : public ISteamClient {
public:
    STEAM_CLIENT_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    void* GetISteamGenericInterface(HSteamUser user, HSteamPipe pipe, const char* version) override;
    // Stores the hook and calls it once straight away, with the scripted warning or a default
    // text. The text is built under the lock and the hook runs after the lock is released. A null
    // hook takes the old one out.
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) override {
        LogLine("ISteamClient::SetWarningMessageHook %s", hook ? "hook" : "null");
        std::string text;
        {
            Guard g(S().lock);
            S().hook = hook;
            const Settings& s = S().settings;
            text = s.has_warning ? s.warning : "steam_api stand-in (test library) answers, state in " + S().root;
        }
        if (hook) hook(0, text.c_str());
    }
};

class User final : public ISteamUser {
public:
    STEAM_USER_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    SteamIdValue* GetSteamID(SteamIdValue* result) override {
        LogLine("ISteamUser::GetSteamID");
        Guard g(S().lock);
        *result = S().settings.steam_id;
        return result;
    }
    bool BLoggedOn() override {
        LogLine("ISteamUser::BLoggedOn");
        Guard g(S().lock);
        return S().settings.logged_on;
    }
};

class Friends final : public ISteamFriends {
public:
    STEAM_FRIENDS_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    void ActivateGameOverlayToStore(uint32_t app_id, int32_t flag) override {
        LogLine("ISteamFriends::ActivateGameOverlayToStore %u %d", app_id, flag);
    }
    // An unknown user answers an empty string, a persona_null user a null pointer. The text
    // belongs to the session's settings, so the pointer holds until the name is scripted again or
    // a new session replaces them.
    const char* GetFriendPersonaName(SteamId_t user) override {
        LogLine("ISteamFriends::GetFriendPersonaName %llu", static_cast<unsigned long long>(user));
        Guard g(S().lock);
        auto it = S().settings.personas.find(user);
        if (it == S().settings.personas.end()) return "";
        return it->second.null ? nullptr : it->second.name.c_str();
    }
    // True means that the information is still on its way. With pending at 2, the first two calls
    // answer true and the third false. No callback is posted when the count runs out, and the name
    // can be read all along.
    bool RequestUserInformation(SteamId_t user, bool name_only) override {
        LogLine("ISteamFriends::RequestUserInformation %llu %d", static_cast<unsigned long long>(user),
                name_only ? 1 : 0);
        Guard g(S().lock);
        auto it = S().settings.personas.find(user);
        if (it == S().settings.personas.end() || it->second.pending <= 0) return false;
        --it->second.pending;
        return true;
    }
    void ActivateGameOverlayToWebPage(const char* url) override {
        LogLine("ISteamFriends::ActivateGameOverlayToWebPage %s", Quote(url).c_str());
    }
};

class Utils final : public ISteamUtils {
public:
    STEAM_UTILS_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    void SetOverlayNotificationPosition(int32_t position) override {
        LogLine("ISteamUtils::SetOverlayNotificationPosition %d", position);
    }
    uint32_t GetAppID() override {
        LogLine("ISteamUtils::GetAppID");
        Guard g(S().lock);
        return S().settings.app_id;
    }
    uint32_t GetServerRealTime() override {
        LogLine("ISteamUtils::GetServerRealTime");
        Guard g(S().lock);
        return S().settings.server_time;
    }
    bool IsOverlayEnabled() override {
        LogLine("ISteamUtils::IsOverlayEnabled");
        Guard g(S().lock);
        return S().settings.overlay_enabled;
    }
};

class Apps final : public ISteamApps {
public:
    STEAM_APPS_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    const char* GetCurrentGameLanguage() override {
        LogLine("ISteamApps::GetCurrentGameLanguage");
        Guard g(S().lock);
        return S().settings.language_null ? nullptr : S().settings.language.c_str();
    }
};

// Turns a handle back into a position: with two boards, 1 and 2 are in range, and 0 is refused
// before the subtraction. Null also stands for a board that was not yet found by name. The lock is
// held.
Board* BoardWithHandle(SteamLeaderboard_t handle) {
    std::deque<Board>& boards = S().settings.boards;
    if (handle == 0 || handle > boards.size() || !boards[handle - 1].created) return nullptr;
    return &boards[handle - 1];
}

// Compares addresses and not names, so the argument must be the board in the settings and not a
// copy; a copy gives 0.
SteamLeaderboard_t HandleOf(const Board& board) {
    const std::deque<Board>& boards = S().settings.boards;
    for (size_t i = 0; i < boards.size(); ++i)
        if (&boards[i] == &board) return i + 1;
    return 0;
}

class UserStats final : public ISteamUserStats {
public:
    STEAM_USER_STATS_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    bool RequestCurrentStats() override {
        LogLine("ISteamUserStats::RequestCurrentStats");
        Guard g(S().lock);
        const Settings& s = S().settings;
        // A refused request posts nothing, so the caller learns of it from the return value alone.
        // An accepted one may still fail through the result in its record.
        if (!s.request_stats) return false;
        UserStatsReceived_t record{StatsGameId(), s.request_stats_result, s.steam_id};
        PostRecord(record);
        return true;
    }
    // Knows only stats that were scripted or set before. For others it answers false and leaves
    // the caller's value alone.
    bool GetStat(const char* name, int32_t* value) override {
        LogLine("ISteamUserStats::GetStat %s", Quote(name).c_str());
        Guard g(S().lock);
        if (!name || !value) return false;
        auto it = S().settings.stats.find(name);
        if (it == S().settings.stats.end()) return false;
        *value = it->second;
        return true;
    }
    // Adds the stat when it is new. GetStat sees the value at once, without waiting for
    // StoreStats.
    bool SetStat(const char* name, int32_t value) override {
        LogLine("ISteamUserStats::SetStat %s %d", Quote(name).c_str(), value);
        Guard g(S().lock);
        if (!name) return false;
        S().settings.stats[name] = value;
        return true;
    }
    bool SetAchievement(const char* id) override {
        LogLine("ISteamUserStats::SetAchievement %s", Quote(id).c_str());
        Guard g(S().lock);
        if (!id) return false;
        // Kept until StoreStats, which posts one record per element here; an id set twice
        // therefore gives two records.
        S().pending_achievements.push_back(id);
        return true;
    }
    bool StoreStats() override {
        LogLine("ISteamUserStats::StoreStats");
        Guard g(S().lock);
        // The stats record is posted before those of the achievements, and they are delivered in
        // that order. A scripted failure shows in this record while the method still answers true,
        // and the waiting achievements are cleared either way.
        UserStatsStored_t stored{StatsGameId(), S().settings.store_stats_result};
        PostRecord(stored);
        for (const std::string& id : S().pending_achievements) {
            UserAchievementStored_t record{};
            record.game_id = StatsGameId();
            std::snprintf(record.achievement, sizeof record.achievement, "%s", id.c_str());
            PostRecord(record);
        }
        S().pending_achievements.clear();
        return true;
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override {
        LogLine("ISteamUserStats::FindOrCreateLeaderboard %s %d %d", Quote(name).c_str(), sort, display);
        Guard g(S().lock);
        if (!name) return 0;
        Board& board = BoardNamed(S().settings, name);
        // Left at zero for the states missing and io_failure. The call completes all the same, so
        // the caller hears of it through the call result and not through the returned number.
        LeaderboardFindResult_t record{0, 0};
        if (board.state == "found") {
            // The first find fixes the sort order; a later call with another order gets the board
            // as it is. The display type is logged and not kept.
            if (!board.created) board.sort = sort;
            board.created = true;
            record.leaderboard = HandleOf(board);
            record.found = 1;
        }
        return Complete(record, board.state == "io_failure");
    }
    const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) override {
        LogLine("ISteamUserStats::GetLeaderboardName %llu", static_cast<unsigned long long>(leaderboard));
        Guard g(S().lock);
        Board* board = BoardWithHandle(leaderboard);
        return board ? board->name.c_str() : "";
    }
    int GetLeaderboardEntryCount(SteamLeaderboard_t leaderboard) override {
        LogLine("ISteamUserStats::GetLeaderboardEntryCount %llu", static_cast<unsigned long long>(leaderboard));
        Guard g(S().lock);
        Board* board = BoardWithHandle(leaderboard);
        return board ? static_cast<int>(board->entries.size()) : 0;
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t request, int start,
                                              int end) override {
        LogLine("ISteamUserStats::DownloadLeaderboardEntries %llu %d %d %d",
                static_cast<unsigned long long>(leaderboard), request, start, end);
        Guard g(S().lock);
        Board* board = BoardWithHandle(leaderboard);
        std::vector<int> ranks;  // 0-based positions
        if (board) {
            int n = static_cast<int>(board->entries.size());
            // Global ranks count from 1 and include both ends. On a board of two entries, start 0
            // and end 3 are cut to ranks 1 and 2, which are positions 0 and 1.
            if (request == STEAM_REQUEST_GLOBAL) {
                for (long long r = std::max(1, start); r <= end && r <= n; ++r) ranks.push_back(static_cast<int>(r - 1));
            } else if (request == STEAM_REQUEST_AROUND_USER) {
                // Here start and end are offsets from the user's own entry. With that entry at
                // position 4, -2 and 1 ask for positions 2 to 5, which are ranks 3 to 6; positions
                // off the board are dropped. A user without an entry gets an empty list. The sums
                // use long long so that extreme offsets do not overflow.
                int mine = -1;
                for (int i = 0; i < n; ++i)
                    if (board->entries[i].user == S().settings.steam_id) mine = i;
                if (mine >= 0)
                    for (long long i = static_cast<long long>(mine) + start; i <= static_cast<long long>(mine) + end; ++i)
                        if (i >= 0 && i < n) ranks.push_back(static_cast<int>(i));
            } else {
                // Other request values give the user's own entry and those of friends, in rank
                // order; start and end are not used.
                for (int i = 0; i < n; ++i) {
                    SteamId_t user = board->entries[i].user;
                    if (user == S().settings.steam_id || S().settings.friends.count(user)) ranks.push_back(i);
                }
            }
        }
        return Deliver(leaderboard, board, ranks);
    }
    SteamAPICall_t DownloadLeaderboardEntriesForUsers(SteamLeaderboard_t leaderboard, SteamId_t* users,
                                                      int count) override {
        LogLine("ISteamUserStats::DownloadLeaderboardEntriesForUsers %llu %d %llu",
                static_cast<unsigned long long>(leaderboard), count,
                static_cast<unsigned long long>(users && count > 0 ? users[0] : 0));
        Guard g(S().lock);
        Board* board = BoardWithHandle(leaderboard);
        // Filled in board order and not in the order of users. Users without an entry are left
        // out, so the list may be shorter than count, and a user named twice appears twice.
        std::vector<int> ranks;
        if (board && users)
            for (int i = 0; i < static_cast<int>(board->entries.size()); ++i)
                for (int k = 0; k < count; ++k)
                    if (board->entries[i].user == users[k]) ranks.push_back(i);
        return Deliver(leaderboard, board, ranks);
    }
    // The entry reports its full number of details, while at most details_max values are copied,
    // so a short buffer receives the first ones. A handle can be read repeatedly until shutdown.
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry,
                                       int32_t* details, int details_max) override {
        LogLine("ISteamUserStats::GetDownloadedLeaderboardEntry %llu %d %d", static_cast<unsigned long long>(entries),
                index, details_max);
        Guard g(S().lock);
        auto it = S().downloads.find(entries);
        if (it == S().downloads.end() || index < 0 || index >= static_cast<int>(it->second.size()) || !entry)
            return false;
        const Downloaded& d = it->second[index];
        *entry = d.entry;
        if (details && details_max > 0)
            for (int i = 0; i < details_max && i < static_cast<int>(d.details.size()); ++i) details[i] = d.details[i];
        return true;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, int32_t method, int32_t score,
                                          const int32_t* details, int details_count) override {
        LogLine("ISteamUserStats::UploadLeaderboardScore %llu %d %d %d", static_cast<unsigned long long>(leaderboard),
                method, score, details_count);
        Guard g(S().lock);
        Board* board = BoardWithHandle(leaderboard);
        // Success stays 0 for an unknown handle and for a scripted upload failure. Both arrive as
        // a normal result and not as an I/O failure, unless io_failure_next was set.
        LeaderboardScoreUploaded_t record{};
        record.leaderboard = leaderboard;
        record.score = score;
        if (board && board->upload_failures > 0) {
            --board->upload_failures;
        } else if (board) {
            // Says that the upload arrived and not that the board changed: it is also 1 when the
            // old score is kept.
            record.success = 1;
            SteamId_t me = S().settings.steam_id;
            bool ascending = board->sort == STEAM_SORT_ASCENDING;
            auto mine = std::find_if(board->entries.begin(), board->entries.end(),
                                     [me](const Entry& e) { return e.user == me; });
            // A first score is taken in any case. Keeping the best compares strictly, so an equal
            // score leaves the old entry and its details in place: on an ascending board 40
            // replaces 50, while another 50 does not. Any other method replaces the entry.
            bool better = mine == board->entries.end() || method != STEAM_UPLOAD_KEEP_BEST ||
                          (ascending ? score < mine->score : score > mine->score);
            if (better) {
                // The old entry goes before the new one is added, so the user does not end up with
                // two. The iterator is invalid from here on.
                if (mine != board->entries.end()) board->entries.erase(mine);
                Entry entry{me, score, {}};
                if (details && details_count > 0) entry.details.assign(details, details + details_count);
                board->entries.push_back(entry);
                // The new entry was appended and the sort is stable, so on a tie it ranks behind
                // the older scores: a new 90 on a descending board with 90 and 70 takes rank 2.
                std::stable_sort(board->entries.begin(), board->entries.end(), [ascending](const Entry& a, const Entry& b) {
                    return ascending ? a.score < b.score : a.score > b.score;
                });
            }
        }
        return Complete(record);
    }

private:
    // The lock is held.
    static SteamAPICall_t Deliver(SteamLeaderboard_t leaderboard, Board* board, const std::vector<int>& ranks) {
        // Copies the chosen entries under a new handle and completes the call. For an unknown
        // board the callers pass no ranks, so the null pointer is not followed and the result has
        // a count of 0. Position 0 is reported as rank 1.
        State& st = S();
        SteamLeaderboardEntries_t handle = st.next_entries++;
        std::vector<Downloaded>& list = st.downloads[handle];
        for (int r : ranks) {
            const Entry& e = board->entries[r];
            Downloaded d{{e.user, r + 1, e.score, static_cast<int32_t>(e.details.size()), 0}, e.details};
            list.push_back(d);
        }
        LeaderboardScoresDownloaded_t record{leaderboard, handle, static_cast<int32_t>(list.size())};
        return Complete(record);
    }
};

class RemoteStorage final : public ISteamRemoteStorage {
public:
    STEAM_REMOTE_STORAGE_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    void SetCloudEnabledForApp(bool enabled) override {
        LogLine("ISteamRemoteStorage::SetCloudEnabledForApp %d", enabled ? 1 : 0);
    }
    bool FileWrite(const char* name, const void* data, int32_t size) override {
        LogLine("ISteamRemoteStorage::FileWrite %s %d", Quote(name).c_str(), size);
        Guard g(S().lock);
        // A size of 0 is valid, even with null data, and stores an empty file.
        if (!CloudNameUsable(name) || size < 0 || size > kMaxCloudSize || (size > 0 && !data)) return false;
        if (!MakeFolder(CloudFolder())) return false;
        std::map<std::string, long> index = ReadCloudIndex();
        long number = 0;
        auto it = index.find(name);
        if (it != index.end()) {
            number = it->second;
        } else {
            // A new name gets the highest number in use plus one: with 1 and 4 taken it becomes 5,
            // and the gap stays.
            for (const auto& item : index) number = std::max(number, item.second);
            ++number;
        }
        // The bytes are written before the index, so if this fails, a new name is not listed
        // without its file. For a known name the index stays as it is and only the bytes are
        // replaced.
        if (!WriteReplacing(BlobPath(number), data, static_cast<size_t>(size))) return false;
        if (it == index.end()) {
            index[name] = number;
            if (!WriteCloudIndex(index)) return false;
        }
        return true;
    }
    bool FileExists(const char* name) override {
        LogLine("ISteamRemoteStorage::FileExists %s", Quote(name).c_str());
        Guard g(S().lock);
        // Asks the index alone and does not look for the file behind it.
        return CloudNameUsable(name) && ReadCloudIndex().count(name) > 0;
    }
    int32_t GetFileSize(const char* name) override {
        LogLine("ISteamRemoteStorage::GetFileSize %s", Quote(name).c_str());
        Guard g(S().lock);
        std::string bytes;
        // An empty file and a missing one both give 0; FileExists tells them apart.
        return Read(name, &bytes) ? static_cast<int32_t>(bytes.size()) : 0;
    }
    int32_t FileRead(const char* name, void* buffer, int32_t size) override {
        LogLine("ISteamRemoteStorage::FileRead %s %d", Quote(name).c_str(), size);
        Guard g(S().lock);
        std::string bytes;
        if (!buffer || size <= 0 || !Read(name, &bytes)) return 0;
        int32_t n = std::min(size, static_cast<int32_t>(bytes.size()));
        // Scripts a read that ends early: a file of 10 bytes read with size 10 then answers 9.
        if (S().settings.cloud_short_read && n > 0) --n;
        std::memcpy(buffer, bytes.data(), static_cast<size_t>(n));
        return n;
    }
    bool FileDelete(const char* name) override {
        LogLine("ISteamRemoteStorage::FileDelete %s", Quote(name).c_str());
        Guard g(S().lock);
        if (!CloudNameUsable(name)) return false;
        std::map<std::string, long> index = ReadCloudIndex();
        auto it = index.find(name);
        if (it == index.end()) return false;
        long number = it->second;
        index.erase(it);
        // The index goes first. If it cannot be written, the file stays listed with its bytes
        // intact; once it is written, no name refers to the number and the bytes can go.
        if (!WriteCloudIndex(index)) return false;
        std::remove(BlobPath(number).c_str());
        return true;
    }

private:
    static bool Read(const char* name, std::string* bytes) {
        if (!CloudNameUsable(name)) return false;
        std::map<std::string, long> index = ReadCloudIndex();
        auto it = index.find(name);
        return it != index.end() && ReadWhole(BlobPath(it->second), bytes);
    }
};

UgcItem* FindItem(PublishedFileId_t id) {
    for (UgcItem& item : S().settings.items)
        if (item.id == id) return &item;
    return nullptr;
}

class UGC final : public ISteamUGC {
public:
    STEAM_UGC_SLOTS(STANDIN_CALLED, STANDIN_FILLER)

    uint32_t GetNumSubscribedItems() override {
        LogLine("ISteamUGC::GetNumSubscribedItems");
        Guard g(S().lock);
        uint32_t n = 0;
        for (const UgcItem& item : S().settings.items) n += item.subscribed ? 1 : 0;
        return n;
    }
    uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t max) override {
        LogLine("ISteamUGC::GetSubscribedItems %u", max);
        Guard g(S().lock);
        // Answers the number of ids written, which is at most max and is 0 for a null array. They
        // come in the order in which the session first mentioned the items.
        uint32_t n = 0;
        for (const UgcItem& item : S().settings.items)
            if (item.subscribed && n < max && ids) ids[n++] = item.id;
        return n;
    }
    UGCQueryHandle_t CreateQueryUGCDetailsRequest(PublishedFileId_t* ids, uint32_t count) override {
        LogLine("ISteamUGC::CreateQueryUGCDetailsRequest %u", count);
        Guard g(S().lock);
        UGCQueryHandle_t query = S().next_handle++;
        std::vector<PublishedFileId_t>& list = S().queries[query];
        // The ids are copied, so the caller's array may go right after the call. Without an array
        // the query is valid but empty.
        if (ids) list.assign(ids, ids + count);
        return query;
    }
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) override {
        LogLine("ISteamUGC::SendQueryUGCRequest %llu", static_cast<unsigned long long>(query));
        Guard g(S().lock);
        auto it = S().queries.find(query);
        const bool known = it != S().queries.end();
        SteamUGCQueryCompleted_t record{};
        // An unknown or released query still completes, with a failure result. The count covers
        // all ids asked for, including those without an item; GetQueryUGCResult reports these one
        // by one.
        record.query = query;
        record.result = known ? STEAM_RESULT_OK : STEAM_RESULT_FAIL;
        record.results_returned = known ? static_cast<uint32_t>(it->second.size()) : 0u;
        record.total_matching = record.results_returned;
        return Complete(record);
    }
    // The index follows the order of the ids in the query. True means that the index was valid, so
    // the caller has to check the result field, which says file not found for an unknown id. The
    // item is looked up at this moment, so the answer reflects settings changed after the query
    // was sent.
    bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) override {
        LogLine("ISteamUGC::GetQueryUGCResult %llu %u", static_cast<unsigned long long>(query), index);
        Guard g(S().lock);
        auto it = S().queries.find(query);
        if (it == S().queries.end() || index >= it->second.size() || !details) return false;
        *details = SteamUGCDetails_t{};
        details->published_id = it->second[index];
        const UgcItem* item = FindItem(details->published_id);
        details->result = item ? item->result : STEAM_RESULT_FILE_NOT_FOUND;
        if (item) {
            std::snprintf(details->title, sizeof details->title, "%s", item->title.c_str());
            std::snprintf(details->description, sizeof details->description, "%s", item->description.c_str());
        }
        return true;
    }
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) override {
        LogLine("ISteamUGC::ReleaseQueryUGCRequest %llu", static_cast<unsigned long long>(query));
        Guard g(S().lock);
        return S().queries.erase(query) > 0;
    }
    SteamAPICall_t SubscribeItem(PublishedFileId_t id) override {
        LogLine("ISteamUGC::SubscribeItem %llu", static_cast<unsigned long long>(id));
        Guard g(S().lock);
        // Takes effect at once and adds an unknown id as a new item. No record is filed under the
        // call number returned below, so an object registered on it gets no result.
        ItemWithId(S().settings, id).subscribed = true;
        return S().next_call++;
    }
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) override {
        LogLine("ISteamUGC::UnsubscribeItem %llu", static_cast<unsigned long long>(id));
        Guard g(S().lock);
        // Unlike subscribing, this adds nothing for an unknown id. The item stays in the list and
        // can still be looked up.
        if (UgcItem* item = FindItem(id)) item->subscribed = false;
        return S().next_call++;
    }
    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* size, char* folder, uint32_t folder_size,
                            uint32_t* time_stamp) override {
        LogLine("ISteamUGC::GetItemInstallInfo %llu %u", static_cast<unsigned long long>(id), folder_size);
        Guard g(S().lock);
        const UgcItem* item = FindItem(id);
        // On false the caller's outputs are left alone. On true, null outputs are skipped and the
        // folder is cut to fit its buffer, terminator included.
        if (!item || !item->installed) return false;
        if (size) *size = item->size;
        if (folder && folder_size > 0) std::snprintf(folder, folder_size, "%s", item->folder.c_str());
        if (time_stamp) *time_stamp = 0;
        return true;
    }
    uint32_t GetItemState(PublishedFileId_t id) override {
        LogLine("ISteamUGC::GetItemState %llu", static_cast<unsigned long long>(id));
        Guard g(S().lock);
        const UgcItem* item = FindItem(id);
        if (!item) return 0;
        return item->state | (item->installed ? static_cast<uint32_t>(k_EItemStateInstalled) : 0u);
    }
    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) override {
        LogLine("ISteamUGC::GetItemDownloadInfo %llu", static_cast<unsigned long long>(id));
        Guard g(S().lock);
        const UgcItem* item = FindItem(id);
        // A known item answers true even when no download was scripted, with both numbers at 0.
        if (!item) return false;
        if (downloaded) *downloaded = item->downloaded;
        if (total) *total = item->total;
        return true;
    }
    int32_t GetItemUpdateProgress(UGCUpdateHandle_t handle, uint64_t* processed, uint64_t* total) override {
        LogLine("ISteamUGC::GetItemUpdateProgress %llu", static_cast<unsigned long long>(handle));
        Guard g(S().lock);
        // The handle is logged but does not choose anything: progress is scripted once for the
        // whole session.
        if (processed) *processed = S().settings.update_done;
        if (total) *total = S().settings.update_total;
        return S().settings.update_status;
    }
    SteamAPICall_t CreateItem(uint32_t app_id, int32_t file_type) override {
        LogLine("ISteamUGC::CreateItem %u %d", app_id, file_type);
        Guard g(S().lock);
        CreateItemResult_t record{};
        // A scripted create_id is used for each successful creation. Without one the id is 9000
        // plus the next handle, so 9003 when that is 3. After a failure it stays 0. The new id is
        // not added to the items of the session.
        record.result = S().settings.create_result;
        if (record.result == STEAM_RESULT_OK)
            record.published_id = S().settings.create_id ? S().settings.create_id : 9000 + S().next_handle++;
        return Complete(record);
    }
    UGCUpdateHandle_t StartItemUpdate(uint32_t app_id, PublishedFileId_t id) override {
        LogLine("ISteamUGC::StartItemUpdate %u %llu", app_id, static_cast<unsigned long long>(id));
        Guard g(S().lock);
        // Shares its counter with the query handles, so an update and a query do not get the same
        // number.
        return S().next_handle++;
    }
    bool SetItemTitle(UGCUpdateHandle_t handle, const char* title) override { return SetText("SetItemTitle", handle, title); }
    bool SetItemDescription(UGCUpdateHandle_t handle, const char* description) override {
        return SetText("SetItemDescription", handle, description);
    }
    bool SetItemVisibility(UGCUpdateHandle_t handle, int32_t visibility) override {
        LogLine("ISteamUGC::SetItemVisibility %llu %d", static_cast<unsigned long long>(handle), visibility);
        return true;
    }
    bool SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) override {
        // The tags follow their count on the log line, so two tags appear as 2 'red' 'blue'. With
        // a null string array the count is logged alone.
        std::string list;
        int count = tags ? tags->count : 0;
        for (int i = 0; i < count && tags->strings; ++i) list += " " + Quote(tags->strings[i]);
        LogLine("ISteamUGC::SetItemTags %llu %d%s", static_cast<unsigned long long>(handle), count, list.c_str());
        Guard g(S().lock);
        return S().settings.tags_ok;
    }
    bool SetItemContent(UGCUpdateHandle_t handle, const char* folder) override {
        return SetText("SetItemContent", handle, folder);
    }
    bool SetItemPreview(UGCUpdateHandle_t handle, const char* file) override {
        return SetText("SetItemPreview", handle, file);
    }
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char* change_note) override {
        LogLine("ISteamUGC::SubmitItemUpdate %llu %s", static_cast<unsigned long long>(handle),
                Quote(change_note).c_str());
        Guard g(S().lock);
        SubmitItemUpdateResult_t record{};
        record.result = S().settings.submit_result;
        return Complete(record);
    }

private:
    // Nothing is stored; the log line is the trace a test can check. The method name is passed in
    // so that the setters share this body.
    static bool SetText(const char* method, UGCUpdateHandle_t handle, const char* text) {
        LogLine("ISteamUGC::%s %llu %s", method, static_cast<unsigned long long>(handle), Quote(text).c_str());
        return true;
    }
};

// These objects have no data members. What they answer comes from S(), so the same addresses serve
// one session after another.
Client g_client;
User g_user;
Friends g_friends;
Utils g_utils;
Apps g_apps;
UserStats g_user_stats;
RemoteStorage g_remote_storage;
UGC g_ugc;
// GetISteamGenericInterface hands out the address at the version's index, so the pointers are
// distinct and not null. The array must be at least as long as kVersions, which has 21 entries.
char g_unused_interfaces[32];  // the interfaces the module obtains but never calls

void* Client::GetISteamGenericInterface(HSteamUser user, HSteamPipe pipe, const char* version) {
    Guard g(S().lock);
    // User and pipe must be 1, the values SteamAPI_GetHSteamUser and SteamAPI_GetHSteamPipe give
    // once Steam is initialised. A withheld version answers null, as if the client did not have
    // that interface.
    if (!S().initialised || user != 1 || pipe != 1 || !version || S().settings.withheld.count(version)) return nullptr;
    void* called[] = {&g_user, &g_friends, &g_utils, nullptr, nullptr, &g_user_stats, &g_apps, nullptr,
                      &g_remote_storage, nullptr, nullptr, nullptr, nullptr, &g_ugc};
    for (int i = 0; i < kVersionCount; ++i) {
        if (std::strcmp(version, kVersions[i]) != 0) continue;
        // The list above ends at index 13, hence the bounds check. Later versions, and those with
        // a null in the list, get an address in the unused array.
        if (i < static_cast<int>(sizeof called / sizeof called[0]) && called[i]) return called[i];
        return &g_unused_interfaces[i];
    }
    return nullptr;
}

// Takes the registration out as it answers true, so it serves one delivery. False means that it
// was removed or replaced after the results were collected; the object may be gone by then and
// must not be touched. The lock is held.
bool StillInFlight(SteamCallbackBase* object, SteamAPICall_t call) {
    std::vector<CallRegistration>& list = S().in_flight;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->object == object && it->call == call) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Flat entry points.

extern "C" {

bool SteamAPI_IsSteamRunning(void) {
    bool running;
    {
        Guard g(S().lock);
        // Asking this before SteamAPI_Init already reads the scenario, which therefore decides the
        // answer.
        EnsureSession();
        running = Running();
    }
    LogLine("SteamAPI_IsSteamRunning -> %d", running ? 1 : 0);
    return running;
}

bool SteamAPI_Init(void) {
    bool ok;
    {
        Guard g(S().lock);
        EnsureSession();
        ok = !S().root.empty() && S().settings.init;
        // A repeated call answers true but leaves the generation alone, so contexts that were
        // already filled stay valid.
        if (ok && !S().initialised) {
            S().initialised = true;
            ++S().generation;
        }
    }
    LogLine("SteamAPI_Init -> %d", ok ? 1 : 0);
    return ok;
}

void SteamAPI_Shutdown(void) {
    LogLine("SteamAPI_Shutdown");
    Guard g(S().lock);
    State& st = S();
    // Contexts filled in the session now ending are out of date from here on and get refilled at
    // their next use.
    if (st.initialised) ++st.generation;
    st.initialised = false;
    // The next entry point that needs a session reads the scenario again. Registered callbacks and
    // call results are not cleared, so an object registered once also hears from later sessions.
    st.session = false;
    st.hook = nullptr;
    st.posted.clear();
    st.completed.clear();
    st.downloads.clear();
    st.queries.clear();
    st.pending_achievements.clear();
}

// Works in two stages. Under the lock it takes out the posted records and the registrations whose
// calls are complete; then it runs the handlers without the lock, callbacks first and call results
// after them. What a handler posts or completes waits for the next call.
void SteamAPI_RunCallbacks(void) {
    LogLine("SteamAPI_RunCallbacks");
    std::vector<std::pair<int, std::vector<unsigned char>>> posted;
    std::vector<std::pair<CallRegistration, Completed>> results;
    {
        Guard g(S().lock);
        State& st = S();
        // Counted before the lookup, so the first call of a session is frame 1 and an overlay_at
        // line for frame 1 is delivered in it.
        ++st.frame;
        auto range = st.settings.overlay_at.equal_range(st.frame);
        for (auto it = range.first; it != range.second; ++it) {
            GameOverlayActivated_t record{static_cast<uint8_t>(it->second)};
            PostRecord(record);
        }
        posted.swap(st.posted);
        for (auto it = st.call_results.begin(); it != st.call_results.end();) {
            auto done = st.completed.find(it->call);
            // The call has no result so far, so the registration stays for a later round.
            if (done == st.completed.end()) {
                ++it;
                continue;
            }
            // The result is copied, because a handler may shut Steam down and so clear the map
            // while deliveries are still under way.
            results.emplace_back(*it, done->second);
            st.in_flight.push_back(*it);
            it = st.call_results.erase(it);
        }
    }
    for (auto& record : posted) {
        // A copy of the list, since handlers may register and unregister while it is walked.
        std::vector<SteamCallbackBase*> objects;
        {
            Guard g(S().lock);
            for (const auto& registration : S().callbacks)
                if (registration.second == record.first) objects.push_back(registration.first);
        }
        for (SteamCallbackBase* object : objects) {
            bool registered;
            {
                Guard g(S().lock);
                // Checked again right before the object runs, because an earlier handler may have
                // unregistered or deleted it. Only the pointer value is compared, so a deleted
                // object is not touched.
                registered = std::find(S().callbacks.begin(), S().callbacks.end(),
                                       std::make_pair(object, record.first)) != S().callbacks.end();
            }
            if (!registered) continue;
            // Another size means that the object expects a different record layout, and its
            // handler could read past the end of the bytes. The delivery is logged and skipped.
            if (object->GetCallbackSizeBytes() != static_cast<int>(record.second.size())) {
                LogLine("# callback %d: record size %d does not match", record.first, object->GetCallbackSizeBytes());
                continue;
            }
            object->Run(record.second.data());
        }
    }
    for (auto& result : results) {
        {
            Guard g(S().lock);
            if (!StillInFlight(result.first.object, result.first.call)) continue;  // unregistered meanwhile
        }
        SteamCallbackBase* object = result.first.object;
        // The registration has been taken out by now, so an object that fails this check or the
        // size check below is not tried again.
        if (object->callback_id != result.second.id) {
            LogLine("# call result %d: the object's id is %d", result.second.id, object->callback_id);
            continue;
        }
        if (object->GetCallbackSizeBytes() != static_cast<int>(result.second.record.size())) {
            LogLine("# call result %d: record size %d does not match", result.second.id, object->GetCallbackSizeBytes());
            continue;
        }
        object->Run(result.second.record.data(), result.second.io_failure, result.first.call);
    }
}

void SteamAPI_RegisterCallback(SteamCallbackBase* callback, int callback_id) {
    LogLine("SteamAPI_RegisterCallback %d", callback_id);
    if (!callback) return;
    Guard g(S().lock);
    auto entry = std::make_pair(callback, callback_id);
    // The same pair is kept once, so a repeated registration does not run the handler twice. One
    // object may be listed under several ids; its own field then holds the latest.
    if (std::find(S().callbacks.begin(), S().callbacks.end(), entry) == S().callbacks.end())
        S().callbacks.push_back(entry);
    callback->flags |= kCallbackRegistered;
    callback->callback_id = callback_id;
}

void SteamAPI_UnregisterCallback(SteamCallbackBase* callback) {
    LogLine("SteamAPI_UnregisterCallback");
    Guard g(S().lock);
    auto& list = S().callbacks;
    // Matches on the object alone, so its registrations for all ids go together.
    list.erase(std::remove_if(list.begin(), list.end(), [callback](const std::pair<SteamCallbackBase*, int>& r) {
                   return r.first == callback;
               }),
               list.end());
    if (callback) callback->flags &= static_cast<uint8_t>(~kCallbackRegistered);
}

void SteamAPI_RegisterCallResult(SteamCallbackBase* result, SteamAPICall_t call) {
    LogLine("SteamAPI_RegisterCallResult %llu", static_cast<unsigned long long>(call));
    if (!result || call == 0) return;
    Guard g(S().lock);
    // An object waits for one call at a time. Registering it drops what it waited for before,
    // including a delivery already collected by SteamAPI_RunCallbacks, so it does not receive the
    // old result after moving to a new call.
    for (auto* list : {&S().call_results, &S().in_flight})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [result](const CallRegistration& r) { return r.object == result; }),
                    list->end());
    S().call_results.push_back(CallRegistration{result, call});
}

void SteamAPI_UnregisterCallResult(SteamCallbackBase* result, SteamAPICall_t call) {
    LogLine("SteamAPI_UnregisterCallResult %llu", static_cast<unsigned long long>(call));
    Guard g(S().lock);
    // Both lists are searched, so a result already collected but not yet delivered is held back
    // too. The call has to match as well: an object that has moved on to another call keeps that
    // registration.
    for (auto* list : {&S().call_results, &S().in_flight})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [result, call](const CallRegistration& r) {
                                       return r.object == result && r.call == call;
                                   }),
                    list->end());
}

HSteamUser SteamAPI_GetHSteamUser(void) {
    Guard g(S().lock);
    return S().initialised ? 1 : 0;
}

HSteamPipe SteamAPI_GetHSteamPipe(void) {
    Guard g(S().lock);
    return S().initialised ? 1 : 0;
}

void* SteamInternal_CreateInterface(const char* version) {
    LogLine("SteamInternal_CreateInterface %s", Quote(version).c_str());
    Guard g(S().lock);
    // Null before SteamAPI_Init and after shutdown, and for any version text other than this exact
    // one.
    if (!S().initialised || !version || std::strcmp(version, "SteamClient017") != 0) return nullptr;
    return &g_client;
}

void* SteamInternal_ContextInit(void* context_init) {
    auto* init = static_cast<SteamContextInit*>(context_init);
    // Held during the fill, so a second thread waits and then finds the context complete.
    std::lock_guard<std::recursive_mutex> fill_guard(S().context_lock);
    uint64_t generation;
    {
        // Released before fill runs, because the functions that hand out interfaces take this lock
        // themselves and it is not recursive.
        Guard g(S().lock);
        generation = S().generation;
    }
    // A context filled in the first session has generation 2. Shutdown makes it 3 and the next
    // start 4, so the context is filled anew and does not keep pointers from the earlier session.
    if (init->generation != generation) {
        init->fill(&init->context);
        init->generation = generation;
    }
    return &init->context;
}

bool SteamStandIn_Control(const char* line) {
    if (!line) return false;
    Guard g(S().lock);
    // Starts a session when none runs, so the scenario is applied first and this line on top of
    // it. "upload_failures coins 2" makes the next two uploads to the board coins fail. The change
    // lasts until the session ends.
    EnsureSession();
    return Apply(line);
}

}  // extern "C"
