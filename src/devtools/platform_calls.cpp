// The platform-call dispatcher behind BX_CallFunction: a fixed chain of handlers, tried in
// order with the same command and argument, until one answers.
//
// Rules:
// - Commands compare byte for byte. A null command answers null at once.
// - Answers belong to the engine: literals, texts of engine records, or a static buffer of
//   the answering command that the next call of that command overwrites. Callers copy what
//   they keep.
// - A command that no handler knows answers null and leaves a debug line in the log. The
//   argument is never logged: it may be clipboard text or a whole log.
// - The dispatcher takes no lock of its own; the engine's own calls come from the main thread.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/api/service_tables.h"
#include "core/config/features.h"
#include "core/config/platform_tables.h"
#include "core/engine_state.h"
#include "core/input/input_imp.h"
#include "devtools/devtools_internal.h"
#include "extensions/extension_host.h"
#include "graphics/core/display.h"
#include "graphics/core/renderer_setup.h"
#include "platform/process.h"

namespace {

// Stays null until the setter below stores a handler; BXI_CallFunction then skips this step of the
// chain.
BXWindowsPlatformCallHandler g_windows_handler = nullptr;

// -1 without an implementation, else whether it is available (0 or 1).
int ServiceState(BaseImplementation* implementation) {
    if (!implementation) return -1;
    return implementation->IsAvailable() ? 1 : 0;
}
// The pointer is loaded at each call, so an implementation put in later is picked up without
// setting the services again. The acquire load lets this thread see what was written before a
// release store of that pointer.
int ResolvedAchievements() {
    return ServiceState(BXI_GetServiceImplementations().achievement.load(std::memory_order_acquire));
}
int ResolvedLeaderboards() {
    return ServiceState(BXI_GetServiceImplementations().leaderboards.load(std::memory_order_acquire));
}
// Filled from the start because BXI_GameCenterPlatformCall calls both pointers without a null
// check.
BXGameCenterServices g_services = {ResolvedAchievements, ResolvedLeaderboards};

// A null on either side compares unequal, even null with null, so handlers may test a null
// argument without a check of their own.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

struct Language {
    const char* name;
    const char* code;
};
// Table order decides when the command line holds several names: "French English" gives "en",
// because English stands before French here.
constexpr Language kLanguages[] = {
    {"Arabic", "ar"},  {"Bengali", "bn"},  {"Chinese", "zh"},  {"Czech", "cs"},     {"English", "en"},
    {"French", "fr"},  {"German", "de"},   {"Hindi", "hi"},    {"Italian", "it"},   {"Japanese", "ja"},
    {"Korean", "ko"},  {"Mandarin", "mdr"}, {"Polish", "pl"},  {"Portuguese", "pt"}, {"Punjabi", "pa"},
    {"Russian", "ru"}, {"Spanish", "es"},  {"Urdu", "ur"}};

const char* GetLanguage() {
    const char* line = BXI_GetCommandLine();
    // The match is a plain substring with exact case: "-lang=German" gives "de", while "german"
    // finds nothing.
    for (const Language& language : kLanguages)
        if (std::strstr(line, language.name)) return language.code;
    // Null rather than a default code: the dispatcher then marks the command as known and still
    // lets the renderer and the inputs answer.
    return nullptr;
}

bool TestExtensionsAllowed(const BraxoState& state) {
    return state.program && (BXI_HasFeature("TEST_EXTENSIONS") || state.program->video.developer_mode);
}

// answered tells a final null from an argument that this handler does not know. True ends the
// chain even with a null answer; false sends the call on to later handlers.
const char* RendererCall(const char* argument, bool* answered) {
    RendererImplementation* renderer = BXI_GetRenderer();
    *answered = true;
    // Without a renderer every argument counts as answered, so the dispatcher returns null and no
    // later handler is asked.
    if (!renderer) return nullptr;
    if (Is(argument, "SupportedResolutions")) return renderer->GetDisplayModesText();
    // Nothing in this engine switches to a stereo eye, so the eye mode stays 0 (mono).
    if (Is(argument, "EyeMode")) return "Mono";
    if (Is(argument, "MaximumTextureSize")) {
        static char size[32];
        std::snprintf(size, sizeof size, "%d", renderer->GetMaximumTextureSize());
        return size;
    }
    *answered = false;
    return nullptr;
}

const char* ProgramInfo(const char* argument, bool* answered) {
    const BraxoState& state = BXI_GetEngineState();
    *answered = true;
    // Without a program the answer is the text "null", not a null pointer.
    if (Is(argument, "ProgramId")) return state.program ? state.program->id : "null";
    if (Is(argument, "Features")) {
        static std::string features;
        // The string is rebuilt for each query. The text of an earlier answer must not be read
        // after this point, since growth may also move the memory.
        features.clear();
        for (const char* list : state.features) {
            // Skipping null and empty lists avoids stray commas: "A,B", "", null and "C" join to
            // "A,B,C". With no lists at all the answer is an empty string, not null.
            if (!list || !*list) continue;
            if (!features.empty()) features += ',';
            features += list;
        }
        return features.c_str();
    }
    if (Is(argument, "ControlInterfaces")) return state.control_interfaces;
    *answered = false;
    return nullptr;
}

const char* PlatformInfo(const char* argument, bool* answered) {
    const BraxoState& state = BXI_GetEngineState();
    const DeviceInfo& device = state.device_info;
    *answered = true;
    if (Is(argument, "DeviceModel")) return device.model;
    if (Is(argument, "OS")) return device.os;
    if (Is(argument, "UniqueId")) return device.unique_id;
    if (Is(argument, "GPUDesc")) return device.gpu;
    if (Is(argument, "CPUDesc")) return device.cpu;
    if (Is(argument, "DesktopWidth") || Is(argument, "DesktopHeight")) {
        // Two buffers let a caller hold the width and the height at the same time. 16 characters
        // are enough for a 32-bit int, whose longest text, "-2147483648", takes 12 with its
        // terminator.
        static char width[16], height[16];
        const DeviceScreenState& screen = BXI_GetDeviceScreenState();
        const bool w = Is(argument, "DesktopWidth");
        char* out = w ? width : height;
        std::snprintf(out, 16, "%d", w ? screen.desktop_width : screen.desktop_height);
        return out;
    }
    // A forced variant reads as platform, slash, screen size, and replaces the device's own values
    // in the two queries below. Null means that the device's values count.
    const char* forced = state.forced_variant;
    if (Is(argument, "PlatformId")) {
        if (!forced) return BXI_GetPlatformName(device.platform_id);
        char platform[512];
        // The local buffer only serves the lookup and must not be returned. Going from name to id
        // and back to name gives the answer from the platform name table, not the forced text
        // itself.
        const char* name = BXI_GetToken(platform, sizeof platform, forced, "/", 0);
        return BXI_GetPlatformName(BXI_GetPlatformIdFromName(name));
    }
    if (Is(argument, "ScreenSizeId")) {
        if (!forced) return BXI_GetScreenSizeName(device.screen_class);
        // Everything after the first slash is looked up, so "A/B/C" asks for "B/C". A variant
        // without a slash names no screen size and answers "LARGE".
        const char* slash = std::strchr(forced, '/');
        if (!slash) return "LARGE";
        return BXI_GetScreenSizeName(BXI_GetScreenSizeIdFromName(slash + 1));
    }
    static const char* const kRemoved[][2] = {{"OSMajor", "PlatformInfo.OSMajor is removed."},
                                              {"OSMinor", "PlatformInfo.OSMinor is removed."},
                                              {"BraxoImp", "PlatformInfo.BraxoImp is removed."}};
    // The removed arguments only raise a warning. answered still becomes false below, so the
    // renderer and the inputs are asked as for an unknown argument.
    for (const auto& removed : kRemoved)
        if (Is(argument, removed[0])) BXI_Popup(BX_LOG_WARNING, "%s", removed[1]);
    *answered = false;
    return nullptr;
}

// Each form has its own buffer, so a date stays valid while a time stamp is fetched, and the other
// way round. Month 3 and day 5 are padded to "-03-05"; hour 7 and minute 9 add ":07-09".
const char* FormatDate(bool with_time) {
    static char date[32], stamp[32];
    const BX_DateTime now = BX_GetDateTime();
    if (!with_time) {
        std::snprintf(date, sizeof date, "%d-%.2d-%.2d", now.year, now.month, now.day);
        return date;
    }
    std::snprintf(stamp, sizeof stamp, "%d-%.2d-%.2d:%.2d-%.2d", now.year, now.month, now.day, now.hour, now.minute);
    return stamp;
}

// The last step of the chain. Only the command is passed on, with null in place of the argument.
// The renderer comes first, then the inputs by index, and the first non-null answer wins.
const char* AskRendererAndInputs(const char* command) {
    // This test guards the inputs too: until the renderer is ready, none of them is asked.
    if (!BXI_IsRendererReady()) return nullptr;
    if (RendererImplementation* renderer = BXI_GetRenderer()) {
        if (const char* answer = renderer->CallFunction(command, nullptr)) return answer;
    }
    const BXDevToolsHostLink& link = BXI_GetDevToolsHostLink();
    const int count = link.input_count();
    for (int i = 0; i < count; ++i) {
        InputImp* input = link.input(i);
        if (!input) continue;
        if (const char* answer = input->CallFunction(command, nullptr)) return answer;
    }
    return nullptr;
}

}  // namespace

