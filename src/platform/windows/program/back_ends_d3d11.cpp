// Which back ends braxo-d3d11.exe runs on: the Direct3D 11 renderer (its export hands the
// graphics area the renderer object; it reaches this program's window through its window link),
// the run-time HLSL compiler in the renderer's shader-tool step, the Raw Input keyboard in the
// window layer, and otherwise those of the OpenGL build: the Velvet Mixer on DirectSound, the
// desktop size, XInput game pads (their error codes reported with this build's texts) and the
// Windows platform calls.
#include "platform/windows/program/back_ends.h"

// windows.h before the renderer interface, so both see the same names.
#include <windows.h>

#include "core/input/input_imp.h"
#include "core/lifecycle/devices.h"
#include "devtools/devtools.h"
#include "graphics/display.h"
#include "graphics/renderer_setup.h"
#include "platform/windows/devtools/windows_platform_call.h"
#include "platform/windows/program/raw_input.h"
#include "platform/windows/program/window.h"
#include "platform/windows/sound/sound_imp_velm.h"
#include "platform/windows/xinput/input_imp_xinput.h"
#include "renderer/d3d11/d3d11_renderer.h"
#include "renderer/d3d11/d3d11_window_link.h"
#include "shadertool/hlsl_compiler.h"

namespace {

HWND MainWindow() { return BXI_GetWindowsLayerState().main_window; }
void* SoundWindow() { return MainWindow(); }

void DesktopSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void Placement(int32_t client_width, int32_t client_height, bool windowed, BXD3DWindowPlacement* out) {
    WindowPlacement placement;
    BXI_GetWindowPlacement(client_width, client_height, &placement, windowed);
    *out = {placement.x, placement.y, placement.width, placement.height, placement.style, placement.ex_style};
}

}  // namespace

void BXI_InstallBackEnds() {
    BXI_SetRendererFactory(BRAXO_RendImp_GetInterface);
    BXD3D_SetWindowLink(BXD3DWindowLink{MainWindow, Placement});
    BXI_SetShaderToolSetup(ShaderTool::SetupTranslationContext);
    BXI_InstallRawInputKeyboard();
    BXI_SetSoundBackEndFactory(BXI_CreateSoundImpVELM);
    BXI_SetSoundWindowSource(SoundWindow);
    BXI_SetDesktopSizeProvider(DesktopSize);
    static const BXInputLink kInputLink = {BXI_GetXInputImplementation, BXI_DeleteXInputImplementation};
    BXI_SetInputLink(&kInputLink);
    BXI_SetWindowsPlatformCallHandler(BXI_WindowsPlatformCall);
}
