// Pre-initialisation: engine state, API tables, locks, clocks, file systems, configuration,
// log, program library, single instance, extension modules, display parameters and search
// paths, in this order.
// Nothing here runs before the entry point copied the command line; no other engine thread
// exists yet.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_api.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "base/util/strings.h"
#include "core/api/interface_tables.h"
#include "core/api/popup_queue.h"
#include "core/api/root_services.h"
#include "core/api/time_services.h"
#include "core/config/configuration.h"
#include "core/config/features.h"
#include "core/config/packages.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/log/log.h"
#include "core/program/program_library.h"
#include "extensions/extension_host.h"
#include "filesystem/file_system_setup.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/display.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/graphics_interface.h"
#include "graphics/core/graphics_state.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/process.h"
#include "platform/startup_trace.h"

namespace {

// A missing text only raises a warning and start-up goes on. The test looks at the first
// character, so an empty text counts as missing.
void WarnMissingIdentity(const BX_ProgramInterface& record) {
    if (!record.title[0]) BXI_Popup(BX_LOG_WARNING, "Program doesn't have parm title set: set value prog->title");
    if (!record.id[0]) BXI_Popup(BX_LOG_WARNING, "Program doesn't have parm id set: set value prog->id");
    if (!record.version[0])
        BXI_Popup(BX_LOG_WARNING, "Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"");
    if (!record.developer_name[0])
        BXI_Popup(BX_LOG_WARNING, "Program doesn't have parm developer: set value prog->developer_name");
}

// The names are cut to the size of the fixed arrays and always terminated. A null result becomes
// an empty string, because formatting a null pointer with %s is undefined.
void MakeFolderNames(BraxoState& state) {
    BXString developer, title;
    BXI_MakeFolderNames(state.host_program.developer_name, state.host_program.title, developer, title);
    std::snprintf(state.developer_folder, sizeof(state.developer_folder), "%s", developer.text ? developer.text : "");
    std::snprintf(state.title_folder, sizeof(state.title_folder), "%s", title.text ? title.text : "");
}

// The single-instance check; false when another instance runs (the process has been ended).
bool CheckSingleInstance(BraxoState& state) {
    BXI_Print(BX_LOG_SYSTEM, "Checking for multiple program instances...");
    // When several instances are allowed no claim is made, so instance_mutex_held stays false and
    // shutdown has nothing to release.
    if (state.allow_multiple_instances) {
        BXI_Print(BX_LOG_SYSTEM, "No other instances running.");
        return true;
    }
    // Two answers come back: the return value says whether this process may go on, held says
    // whether there is a lock that shutdown must release.
    bool held = false;
    if (!BXI_GetWindowLayer().claim_single_instance(state.program->id, state.program->title, &held)) {
        // The program library is already loaded at this point, because the claim needs the id and
        // title from the program record. It is unloaded here under the same standby condition that
        // shutdown uses, since the normal shutdown is not reached.
        if (!BXI_IsStandbyProgramInUse()) BXI_UnloadProgImpLibrary();
        BXI_ExitProcess(0);
        return false;
    }
    BXI_GetLifecycleState().instance_mutex_held = held;
    BXI_Print(BX_LOG_SYSTEM, "No other instances running.");
    return true;
}

void BindRendererIfNeeded() {
    const BXGraphicsLink& graphics = BXI_GetGraphicsLink();
    if (graphics.is_renderer_bound()) return;
    BXI_Print(BX_LOG_SYSTEM, "Loading renderer implementation...");
    BXI_Print(BX_LOG_SYSTEM, "Using static RendImp.");
    // The interface tables were first filled before this binding, so they are filled again once a
    // renderer is bound. If binding fails they stay as they are and start-up continues.
    if (graphics.bind_renderer()) BXI_FillInterfaceTables(BXI_GetInterface());
}

// Works in two steps: "auto" is replaced by the language the configuration hook reports, then the
// record's locale adds its own data package to the addon list. If the hook has no language, the
// text "auto" stays and the record's locale is left alone.
void ResolveLocale(BraxoState& state) {
    BX_ProgramInterface& record = *state.program;
    if (state.locale && std::strcmp(state.locale, "auto") == 0) {
        if (const char* language = BXI_GetConfigurationHooks().get_language()) {
            BXI_SetStateString(state.locale, language);
            // The record borrows the engine state's text and does not own it. Whoever replaces
            // state.locale later must set this pointer again.
            record.video.locale = state.locale;
        }
    }
    if (record.video.locale && record.video.locale[0]) {
        // With addon packages "extra" and locale "de" the list becomes "extra,data-de". It must be
        // extended before AddSearchPaths reads it.
        BXString addon(state.addon_packages ? state.addon_packages : "");
        addon.AppendFormat(",data-%s", record.video.locale);
        BXI_SetStateString(state.addon_packages, addon.text);
    }
    if (state.locale && state.locale[0])
        BXI_Print(BX_LOG_SYSTEM, "Locale resolved to '%s'.", state.locale);
    else
        BXI_Print(BX_LOG_SYSTEM, "Locale not set.");
}

// Both copies are taken before the program is asked. The event carries a pointer to the record
// itself, so what the program changes lands in the record and not in state.video or startup_video;
// ChooseResolution brings size and window mode back together.
void CheckParametersWithProgram(BraxoState& state) {
    BX_ProgramInterface& record = *state.program;
    BXI_GetLifecycleState().startup_video = record.video;
    state.video = record.video;
    BXI_Print(BX_LOG_SYSTEM, "Checking parameters with the program before video init.");
    if (!record.event) return;
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_CHECK_PARAMETERS);
    event.payload.check_parameters.bx = BXI_GetInterface();
    event.payload.check_parameters.video = &record.video;
    record.event(event);
}

// Tries the program's own size first, but only with FREE_RESOLUTION and both dimensions non-zero,
// and otherwise lets the graphics link choose. Whichever way is taken, state.video, startup_video
// and the program record end with the same size and window mode.
void ChooseResolution(BraxoState& state) {
    BX_ProgramInterface& record = *state.program;
    // Set before either choice below, since both read the record's windowed flag.
    if (state.developer_mode) record.video.windowed = 1;
    // Whatever the renderer brings up must be this start's choice: nothing is requested yet.
    BXI_GetGraphicsLink().request_display(0, 0, true, nullptr);
    bool chosen = false;
    if (record.video.width != 0 && record.video.height != 0 && BXI_HasFeature("FREE_RESOLUTION")) {
        BXI_PrintDebug("Checking if program selected resolution (%dx%d %s) is supported by device.",
                       record.video.width, record.video.height, record.video.windowed ? "windowed" : "fullscreen");
        if (BXI_IsResolutionSupported(record.video.width, record.video.height, record.video.windowed != 0)) {
            state.video = record.video;
            chosen = true;
            // Only the optimal choice requests its size itself: the program's own must be
            // asked for, or the renderer would come up at no size at all.
            BXI_GetGraphicsLink().request_display(state.video.width, state.video.height, state.video.windowed != 0,
                                                  "the program's own size (FREE_RESOLUTION)");
        } else {
            BXI_PrintDebug("Resolution is not supported, falling back to autoselected resolution for this run.");
        }
    }
    if (!chosen) {
        // The choice works on local copies, so a failed one leaves state.video untouched, and
        // those earlier values are then written back to the record.
        int32_t width = state.video.width, height = state.video.height;
        if (BXI_GetGraphicsLink().select_optimal_resolution(record.video.windowed != 0, state.forced_variant != nullptr,
                                                            &width, &height)) {
            state.video.width = width;
            state.video.height = height;
            state.video.windowed = record.video.windowed;
        }
    }
    // Later re-initialisations compare against this copy to decide whether the display has to
    // change, so it must hold the size really chosen here.
    BXI_GetLifecycleState().startup_video = state.video;
    record.video.width = state.video.width;
    record.video.height = state.video.height;
    record.video.windowed = state.video.windowed;
}

// Must run after ResolveLocale, because addon_packages may have gained the locale's package there.
// The addon paths added earlier for the extension modules have been removed by now, so the full
// list goes in here.
void AddSearchPaths(BraxoState& state) {
    BXI_Print(BX_LOG_SYSTEM, "Adding packages...");
    BXI_AddPackages(state.packages, true);
    BXI_AddPackages(state.addon_packages, true);
    BXI_AddPackages(state.sound_fx_package, true);
    BXI_AddPackages(state.music_package, true);
    BXI_AddPackages(state.developer_packages, false);
    BXI_AddGfxPackage();
    BXI_GetGraphicsLink().setup_orientation();
    BX_FileSystem_AddSearchPath("res://", false);
}

}  // namespace