// There is one slot: a new handler replaces the old one, and null takes it out of the chain.
void BXI_SetWindowsPlatformCallHandler(BXWindowsPlatformCallHandler handler) { g_windows_handler = handler; }
BXWindowsPlatformCallHandler BXI_GetWindowsPlatformCallHandler() { return g_windows_handler; }

// Each call starts again from the resolvers, so a service left null here goes back to its resolver
// and does not keep an earlier override. Only the function pointers are copied, so the struct need
// not outlive the call.
void BXI_SetGameCenterServices(const BXGameCenterServices* services) {
    g_services = {ResolvedAchievements, ResolvedLeaderboards};
    if (services && services->achievements) g_services.achievements = services->achievements;
    if (services && services->leaderboards) g_services.leaderboards = services->leaderboards;
}

bool BXI_SetOverlayZoom(const char* argument) {
    const float zoom = BXI_ParseFloat(argument, 1.0f);
    // A zoom that is not a positive finite number would divide pointer positions by zero and
    // size the offscreen target to nothing.
    if (!std::isfinite(zoom) || zoom <= 0.0f) {
        BXI_Print(BX_LOG_WARNING, "SetOverlayZoom: '%s' is not a positive zoom; the overlay zoom stays %g.",
                  argument ? argument : "", static_cast<double>(BXI_GetEngineState().overlay_zoom));
        return false;
    }
    // Stored before BXI_SetupAutoscale runs, because that call takes no zoom and can learn the new
    // one only from shared state.
    BXI_GetEngineState().overlay_zoom = zoom;
    BXI_SetupAutoscale();
    return true;
}

