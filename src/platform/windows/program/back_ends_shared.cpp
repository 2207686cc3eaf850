/*
 * Installs the window link, sound, desktop size, game pads and platform calls, but sets no
 * renderer factory. The window is handed over as functions, not as a handle, so each use reads the
 * window layer's current state and the installation can come before the window exists.
 */
#include <windows.h>

#include "core/lifecycle/devices.h"
#include "devtools/devtools.h"
#include "graphics/display.h"
#include "platform/windows/devtools/windows_platform_call.h"
#include "platform/windows/program/back_ends.h"
#include "platform/windows/program/window.h"
#include "platform/windows/renderer/window_link.h"
#include "platform/windows/sound/sound_imp_velm.h"
#include "platform/windows/xinput/input_imp_xinput.h"

namespace {

HWND MainWindow() { return BXI_GetWindowsLayerState().main_window; }
void* SoundWindow() { return MainWindow(); }

void DesktopSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void Placement(int32_t client_width, int32_t client_height, bool windowed, BXRendererWindowPlacement* out) {
    WindowPlacement placement;
    // The window layer fills its own struct, which is then copied field by field into the
    // renderer's type.
    BXI_GetWindowPlacement(client_width, client_height, &placement, windowed);
    *out = {placement.x, placement.y, placement.width, placement.height, placement.style, placement.ex_style};
}

}  // namespace

void BXI_InstallSharedBackEnds() {
    BXI_SetRendererWindowLink(BXRendererWindowLink{MainWindow, Placement});
    BXI_SetSoundBackEndFactory(BXI_CreateSoundImpVELM);
    BXI_SetSoundWindowSource(SoundWindow);
    BXI_SetDesktopSizeProvider(DesktopSize);
    // Static because its address is handed over and has to stay valid after this function returns.
    static const BXInputLink kInputLink = {BXI_GetXInputImplementation, BXI_DeleteXInputImplementation};
    BXI_SetInputLink(&kInputLink);
    BXI_SetWindowsPlatformCallHandler(BXI_WindowsPlatformCall);
}
