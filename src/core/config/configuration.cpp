// The configuration reader's steps, and the APPLICATION and DEVELOPER nodes.
#include "core/config/configuration.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/config/config_values.h"
#include "core/config/features.h"
#include "core/config/platform_tables.h"
#include "core/engine_state.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "platform/popup.h"
#include "platform/process.h"

namespace bx_config {

// Null and "" are false, and case counts: "true" and "10" read as true, "True" and "yes" as false.
bool ReadBool(const char* value) { return value && (value[0] == '1' || value[0] == 't'); }

// A null value empties the field. Longer texts are cut and still terminated, provided size is the
// whole array's size, as the sizeof arguments in ReadApplication make it.
void CopyField(char* field, size_t size, const char* value) { std::snprintf(field, size, "%s", value ? value : ""); }

// "1280x720" gives 1280 and 720, "1280" gives 1280 and 0, since a text without 'x' has no height.
// The text must not be null.
void ReadSize(const char* text, int32_t& width, int32_t& height) {
    width = std::atoi(text);
    const char* x = std::strchr(text, 'x');
    height = x ? std::atoi(x + 1) : 0;
}

// Adds words behind a list without losing what it holds: "A" and "B" become "A,B". An empty list
// takes the words alone, so no leading comma appears.
void AppendFeatures(char*& list, const char* words) {
    if (!list || !*list) {
        BXI_SetStateString(list, words);
        return;
    }
    // Joined in a buffer of its own before the list is replaced, because the old list is part of
    // the new text.
    BXString joined = BXString::FromFormat("%s,%s", list, words);
    BXI_SetStateString(list, joined.text);
}

// The record takes state.locale only after the new text is stored, so that both name the same
// locale. Code that changes the locale elsewhere has to update both in this order too.
void SetLocale(BraxoState& state, BX_ProgramInterface& record, const char* locale) {
    BXI_SetStateString(state.locale, locale);
    record.video.locale = state.locale;
}

void RegisterManifests(const char* list) {
    if (!list || !*list) return;
    const int count = BXI_CountTokens(list, ",");
    char entry[BX_TOKEN_BUFFER_SIZE];
    for (int i = 0; i < count; ++i) {
        if (!BXI_GetToken(entry, sizeof(entry), list, ",", i) || !entry[0]) continue;
        BXString path = BXString::FromFormat("res://%s", entry);
        BXI_FileSystemState().add_image_manifest(path.text);
    }
}

// Can only switch popups off; a list without NO_POPUPS changes nothing. It looks in the engine
// state's feature lists, so it has to run after the new list is stored there.
void UpdatePopupSwitch(BraxoState& state) {
    if (!BXI_HasFeature("NO_POPUPS")) return;
    state.popups_disabled = true;
    BXI_SetPopupsDisabled(true);
}

namespace {
// Warn fills this while the files are read, BXI_ReportConfigurationWarnings prints and empties it,
// and BXI_ReadConfiguration empties it at its start, so unreported texts of an earlier reading are
// dropped.
std::vector<std::string> g_warnings;
}  // namespace

void Warn(const char* format, ...) {
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* text = BXI_FormatTextV(buffer, format, args);
    va_end(args);
    g_warnings.emplace_back(text);
    // The formatter hands back either the given buffer or another array. Only the latter is freed,
    // and only after the vector has made its own copy.
    if (text != buffer) delete[] text;
}

}  // namespace bx_config

// A size text without a height fails here, because ReadSize gives it a height of 0.
bool BXI_IsUsableWindowSize(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= BX_LARGEST_WINDOW_SIDE && height <= BX_LARGEST_WINDOW_SIDE;
}

void BXI_ReportConfigurationWarnings() {
    // Every mode gets the log line; a developer also gets the popup, which before the program's
    // init is shown without one (and with NO_POPUPS not at all).
    const bool developer = BXI_GetEngineState().developer_mode;
    for (const std::string& text : bx_config::g_warnings) {
        BXI_Print(BX_LOG_WARNING, "%s", text.c_str());
        if (developer) BXI_Popup(BX_LOG_WARNING, "%s", text.c_str());
    }
    bx_config::g_warnings.clear();
}