// A non-null answer, even an empty string, ends the chain. Commands that do their work without a
// text return null directly, which also keeps them from the renderer, the inputs and the debug
// line.
const char* BXI_CallFunction(const char* command, const char* argument) {
    if (!command) return nullptr;
    BraxoState& state = BXI_GetEngineState();
    // Set when a handler recognised the command but gave no answer. It does not stop the chain; it
    // only suppresses the debug line at the end.
    bool known = false;

    // The reload does not end the call: extensions and later handlers still see the command and
    // may answer it.
    if (Is(command, "Cache") && Is(argument, "ReloadResources")) {
        BXI_ReloadChangedResources();
        known = true;
    }
    if (Is(command, "GameCenter")) {
        if (const char* answer = BXI_GameCenterPlatformCall(command, argument)) return answer;
    }
    // Extensions, and then the Windows handler, come before the commands below, so either can
    // replace a built-in answer such as the one for "GetDate".
    if (const char* answer = BXI_CallExtensionFunction(command, argument)) return answer;
    if (g_windows_handler) {
        if (const char* answer = g_windows_handler(command, argument)) return answer;
    }
    if (Is(command, "GetLanguage")) {
        if (const char* code = GetLanguage()) return code;
        known = true;
    }
    // When test extensions are not allowed, this command and the three availability queries below
    // pass on like unknown ones.
    if (Is(command, "GameCustomDialogSend") && TestExtensionsAllowed(state)) {
        BXI_CustomDialogPlatformCall(command, argument);
        known = true;
    }
    if ((Is(command, "Facebook_IsAvailable") || Is(command, "Twitter_IsAvailable") ||
         Is(command, "_SinaWeibo_IsAvailable")) &&
        TestExtensionsAllowed(state))
        return "YES";
    if (Is(command, "Console_AddCommand")) {
        BXI_RegisterConsoleCommand(argument, nullptr);
        return nullptr;
    }
    bool answered = false;
    if (Is(command, "Renderer")) {
        const char* answer = RendererCall(argument, &answered);
        if (answered) return answer;
        known = true;
    }
    // A null argument skips this handler and leaves known false, so the call can end in the debug
    // line. Renderer and PlatformInfo accept null and mark the command as known.
    if (Is(command, "ProgramInfo") && argument) {
        const char* answer = ProgramInfo(argument, &answered);
        if (answered) return answer;
        known = true;
    }
    if (Is(command, "GetProductValue")) return BXI_GetParameter(argument);
    if (Is(command, "PlatformInfo")) {
        const char* answer = PlatformInfo(argument, &answered);
        if (answered) return answer;
        known = true;
    }
    if (Is(command, "GetDate")) return FormatDate(false);
    if (Is(command, "GetTimeStamp")) return FormatDate(true);
    if (Is(command, "Hacks") && Is(argument, "AllowAllResolutions")) {
        BXI_GetDevToolsHostLink().allow_all_resolutions();
        known = true;
    }
    if (Is(command, "UI") && (Is(argument, "BeginKeyboardInput") || Is(argument, "EndKeyboardInput"))) {
        BXI_Popup(BX_LOG_WARNING, "Unimplemented.");
        known = true;
    }
    if (Is(command, "RefreshMemUsageEstimates")) {
        BXI_RefreshMemUsageEstimates();
        return nullptr;
    }
    if (Is(command, "ListResourceUsage")) {
        BXI_ListResourceUsage();
        return nullptr;
    }
    // Accepted without any effect; returning here keeps these commands out of the debug line.
    if (Is(command, "SwitchProgramBasePath") || Is(command, "SwitchUserDataPath")) return nullptr;
    if (Is(command, "GetOverlayZoom")) {
        static char zoom[32];
        std::snprintf(zoom, sizeof zoom, "%g", static_cast<double>(state.overlay_zoom));
        return zoom;
    }
    // The result is dropped, so a caller learns of a refused zoom only from the warning or by
    // asking GetOverlayZoom.
    if (Is(command, "SetOverlayZoom")) {
        BXI_SetOverlayZoom(argument);
        return nullptr;
    }
    if (const char* answer = AskRendererAndInputs(command)) return answer;
    if (!known) BXI_PrintDebug("Platform call '%s' was answered by no handler.", command);
    return nullptr;
}

