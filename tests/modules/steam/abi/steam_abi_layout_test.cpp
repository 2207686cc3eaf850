// The compiled declarations of steam_api.h against the Steam client library's ABI facts in
// steam_abi_facts.txt: every interface method's vtable slot and signature, every record's size,
// field offsets and callback id, and the callback base class. The facts come from the library's
// public headers, not from our stand-in, so agreeing with the stand-in cannot make this pass.
//
// A pointer to a virtual member function holds 1 + the slot's byte offset in the vtable (the
// Itanium C++ ABI, which mingw and the native compilers use), so the slot is read from it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "steam_api.h"

namespace {

// Returns the vtable index of a virtual method, or -1 for a method that is not virtual. With
// 8-byte pointers, slot 3 is stored as 1 + 24 = 25, and (25 - 1) / 8 gives 3 again.
template <class Method>
int SlotOf(Method method) {
    // Such a pointer is two words, the function part and an adjustment to the object pointer. The
    // check stops the build on an ABI that lays it out differently in size, where the words below
    // would mean something else.
    static_assert(sizeof(Method) == 2 * sizeof(void*), "an Itanium pointer to member function");
    uintptr_t raw[2];
    // The bytes are copied because C++ has no cast from a member function pointer to an integer.
    std::memcpy(raw, &method, sizeof raw);
    // For a method that is not virtual the word holds the function's address, which is even; the
    // added 1 marks the virtual ones.
    if ((raw[0] & 1) == 0) return -1;  // not virtual
    return static_cast<int>((raw[0] - 1) / sizeof(void*));
}

// Strips spaces only, at both ends; tabs stay.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    // Text made up of spaces gives an empty string. Without this test substr would be called with
    // npos and throw.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A type as the facts spell it: int is the int32_t it is on both ABIs.
std::string FactType(const std::string& type) {
    // Only these two exact spellings are changed. A longer type that contains int, such as const
    // int*, passes through as it is written.
    if (type == "int") return "int32_t";
    if (type == "int*") return "int32_t*";
    return type;
}

// "(const char* name, int* value)" -> "const char*, int32_t*"
std::string ParameterTypes(const std::string& parameters) {
    // Works in two passes: it first cuts the list at its commas, then drops the parameter name
    // from each piece. The text must come with its outer brackets, because the first and last
    // characters are removed unseen.
    std::vector<std::string> types;
    std::string current;
    int depth = 0;
    for (char c : parameters.substr(1, parameters.size() - 2)) {
        // Tracks nested brackets so that a comma inside a function pointer's own parameter list
        // does not split that parameter in two.
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) {
            types.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last parameter has no comma after it, so it is added here. For "()" nothing was
    // collected and the list stays empty.
    if (!Trimmed(current).empty()) types.push_back(current);
    std::string out;
    for (std::string type : types) {
        type = Trimmed(type);
        // Walks back over the trailing identifier, so that name ends up at its first character.
        // For "const char* name" the part before it is "const char*". A type ending in * has no
        // such identifier and stays whole.
        size_t name = type.size();
        while (name > 0 && (std::isalnum(static_cast<unsigned char>(type[name - 1])) || type[name - 1] == '_')) --name;
        const std::string rest = Trimmed(type.substr(0, name));
        // The last word is dropped only if a full type remains before it. "int" leaves nothing,
        // and "const Foo" or "unsigned int" would leave a bare qualifier, so in those cases the
        // word is part of the type and stays. Anything with a bracket, such as a function pointer,
        // is kept whole, name included.
        if (type.find('(') == std::string::npos && name < type.size() && !rest.empty() && rest != "const" &&
            rest != "unsigned")
            type = rest;
        out += (out.empty() ? "" : ", ") + FactType(type);
    }
    return out;
}

// Class -> signature "<return type> <name>(<parameter types>)" -> slot, from the compiled classes.
typedef std::map<std::string, std::map<std::string, int>> SlotTable;

// Builds the text that is looked up in the facts, for example "void Run(void*)", so its spacing
// has to match theirs exactly. A repeated signature gets a key of its own, which the facts do not
// list, and so shows up as a failure.
void Add(SlotTable* table, const char* cls, const char* type, const char* name, const char* parameters, int slot) {
    const std::string signature = FactType(type) + " " + name + "(" + ParameterTypes(parameters) + ")";
    // Two declarations with one signature would be a fault of their own: keep the count visible.
    if (!table->count(cls) || !(*table)[cls].count(signature)) (*table)[cls][signature] = slot;
    else (*table)[cls][signature + " (declared twice)"] = slot;
}

// The signature text and the slot come from the same macro arguments, so they cannot drift apart.
// The cast picks the overload with exactly this type, and the build breaks if the class has none.
// It relies on table, Class and class_name being in scope where it expands.
#define STEAM_ADD_SLOT(type, name, parameters) \
    Add(&table, class_name, #type, #name, #parameters, \
        SlotOf(static_cast<type (Class::*) parameters>(&Class::name)));
// Both parameters of a slot list receive the same macro, so entries of either kind are recorded
// and compared. The braces give each class its own scope, which lets Class and class_name be
// defined again for the next one.
#define STEAM_ADD_CLASS(ClassName, SLOTS)                \
    {                                                    \
        typedef ClassName Class;                         \
        const char* class_name = #ClassName;             \
        SLOTS(STEAM_ADD_SLOT, STEAM_ADD_SLOT)            \
    }

// The interfaces bring their slot lists from the header; the callback base has its list written
// out here. Its two Run overloads get separate entries, because their parameter types make
// different signatures.
SlotTable CompiledSlots() {
    SlotTable table;
    STEAM_ADD_CLASS(ISteamClient, STEAM_CLIENT_SLOTS)
    STEAM_ADD_CLASS(ISteamUser, STEAM_USER_SLOTS)
    STEAM_ADD_CLASS(ISteamFriends, STEAM_FRIENDS_SLOTS)
    STEAM_ADD_CLASS(ISteamUtils, STEAM_UTILS_SLOTS)
    STEAM_ADD_CLASS(ISteamApps, STEAM_APPS_SLOTS)
    STEAM_ADD_CLASS(ISteamUserStats, STEAM_USER_STATS_SLOTS)
    STEAM_ADD_CLASS(ISteamRemoteStorage, STEAM_REMOTE_STORAGE_SLOTS)
    STEAM_ADD_CLASS(ISteamUGC, STEAM_UGC_SLOTS)
#define STEAM_CALLBACK_BASE_SLOTS(CALLED, FILLER)                     \
    CALLED(void, Run, (void* record, bool io_failure, SteamAPICall_t call)) \
    CALLED(void, Run, (void* record))                                 \
    CALLED(int, GetCallbackSizeBytes, ())
    STEAM_ADD_CLASS(SteamCallbackBase, STEAM_CALLBACK_BASE_SLOTS)
    return table;
}

// A callback object with nothing of its own, to measure the base.
class CallbackProbe final : public SteamCallbackBase {
public:
    // The object is never registered or called, only measured, so the id and the empty overrides
    // have no effect on the result. It must not gain fields of its own, or its size would no
    // longer be that of the base.
    CallbackProbe() : SteamCallbackBase(0) {}
    void Run(void*, bool, SteamAPICall_t) override {}
    void Run(void*) override {}
    int GetCallbackSizeBytes() override { return 0; }
};

// One record as the compiler laid it out. Records that are not callbacks carry the id 0.
struct Layout {
    size_t size;
    int callback_id;
    std::map<std::string, std::pair<size_t, size_t>> fields;  // name -> offset, size
};

std::map<std::string, Layout> CompiledRecords() {
    std::map<std::string, Layout> records;
// The macros use the C++ names as map keys, so the facts must spell records and fields the same
// way. Both end in their own semicolon, which is why the uses below have none.
#define STEAM_RECORD(R, id) records[#R].size = sizeof(R), records[#R].callback_id = id;
// Offset and size are taken from the type alone, without an object. A field listed without its
// STEAM_RECORD line would leave the record's size at 0.
#define STEAM_FIELD(R, f) records[#R].fields[#f] = std::make_pair(offsetof(R, f), sizeof(R::f));
    STEAM_RECORD(GameOverlayActivated_t, GameOverlayActivated_t::callback_id)
    STEAM_FIELD(GameOverlayActivated_t, active)
    STEAM_RECORD(UserStatsReceived_t, UserStatsReceived_t::callback_id)
    STEAM_FIELD(UserStatsReceived_t, game_id)
    STEAM_FIELD(UserStatsReceived_t, result)
    STEAM_FIELD(UserStatsReceived_t, user)
    STEAM_RECORD(UserStatsStored_t, UserStatsStored_t::callback_id)
    STEAM_FIELD(UserStatsStored_t, game_id)
    STEAM_FIELD(UserStatsStored_t, result)
    STEAM_RECORD(UserAchievementStored_t, UserAchievementStored_t::callback_id)
    STEAM_FIELD(UserAchievementStored_t, game_id)
    STEAM_FIELD(UserAchievementStored_t, group_achievement)
    STEAM_FIELD(UserAchievementStored_t, achievement)
    STEAM_FIELD(UserAchievementStored_t, progress)
    STEAM_FIELD(UserAchievementStored_t, max_progress)
    STEAM_RECORD(LeaderboardFindResult_t, LeaderboardFindResult_t::callback_id)
    STEAM_FIELD(LeaderboardFindResult_t, leaderboard)
    STEAM_FIELD(LeaderboardFindResult_t, found)
    STEAM_RECORD(LeaderboardScoresDownloaded_t, LeaderboardScoresDownloaded_t::callback_id)
    STEAM_FIELD(LeaderboardScoresDownloaded_t, leaderboard)
    STEAM_FIELD(LeaderboardScoresDownloaded_t, entries)
    STEAM_FIELD(LeaderboardScoresDownloaded_t, entry_count)
    STEAM_RECORD(LeaderboardScoreUploaded_t, LeaderboardScoreUploaded_t::callback_id)
    STEAM_FIELD(LeaderboardScoreUploaded_t, success)
    STEAM_FIELD(LeaderboardScoreUploaded_t, leaderboard)
    STEAM_FIELD(LeaderboardScoreUploaded_t, score)
    STEAM_FIELD(LeaderboardScoreUploaded_t, score_changed)
    STEAM_FIELD(LeaderboardScoreUploaded_t, global_rank_new)
    STEAM_FIELD(LeaderboardScoreUploaded_t, global_rank_previous)
    STEAM_RECORD(SteamUGCQueryCompleted_t, SteamUGCQueryCompleted_t::callback_id)
    STEAM_FIELD(SteamUGCQueryCompleted_t, query)
    STEAM_FIELD(SteamUGCQueryCompleted_t, result)
    STEAM_FIELD(SteamUGCQueryCompleted_t, results_returned)
    STEAM_FIELD(SteamUGCQueryCompleted_t, total_matching)
    STEAM_FIELD(SteamUGCQueryCompleted_t, cached)
    STEAM_RECORD(CreateItemResult_t, CreateItemResult_t::callback_id)
    STEAM_FIELD(CreateItemResult_t, result)
    STEAM_FIELD(CreateItemResult_t, published_id)
    STEAM_FIELD(CreateItemResult_t, needs_legal_agreement)
    STEAM_RECORD(SubmitItemUpdateResult_t, SubmitItemUpdateResult_t::callback_id)
    STEAM_FIELD(SubmitItemUpdateResult_t, result)
    STEAM_FIELD(SubmitItemUpdateResult_t, needs_legal_agreement)
    STEAM_FIELD(SubmitItemUpdateResult_t, published_id)
    STEAM_RECORD(LeaderboardEntry_t, 0)
    STEAM_FIELD(LeaderboardEntry_t, user)
    STEAM_FIELD(LeaderboardEntry_t, global_rank)
    STEAM_FIELD(LeaderboardEntry_t, score)
    STEAM_FIELD(LeaderboardEntry_t, details_count)
    STEAM_FIELD(LeaderboardEntry_t, content)
    STEAM_RECORD(SteamParamStringArray_t, 0)
    STEAM_FIELD(SteamParamStringArray_t, strings)
    STEAM_FIELD(SteamParamStringArray_t, count)
    STEAM_RECORD(SteamUGCDetails_t, 0)
    STEAM_FIELD(SteamUGCDetails_t, published_id)
    STEAM_FIELD(SteamUGCDetails_t, result)
    STEAM_FIELD(SteamUGCDetails_t, file_type)
    STEAM_FIELD(SteamUGCDetails_t, creator_app_id)
    STEAM_FIELD(SteamUGCDetails_t, consumer_app_id)
    STEAM_FIELD(SteamUGCDetails_t, title)
    STEAM_FIELD(SteamUGCDetails_t, description)
    STEAM_FIELD(SteamUGCDetails_t, owner)
    STEAM_FIELD(SteamUGCDetails_t, time_created)
    STEAM_FIELD(SteamUGCDetails_t, time_updated)
    STEAM_FIELD(SteamUGCDetails_t, time_added)
    STEAM_FIELD(SteamUGCDetails_t, visibility)
    STEAM_FIELD(SteamUGCDetails_t, banned)
    STEAM_FIELD(SteamUGCDetails_t, accepted)
    STEAM_FIELD(SteamUGCDetails_t, tags_truncated)
    STEAM_FIELD(SteamUGCDetails_t, tags)
    STEAM_FIELD(SteamUGCDetails_t, file)
    STEAM_FIELD(SteamUGCDetails_t, preview_file)
    STEAM_FIELD(SteamUGCDetails_t, file_name)
    STEAM_FIELD(SteamUGCDetails_t, file_size)
    STEAM_FIELD(SteamUGCDetails_t, preview_file_size)
    STEAM_FIELD(SteamUGCDetails_t, url)
    STEAM_FIELD(SteamUGCDetails_t, votes_up)
    STEAM_FIELD(SteamUGCDetails_t, votes_down)
    STEAM_FIELD(SteamUGCDetails_t, score)
    STEAM_FIELD(SteamUGCDetails_t, children)
    // The base is not standard-layout (it has a vtable), so its fields are measured on an object.
    CallbackProbe probe;
    // Distances in bytes from the start of the object serve as the offsets that offsetof supplies
    // for the plain records.
    const char* at = reinterpret_cast<const char*>(&probe);
    // Stored under the base's name, so the test treats it like any other record in the facts.
    Layout& base = records["SteamCallbackBase"];
    // The probe adds no fields, so its size stands for that of the base.
    base.size = sizeof(CallbackProbe);
    base.callback_id = 0;
    base.fields["flags"] = std::make_pair(reinterpret_cast<const char*>(&probe.flags) - at, sizeof probe.flags);
    base.fields["callback_id"] =
        std::make_pair(reinterpret_cast<const char*>(&probe.callback_id) - at, sizeof probe.callback_id);
    return records;
}

// Returns the lines that carry facts, without blank lines and those starting with #. A file that
// cannot be opened gives an empty list and no error, so callers have to check for that.
std::vector<std::string> FactLines() {
    std::ifstream in(BRAXO_STEAM_ABI_FACTS);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Removed before the test for an empty line, so that a file with Windows line ends reads
        // the same. Left in place, the character would become part of a signature and no lookup
        // would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// Compares in both directions: each slot in the facts must be declared with the same signature and
// number, and each declared method must appear in the facts.
TEST(SteamAbiLayout, EveryInterfaceMethodSitsInTheLibrarysSlot) {
    std::vector<std::string> lines = FactLines();
    // Stops the test when the facts are missing or cut short, which would otherwise look like a
    // long list of undeclared methods.
    ASSERT_GT(lines.size(), 300u) << "facts not found at " << BRAXO_STEAM_ABI_FACTS;
    SlotTable compiled = CompiledSlots();
    SlotTable facts;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string kind, cls;
        int slot = -1;
        // A slot line reads as kind, class, slot and then the signature. Other kinds of line may
        // fail to give a number here, which does no harm, as they are skipped next.
        words >> kind >> cls >> slot;
        if (kind != "slot") continue;
        std::string signature;
        // The signature contains spaces, so the rest of the line is taken whole and the space left
        // after the number is trimmed off.
        std::getline(words, signature);
        signature = Trimmed(signature);
        // Stored before the lookup, so the reverse pass below knows the method even when this one
        // fails.
        facts[cls][signature] = slot;
        // For a class that was not compiled in, the brackets create an empty table, and the method
        // is then reported as not declared.
        auto declared = compiled[cls].find(signature);
        if (declared == compiled[cls].end()) {
            ADD_FAILURE() << cls << " slot " << slot << ": '" << signature << "' is not declared";
            continue;
        }
        EXPECT_EQ(declared->second, slot) << cls << ": '" << signature << "'";
    }
    // The reverse pass finds methods that the header declares but the facts lack, including the
    // keys marked as declared twice.
    for (const auto& cls : compiled)
        for (const auto& method : cls.second)
            EXPECT_TRUE(facts[cls.first].count(method.first))
                << cls.first << " declares '" << method.first << "' at slot " << method.second
                << ", which the library does not have";
}

TEST(SteamAbiLayout, RecordsHaveTheLibrarysSizesOffsetsAndIds) {
    std::vector<std::string> lines = FactLines();
    std::map<std::string, Layout> compiled = CompiledRecords();
    // Counts the fields each record has in the facts, for the completeness check at the end.
    std::map<std::string, size_t> fields_in_facts;
    size_t records_in_facts = 0;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string kind, record;
        words >> kind >> record;
        if (kind != "record" && kind != "field") continue;
        auto it = compiled.find(record);
        // A record in the facts that has no entry in CompiledRecords is a failure, so a new one
        // cannot go unchecked.
        if (it == compiled.end()) {
            ADD_FAILURE() << "record " << record << " is not checked here";
            continue;
        }
        const Layout& layout = it->second;
        if (kind == "record") {
            ++records_in_facts;
            size_t size = 0;
            int id = -1;
            // A record line gives the size and then the callback id; a field line, read further
            // down, gives the name, offset and size.
            words >> size >> id;
            EXPECT_EQ(layout.size, size) << record << " size";
            EXPECT_EQ(layout.callback_id, id) << record << " callback id";
            continue;
        }
        std::string field;
        size_t offset = 0, size = 0;
        words >> field >> offset >> size;
        // Counted before the lookup, so the total reflects the facts even when a field is not
        // declared.
        ++fields_in_facts[record];
        auto f = layout.fields.find(field);
        if (f == layout.fields.end()) {
            ADD_FAILURE() << record << "::" << field << " is not declared";
            continue;
        }
        EXPECT_EQ(f->second.first, offset) << record << "::" << field << " offset";
        EXPECT_EQ(f->second.second, size) << record << "::" << field << " size";
    }
    // The loop catches records that are only in the facts. Comparing the totals catches the
    // opposite case, a record compiled here that the facts do not mention.
    EXPECT_EQ(records_in_facts, compiled.size());
    // The same check within each record: a field listed here but absent from the facts makes the
    // counts differ.
    for (const auto& record : compiled)
        EXPECT_EQ(fields_in_facts[record.first], record.second.fields.size()) << record.first << " field count";
}

}  // namespace