using namespace bx_config;

namespace {

// The default hooks do nothing or answer "none", so callers can go through the hook set without
// testing its members for null.
void NoRenderer() {}
const char* NoLanguage() { return nullptr; }
uint32_t NoInputCode(const char*) { return 0; }

const BXConfigurationHooks kDefaultHooks = {NoRenderer, NoLanguage, NoInputCode};
BXConfigurationHooks g_hooks = kDefaultHooks;

// Looks the title up when called instead of fixing it at registration, so a title that
// ReadApplication stores later is the one returned. Null while there is no current program.
const char* CurrentProgramTitle() {
    const BraxoState& state = BXI_GetEngineState();
    return state.program ? state.program->title : nullptr;
}

// fps_limit: frames per second to frame time, int(1000 / (F + 2)); a text that is no number
// reads as 0. Limits that give no frame rate (below 0, not finite) and limits above 998, whose
// period is under a millisecond, leave frames unpaced; each replaced value is reported.
int32_t FrameTimeFor(const char* text) {
    char* end = nullptr;
    // strtod leaves end at the start of the text when nothing converts, which tells "abc" from a
    // real "0". Text after the number is ignored, so "60fps" reads as 60.
    const double limit = std::strtod(text, &end);
    if (end == text) {
        Warn("prog.xml: fps_limit '%s' is not a number; it reads as 0, a frame time of 500 ms.", text);
        return 500;
    }
    // strtod also accepts "inf" and "nan". NaN is not below 0 by comparison, so the finite test is
    // what keeps it away from the integer conversion below.
    if (!std::isfinite(limit) || limit < 0.0) {
        Warn("prog.xml: fps_limit '%s' is not a frame rate of 0 or more; frames are not paced (frame time 0 ms).",
             text);
        return 0;
    }
    // 60 gives 1000 / 62 = 16.1, cut to 16 ms; 998 gives exactly 1 and 999 gives 0. The added 2
    // also keeps the divisor above zero for a limit of 0, which gives 500 ms.
    const int32_t period = static_cast<int32_t>(1000.0f / (static_cast<float>(limit) + 2.0f));
    if (period == 0)
        Warn("prog.xml: fps_limit '%s' is above 998, a frame time under 1 ms; frames are not paced (frame time 0 ms).",
             text);
    return period;
}

// The first level name found anywhere in the text, tested from INFO up; 0 when none is.
int32_t LogLevelFor(const char* text) {
    // The index of a name is the level stored in state.min_log_level, so the order here carries
    // meaning. "ERROR,WARNING" gives 1, as WARNING is tested first, and the match is
    // case-sensitive, so "error" gives 0.
    const char* const names[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};
    for (int level = 0; level < 4; ++level)
        if (std::strstr(text, names[level])) return level;
    return 0;
}

// Each key is optional, and a missing one leaves the value already in the record or state, so
// whatever was set before the reading acts as the default.
void ReadApplication(const DMNode& node, BraxoState& state, BX_ProgramInterface& record) {
    if (const char* v = node.GetValue("program_id")) CopyField(record.id, sizeof(record.id), v);
    if (const char* v = node.GetValue("name")) CopyField(record.title, sizeof(record.title), v);
    if (const char* v = node.GetValue("developer")) CopyField(record.developer_name, sizeof(record.developer_name), v);
    if (const char* v = node.GetValue("version")) CopyField(record.version, sizeof(record.version), v);
    if (const char* v = node.GetValue("locale")) SetLocale(state, record, v);
    if (const char* v = node.GetValue("fps_limit")) record.video.frame_time = FrameTimeFor(v);
    if (const char* v = node.GetValue("features")) {
        // Replaces the whole list, while ReadDeveloper appends to it. APPLICATION must therefore
        // be read first, or the developer's words would be lost.
        BXI_SetStateString(state.features[0], v);
        UpdatePopupSwitch(state);
    }
    if (const char* v = node.GetValue("control_interfaces")) BXI_SetStateString(state.control_interfaces, v);
    if (const char* v = node.GetValue("reference_resolution"))
        ReadSize(v, record.video.reference_width, record.video.reference_height);
    if (const char* v = node.GetValue("packages")) BXI_SetStateString(state.packages, v);
    if (const char* v = node.GetValue("manifest")) RegisterManifests(v);
}

// Applied on top of APPLICATION's values. The file name serves only the text of the warning, so
// that it points at the file the node came from.
void ReadDeveloper(const DMNode& node, const char* file, BraxoState& state, BX_ProgramInterface& record) {
    if (const char* v = node.GetValue("developer_mode")) {
        state.developer_mode = ReadBool(v);
        // The mode becomes a feature word as well, so that package conditions can test it, as in
        // "@feature=DEVELOPER_MODE:tools".
        if (state.developer_mode) AppendFeatures(state.features[0], "DEVELOPER_MODE");
    }
    if (const char* v = node.GetValue("logging")) state.logging = ReadBool(v);
    if (const char* v = node.GetValue("logging_verbose_level")) state.min_log_level = LogLevelFor(v);
    if (const char* v = node.GetValue("console")) state.console_enabled = ReadBool(v);
    if (const char* v = node.GetValue("features")) {
        AppendFeatures(state.features[0], v);
        UpdatePopupSwitch(state);
    }
    // The name is translated through the hook, so the hook must be installed before the reading;
    // with the default one every name gives 0.
    if (const char* v = node.GetValue("console_toggle_key"))
        state.console_toggle_key = static_cast<int32_t>(g_hooks.get_input_code_from_name(v));
    if (const char* v = node.GetValue("force_variant")) {
        BXI_SetStateString(state.forced_variant, v);
        record.video.windowed = 1;
    }
    if (const char* v = node.GetValue("force_resolution")) {
        int32_t width = 0, height = 0;
        ReadSize(v, width, height);
        // Taken whole or not at all: "1280" reads as 1280x0, fails the test and leaves record,
        // state and windowed flag as they were.
        if (BXI_IsUsableWindowSize(width, height)) {
            record.video.width = width;
            record.video.height = height;
            state.screen_width = state.forced_width = width;
            state.screen_height = state.forced_height = height;
            state.forced_resolution = true;
            record.video.windowed = 1;
        } else {
            // Ignored as a whole: the variant's resolutions then choose the size.
            Warn("%s: force_resolution '%s' is not a window size (1x1 to %dx%d); it is ignored.", file, v,
                 BX_LARGEST_WINDOW_SIDE, BX_LARGEST_WINDOW_SIDE);
        }
    }
    // Other values, "0" and "true" included, leave the flag alone, so this key cannot undo the
    // windowed mode that force_variant or force_resolution has just set.
    if (const char* v = node.GetValue("force_windowed")) {
        if (std::strcmp(v, "1") == 0) record.video.windowed = 1;
    }
    // The stored folder ends with '/': "paks" becomes "paks/", and "paks/" stays as it is. The
    // length test guards the look at the last character.
    if (const char* v = node.GetValue("pak_folder")) {
        const size_t length = std::strlen(v);
        if (length > 0 && v[length - 1] == '/') {
            BXI_SetStateString(state.pak_folder, v);
        } else {
            BXString folder = BXString::FromFormat("%s/", v);
            BXI_SetStateString(state.pak_folder, folder.text);
        }
    }
}

// developer.xml's DEVELOPER node when it has one, else prog.xml's; file names the one used.
const DMNode* FindDeveloperNode(const DMArray& prog_parameters, const char** file) {
    if (BX_FileSystem_FileExists(kDeveloperXml)) {
        // A developer.xml without PARAMETERS, or without a DEVELOPER node in it, falls through to
        // prog.xml's node just as a missing file does. The result can still be null when neither
        // file has one.
        const DMArray* parameters = BXI_GetDatabase(kDeveloperXml)->FindArray("PARAMETERS");
        if (const DMNode* node = parameters ? parameters->FindNode("DEVELOPER") : nullptr) {
            *file = "developer.xml";
            return node;
        }
    }
    *file = "prog.xml";
    return prog_parameters.FindNode("DEVELOPER");
}

}  // namespace