// The argument is a comma-separated list: "SubmitScore,board,1200" splits into the name, value1
// "board" and value2 "1200". Null means not handled, and the dispatcher goes on.
const char* BXI_GameCenterPlatformCall(const char* command, const char* argument) {
    if (!Is(command, "GameCenter") || !BXI_HasFeature("GAME_CENTER")) return nullptr;
    const int achievements = g_services.achievements();
    const int leaderboards = g_services.leaderboards();
    // Both at -1 means that neither service has an implementation. A state of 0 passes, so
    // IsAvailable below answers "YES" even while a service reports itself unavailable; the other
    // commands need a state of 1.
    if (achievements < 0 && leaderboards < 0) return nullptr;
    if (!argument) return nullptr;

    char sub[512], field1[512], field2[512];
    const char* name = BXI_GetToken(sub, sizeof sub, argument, ",", 0);
    const char* value1 = BXI_GetToken(field1, sizeof field1, argument, ",", 1);
    const char* value2 = BXI_GetToken(field2, sizeof field2, argument, ",", 2);
    if (Is(name, "IsAvailable")) return "YES";

    const BX_Interface* api = BXI_GetInterface();
    if (achievements > 0 && api->achievements) {
        const BX_AchievementsInterface& a = *api->achievements;
        // "OK" means that the request was handed over; no result of the interface call is looked
        // at.
        if (Is(name, "UnlockAchievement")) {
            a.BX_Achievements_UnlockAchievement(0, value1);
            return "OK";
        }
        if (Is(name, "SetAchievementProgress")) {
            // strtol must not get null, so a missing third field is refused first. A text without
            // leading digits parses as 0 and is passed on; negative values are refused.
            if (!value2) return nullptr;
            const long percent = std::strtol(value2, nullptr, 10);
            if (percent < 0) return nullptr;
            a.BX_Achievements_SetAchievementProgress(0, value1, static_cast<int>(percent));
            return "OK";
        }
        if (Is(name, "ShowAchievements")) {
            // "OK" is returned even when the achievements cannot be shown, since the command
            // itself was handled.
            if (a.BX_Achievements_CanShowAchievements()) a.BX_Achievements_ShowAchievements(0);
            return "OK";
        }
    }
    if (leaderboards > 0 && api->leaderboards) {
        const BX_LeaderboardsInterface& l = *api->leaderboards;
        if (Is(name, "SubmitScore")) {
            LeaderboardScore score;
            // Only points is set below; clearing the whole struct keeps its other fields from
            // carrying stack garbage. A missing value2 submits 0 points.
            std::memset(&score, 0, sizeof score);
            score.points = value2 ? std::atoi(value2) : 0;
            l.BX_Leaderboards_SubmitScore(0, score, value1);
            return "OK";
        }
        if (Is(name, "ShowLeaderboards")) {
            char category[256];
            const char* c = BXI_GetToken(category, sizeof category, argument, ",", 1);
            l.BX_Leaderboards_ShowLeaderboards(0, c);
            return "OK";
        }
    }
    return nullptr;
}
