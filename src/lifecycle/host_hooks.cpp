// The hooks through which the layers below the host (reporting, popups, the HTTP client, the
// configuration reader, the API's forwarding slots, pointer input, the file system) reach the
// running host. Installed once at the start of pre-initialisation.
#include "base/report.h"
#include "base/threading/threads.h"
#include "core/api/api_hooks.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/config/configuration.h"
#include "core/config/features.h"
#include "core/config/platform_tables.h"
#include "core/engine_state.h"
#include "core/input/input_hooks.h"
#include "core/input/input_names.h"
#include "core/log/log.h"
#include "devtools/devtools.h"
#include "filesystem/http_client.h"
#include "filesystem/schemes.h"
#include "graphics/core/display.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/popup.h"

namespace {

// Connects the lower layers to the running host by handing them tables of small functions. Each
// function reads the engine or lifecycle state when it is called, so the hooks can be installed
// before a program or renderer exists and still give current answers later. BXI_InstallHostHooks
// registers the tables, while BXI_SetCoreInitialized switches the flag that the popup policy and
// the frame depend on.
bool DeveloperMode() { return BXI_GetEngineState().developer_mode; }

// Answers an empty string, not null, while no program is set.
const char* ProgramId() {
    const BraxoState& state = BXI_GetEngineState();
    return state.program ? state.program->id : "";
}
const char* ProgramVersion() {
    const BraxoState& state = BXI_GetEngineState();
    return state.program ? state.program->version : "";
}
const char* PlatformName() { return BXI_GetPlatformName(BXI_GetEngineState().device_info.platform_id); }
bool ShutdownSignalled() { return BXI_GetEngineState().quit_requested.load(); }

void BindRenderer() {
    // The interface tables are filled only after a successful bind; when it fails they stay as
    // they were.
    if (BXI_GetGraphicsLink().bind_renderer()) BXI_FillInterfaceTables(BXI_GetInterface());
}
const char* Language() { return BX_CallFunction("GetLanguage", nullptr); }

bool Reinitialize(const BX_VideoParameters* parameters) { return BXI_RequestReinitialization(parameters); }

// Before core initialisation the answer is false even with the feature on.
bool PopupThread() { return BXI_GetEngineState().core_initialized && BXI_HasFeature("NON_BLOCKING_POPUPS"); }
bool ExplicitButtons(int kind) {
    const BraxoState& state = BXI_GetEngineState();
    // All three conditions must hold. With a minimum level of 3, a popup of kind 2 does not
    // qualify and one of kind 3 does.
    return BXI_GetConsole().started.load() && state.developer_mode && kind >= state.min_log_level;
}
int InputCount() { return BXI_GetLifecycleState().input_count; }
InputImp* Input(int index) { return BXI_GetInputImplementation(index); }
// Hands out the address of the lifecycle's own copy, so a reader sees later changes to it.
const BX_VideoParameters* StartupVideo() { return &BXI_GetLifecycleState().startup_video; }
void AllowAllResolutions() { BXI_GetLifecycleState().allow_all_resolutions = true; }
bool ShowFps() { return BXI_GetLifecycleState().show_fps; }

bool DesktopOwner() {
    const BraxoState& state = BXI_GetEngineState();
    // The program is tested before its video settings are read; with neither the feature nor a
    // program the answer is false.
    return BXI_HasFeature("NON_BLOCKING_POPUPS") || (state.program && !state.program->video.windowed);
}

}  // namespace

void BXI_InstallHostHooks() {
    // Zeroed first, so the handlers not set here are null. The API and input tables below are
    // built the same way.
    BXReportHandlers report = {};
    report.is_developer_mode = DeveloperMode;
    BXI_SetReportHandlers(&report);

    // Filled by position: the order has to follow the members of the hook structure.
    const BXHttpHostHooks http = {ProgramId, ProgramVersion, PlatformName, ShutdownSignalled};
    BXI_SetHttpHostHooks(&http);

    const BXConfigurationHooks config = {BindRenderer, Language, BXI_GetInputCodeFromName};
    BXI_SetConfigurationHooks(&config);

    BXApiHooks api = {};
    api.reinitialize_with_parameters = Reinitialize;
    BXI_SetApiHooks(&api);

    BXI_InstallPopupPolicy();

    const BXDevToolsHostLink devtools = {InputCount, Input, StartupVideo, AllowAllResolutions, ShowFps};
    BXI_InstallDeveloperTools(&devtools);

    // Pointer positions reach the program in its own coordinates while autoscaling.
    BXInputHooks input = {};
    input.autoscale_pointer = BXI_MapPointerThroughAutoscale;
    BXI_SetInputHooks(&input);
}

void BXI_InstallPopupPolicy() {
    const BXPopupPolicy popups = {PopupThread, ExplicitButtons, DesktopOwner};
    BXI_SetPopupPolicy(&popups);
}

void BXI_SetCoreInitialized(bool initialized) {
    BraxoState& state = BXI_GetEngineState();
    // The three flags change together. Clearing them makes BXI_RunFrame return at once and keeps
    // PopupThread from asking for a thread.
    state.core_initialized = initialized;
    state.event_queueing = initialized;
    BXI_FileSystemState().core_initialized = initialized;
}