void BXI_SetConfigurationHooks(const BXConfigurationHooks* hooks) {
    if (!hooks) {
        g_hooks = kDefaultHooks;
        return;
    }
    // Merged member by member, so layers can install their own hooks in separate calls, and no
    // member of g_hooks ever becomes null.
    if (hooks->bind_renderer) g_hooks.bind_renderer = hooks->bind_renderer;
    if (hooks->get_language) g_hooks.get_language = hooks->get_language;
    if (hooks->get_input_code_from_name) g_hooks.get_input_code_from_name = hooks->get_input_code_from_name;
}

const BXConfigurationHooks& BXI_GetConfigurationHooks() { return g_hooks; }

// The order of steps matters: the command line's features and the popup switch come first, then
// APPLICATION, DEVELOPER on top of it, the variant, and last the developer packages. A false
// return can leave the state partly filled.
bool BXI_ReadConfiguration() {
    BraxoState& state = BXI_GetEngineState();
    // Without a current program the host's own record receives the values, so the reference below
    // is valid either way.
    if (!state.program) state.program = &state.host_program;
    BX_ProgramInterface& record = *state.program;
    BXI_SetPopupTitleSource(CurrentProgramTitle);
    g_warnings.clear();

    // The command line's feature word: the one after "--features", wherever that stands.
    if (const char* option = std::strstr(BXI_GetCommandLine(), "--features")) {
        char word[BX_TOKEN_BUFFER_SIZE];
        // The option text starts at "--features" itself, so token 1 is the word behind it:
        // "--features A,B --x" yields "A,B", two features in one word.
        BXI_SetStateString(state.features[2], BXI_GetToken(word, sizeof(word), option, " ", 1));
    }
    // Assigned in both directions, unlike in UpdatePopupSwitch, so a new reading can also switch
    // popups back on. It follows the step above so that NO_POPUPS on the command line counts.
    state.popups_disabled = BXI_HasFeature("NO_POPUPS");
    BXI_SetPopupsDisabled(state.popups_disabled);
    state.data_byte_order = 1234;

    if (!BX_FileSystem_FileExists(kProgXml)) {
        BXI_ShowPopup(BX_LOG_ERROR, "Cannot find prog.xml. It should be located in res://.");
        return false;
    }
    // A file that did not load is listed as an empty database, like a file that loaded and
    // holds no arrays. Only the first is "cannot be read"; the second goes on to the variant
    // search and its no-variant end. A second load of the rare empty listing tells them apart.
    const DMDatabase* prog = BXI_GetDatabase(kProgXml);
    if (prog->arrays.Count() == 0) {
        DMDatabase probe(kProgXml);
        if (!probe.Load(kProgXml)) return false;
    }

    const char* platform_name = BXI_GetPlatformName(state.device_info.platform_id);
    // Platform id 1 with screen class 2 gives "WINDOWS/LARGE". The longest pair in the tables,
    // "XBOX_ONE_GAME_CORE/MEDIUM", has 25 characters and fits easily.
    char preferred_id[64];
    std::snprintf(preferred_id, sizeof(preferred_id), "%s/%s", platform_name,
                  BXI_GetScreenSizeName(state.device_info.screen_class));

    // Kept beyond the block below because the variant step and the developer packages need the
    // same node; it stays null when there is none.
    const DMNode* developer = nullptr;
    if (const DMArray* parameters = prog->FindArray("PARAMETERS")) {
        if (const DMNode* application = parameters->FindNode("APPLICATION"))
            ReadApplication(*application, state, record);
        const char* developer_file = nullptr;
        developer = FindDeveloperNode(*parameters, &developer_file);
        if (developer) ReadDeveloper(*developer, developer_file, state, record);
    }

    if (!ReadVariant(*prog, preferred_id, platform_name, developer, state, record)) return false;

    // Packages are taken only with developer mode on, so the key can stay in the file without
    // effect while developer_mode is "0".
    if (state.developer_mode && developer) {
        if (const char* v = developer->GetValue("developer_packages")) BXI_SetStateString(state.developer_packages, v);
    }
    return true;
}
