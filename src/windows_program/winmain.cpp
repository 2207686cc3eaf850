// The entry point of braxo-gl.exe and braxo-d3d11.exe (they differ in their back ends): a 1 ms
// timer resolution around the whole run, the command line kept for the engine, start-up with
// the start-up prefetch beside it until core initialisation has run, the message pump and frame
// loop, shutdown.
// Exit codes: 0 normal end (also after a failed pre-initialisation), 1 failed core
// initialisation; -1 comes from a popup's Cancel or a prog.xml without a variant.
#include <windows.h>
#include <mmsystem.h>

#include "base/report.h"
#include "core/engine_state.h"
#include "lifecycle/lifecycle.h"
#include "platform/dynamic_library.h"
#include "platform/popup.h"
#include "platform/process.h"
#include "platform/startup_trace.h"
#include "windows_program/back_ends.h"
#include "windows_program/startup_prefetch.h"
#include "windows_program/window.h"

// Read by the graphics drivers: prefer the discrete GPU.
extern "C" {
__declspec(dllexport) DWORD NvOptimusEnablement = 1;
__declspec(dllexport) int AmdPowerXpressRequestHighPerformance = 1;
}

namespace {

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (GetMessageA(&message, nullptr, 0, 0) == 0) break;  // WM_QUIT ends only this pass
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    BXI_TraceStartupStep("entry point");
    BXI_RestrictLibrarySearch();
    timeBeginPeriod(1);
    BXI_SetCommandLine(command_line ? command_line : "");
    BXI_InstallWindowsLayer();
    BXI_InstallBackEnds();
    BXI_StartStartupPrefetch();

    if (!BXI_PreInitialize()) {
        BXI_ShowPopup(BX_LOG_ERROR,
                      "Failed to initialize the application. You can try the following: 1) Reboot your system, 2) "
                      "Update your drivers, 3) Restart the application.\n\nSee generated log for details.");
        timeEndPeriod(1);
        return 0;
    }
    BXI_Print(BX_LOG_SYSTEM, "WIN32_WINNT defined to %x.", 0xA00);
    const BraxoState& state = BXI_GetEngineState();
    BXI_DecideSoundPrefetch(state.program && !state.program->video.no_sound);

    BXI_GetWindowsLayerState().instance = instance;
    const bool core_initialized = BXI_InitializeCore();
    BXI_FinishStartupPrefetch();
    if (!core_initialized) {
        // An unattended run (NO_POPUPS) must end here, not wait for a button.
        if (!BXI_ArePopupsDisabled()) MessageBoxA(nullptr, "Core initialization failed.", "BRAXO", MB_ICONWARNING);
        timeEndPeriod(1);
        return 1;
    }
    BXI_InitializeCursors();
    BXI_TraceStartupStep("core initialisation, cursors");

    while (!state.quit_requested.load()) {
        PumpMessages();
        BXI_RunFrame();
        if (!BXI_GetLifecycleState().window_active) Sleep(15);
    }

    BXI_FreeCursors();
    BXI_Shutdown();
    timeEndPeriod(1);
    return 0;
}
