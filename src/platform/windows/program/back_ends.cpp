// Which back ends braxo-gl.exe runs on: the OpenGL renderer (its export hands the graphics
// area the renderer object; its WGL context reaches this program's window through its window
// link), the Velvet Mixer on DirectSound for sound (the null implementation takes over when it
// cannot start), the desktop size for the resolution choice, XInput game pads, and the Windows
// platform calls (dialogs, clipboard, links) behind the host's platform-call chain.
#include "platform/windows/program/back_ends.h"

#include "core/lifecycle/devices.h"
#include "devtools/devtools.h"
#include "graphics/display.h"
#include "graphics/renderer_setup.h"
#include "platform/windows/devtools/windows_platform_call.h"
#include "platform/windows/program/window.h"
#include "platform/windows/renderer/opengl/gl_renderer.h"
#include "platform/windows/renderer/opengl/window_link.h"
#include "platform/windows/sound/sound_imp_velm.h"
#include "platform/windows/xinput/input_imp_xinput.h"

namespace {

HWND MainWindow() { return BXI_GetWindowsLayerState().main_window; }
void* SoundWindow() { return MainWindow(); }

void DesktopSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void Placement(int32_t client_width, int32_t client_height, bool windowed, BXGLWindowPlacement* out) {
    WindowPlacement placement;
    BXI_GetWindowPlacement(client_width, client_height, &placement, windowed);
    *out = {placement.x, placement.y, placement.width, placement.height, placement.style, placement.ex_style};
}

}  // namespace

void BXI_InstallBackEnds() {
    BXI_SetRendererFactory(BRAXO_RendImp_GetInterface);
    BXGL_SetWindowLink(BXGLWindowLink{MainWindow, Placement});
    BXI_SetSoundBackEndFactory(BXI_CreateSoundImpVELM);
    BXI_SetSoundWindowSource(SoundWindow);
    BXI_SetDesktopSizeProvider(DesktopSize);
    static const BXInputLink kInputLink = {BXI_GetXInputImplementation, BXI_DeleteXInputImplementation};
    BXI_SetInputLink(&kInputLink);
    BXI_SetWindowsPlatformCallHandler(BXI_WindowsPlatformCall);
}