// Answers false when the file systems cannot be created, the program library does not load or
// another instance is running. Steps already done are not undone here on a failure.
bool BXI_PreInitialize() {
    BXI_InitializeMainThread();
    BXI_CreateThreadRegistryLock();

    // No renderer, and everything cleared.
    BX_Interface* api = BXI_GetInterface();
    // The clearing comes before any registration or table filling, or it would wipe what those
    // steps store. The cast to void* marks the raw clear of a struct as intended.
    std::memset(static_cast<void*>(api), 0, sizeof(*api));
    BXI_GetLifecycleState() = BXLifecycleState();
    BXI_ResetEngineState();
    BraxoState& state = BXI_GetEngineState();

    BXI_RegisterGraphicsInterfaces();
    BXI_RegisterAudioInterface();
    // Filled after the graphics and audio interfaces have been registered. BindRendererIfNeeded
    // fills the tables a second time once it has bound a renderer.
    BXI_FillInterfaceTables(api);
    // BXI_Shutdown returns at once while this pointer is null, so it does its work only after a
    // start that got this far.
    state.api = api;
    BXI_FileSystemState().api_table_set = true;
    BXI_InstallHostHooks();
    // Only installs the check. The desktop size it compares with is stored further down, before
    // ChooseResolution needs an answer.
    BXI_SetResolutionCheck(BXI_CheckResolutionSupport);
    BXI_SetRectangleDrawer(BX_Graphics_DrawRectangle);
    BXI_InstallImageManifestHook();
    BXI_InstallLogReportHandlers();
    BXI_InstallPopupReportHandler();

    BXI_StartClocks();
    // Re-initialisation takes these locks by number. They stay until shutdown, which destroys them
    // only if no engine thread outlived its wait.
    BXI_CreateCoreMutexes();
    BXI_TraceStartupStep("tables, clocks and locks");

    std::memset(static_cast<void*>(&state.device_info), 0, sizeof(state.device_info));
    BXI_GatherDeviceInfo(state.device_info);
    BXI_TraceStartupStep("device information");

    BXI_SetUpSchemePaths();
    if (!BXI_CreateFileSystems()) {
        BXI_Popup(BX_LOG_ERROR, "File System: failed to initialize individual file systems.");
        return false;
    }
    BXI_TraceStartupStep("file systems");

    // Points at the host's own record first, because the program library is loaded and merged only
    // later.
    state.program = &state.host_program;
    BXI_ReadConfiguration();
    BXI_TraceStartupStep("configuration");

    // The features can be asked only after the configuration has been read. The flag goes into
    // both places because CheckParametersWithProgram later replaces state.video with the whole
    // program record, and a flag kept in state.video alone could be lost.
    if (BXI_HasFeature("MULTITOUCH") || BXI_HasFeature("MULTIMOUSE")) {
        state.host_program.video.multitouch = 1;
        state.video.multitouch = 1;
    }
    state.autoscale = BXI_HasFeature("AUTOSCALE");
    if (BXI_HasFeature("NO_SOUND")) {
        state.host_program.video.no_sound = 1;
        state.video.no_sound = 1;
    }

    // The folder names must exist before the user folders are set up from them, and those come
    // before logging starts.
    MakeFolderNames(state);
    WarnMissingIdentity(state.host_program);
    BXI_SetUpUserFolders(state.developer_folder, state.title_folder);

    BXI_ResetDisplayState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    // The size is kept twice: the lifecycle copy serves BXI_CheckResolutionSupport, the other one
    // belongs to the display state.
    BXI_GetWindowLayer().get_desktop_size(&lifecycle.desktop_width, &lifecycle.desktop_height);
    DeviceScreenState& screen = BXI_GetDeviceScreenState();
    screen.desktop_width = lifecycle.desktop_width;
    screen.desktop_height = lifecycle.desktop_height;

    BXI_StartLogging();
    BXI_Print(BX_LOG_SYSTEM, "Logging Verbose Level set to %d.", state.min_log_level);
    // The configuration was read before logging started, so its warnings are reported only now.
    BXI_ReportConfigurationWarnings();
    BXI_TraceStartupStep("user folders and logging");

    if (!BXI_LoadProgramLibrary()) return false;
    BXI_MergeProgramRecord();
    BXI_TraceStartupStep("program library");

    // Must be set before CheckSingleInstance, which reads it to decide whether to claim the
    // instance at all.
    state.allow_multiple_instances = BXI_HasFeature("ALLOW_MULTIPLE_PROGRAM_INSTANCES");
    if (!CheckSingleInstance(state)) return false;
    state.vsync_allowed = !BXI_HasFeature("DISABLE_VSYNC");
    // The swap interval the renderer starts with; the program may change it later.
    BXI_GetGraphicsState().swap_interval = state.vsync_allowed ? 1 : 0;

    BindRendererIfNeeded();
    // Binding may have failed, and the mode list is expanded only with a renderer in place.
    if (BXI_GetGraphicsLink().is_renderer_bound()) BXI_GetGraphicsLink().expand_resolution_list();
    BXI_TraceStartupStep("single instance, renderer bound, display modes");

    BXI_AddPackages(state.packages, true);
    BXI_AddPackages(state.addon_packages, true);
    // Modules may read their own files from the addon packages while they initialise.
    BXI_InitializeExtensionModules();
    // Must come before ResolveLocale extends addon_packages, so that the list removed here is
    // exactly the list added above.
    BXI_RemovePackageSearchPaths(state.addon_packages);
    BXI_TraceStartupStep("extension modules");

    // These four steps depend on each other: the program sees the resolved locale when it is
    // asked, its answer can change the window mode and size that are chosen next, and the search
    // paths use the addon list with the locale's package.
    ResolveLocale(state);
    CheckParametersWithProgram(state);
    ChooseResolution(state);
    AddSearchPaths(state);
    BXI_TraceStartupStep("locale, parameters, resolution, search paths");

    state.print_reference_count_changes = BXI_HasFeature("PRINT_REFERENCE_COUNT_CHANGES");
    state.hide_cursor = BXI_HasFeature("HIDE_CURSOR");
    if (BXI_HasFeature("UNLIMITED_MEMORY")) {
        state.unlimited_memory = true;
        BXI_PrintDebug("Virtually unlimited memory mode active.");
    }
    BXI_Print(BX_LOG_SYSTEM, "Preinitialization complete.");
    return true;
}
