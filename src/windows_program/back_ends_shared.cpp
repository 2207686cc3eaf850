/*
 * Connects the engine's links to their Windows implementations through small adapters that turn
 * window-layer state and system calls into the signatures the links expect. Installing passes
 * function pointers, and the adapters look up the window, instance and window variant each time
 * they run, so the links can be installed before a window exists. The platform-call links form a
 * separate installer, which the shared installer runs last.
 */
#include <windows.h>

#include "devtools/devtools.h"
#include "graphics/core/display.h"
#include "lifecycle/devices.h"
#include "renderer/window_link/window_link.h"
#include "windows_backends/platform_calls/windows_platform_call.h"
#include "windows_backends/sound/sound_imp_velm.h"
#include "windows_backends/sound/velm_output.h"
#include "windows_backends/xinput/input_imp_xinput.h"
#include "windows_program/back_ends.h"
#include "windows_program/startup_prefetch.h"
#include "windows_program/window.h"

namespace {

// The result has to be a library handle or null, because finishing the prefetch passes a non-null
// one to FreeLibrary.
HMODULE PrefetchSoundDevices() { return static_cast<HMODULE>(VELM_PrefetchPlatformOutput()); }

HWND MainWindow() { return BXI_GetWindowsLayerState().main_window; }
void* SoundWindow() { return MainWindow(); }

void DesktopSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void Placement(int32_t client_width, int32_t client_height, bool windowed, BXRendererWindowPlacement* out) {
    WindowPlacement placement;
    BXI_GetWindowPlacement(client_width, client_height, &placement, windowed);
    *out = {placement.x, placement.y, placement.width, placement.height, placement.style, placement.ex_style};
}

HINSTANCE Instance() {
    const HINSTANCE instance = BXI_GetWindowsLayerState().instance;
    // Until the window layer has recorded an instance, the handle of the process's executable is
    // used instead, so callers need not deal with null.
    return instance ? instance : GetModuleHandleA(nullptr);
}
void ModalDialogOpening() { BXI_GetWindowVariant().modal_dialog_opening(); }
void ModalDialogClosed() { BXI_GetWindowVariant().modal_dialog_closed(); }

}  // namespace

void BXI_InstallPlatformCalls() {
    BXI_SetPlatformCallWindowLink(
        BXPlatformCallWindowLink{MainWindow, Instance, ModalDialogOpening, ModalDialogClosed, BXI_ClipCursorToWindow});
    BXI_SetWindowsPlatformCallHandler(BXI_WindowsPlatformCall);
}

void BXI_InstallSharedBackEnds() {
    BXI_SetRendererWindowLink(BXRendererWindowLink{MainWindow, Placement});
    BXI_SetSoundBackEndFactory(BXI_CreateSoundImpVELM);
    BXI_SetSoundWindowSource(SoundWindow);
    BXI_SetDesktopSizeProvider(DesktopSize);
    // Static because only the address is handed over, so the object must outlive this call.
    static const BXInputLink kInputLink = {BXI_GetXInputImplementation, BXI_DeleteXInputImplementation};
    BXI_SetInputLink(&kInputLink);
    BXI_SetPrefetchWork(BX_PREFETCH_GAME_PADS, BXI_PrefetchXInput);
    BXI_SetPrefetchWork(BX_PREFETCH_SOUND_DEVICES, PrefetchSoundDevices);
    BXI_InstallPlatformCalls();
}
