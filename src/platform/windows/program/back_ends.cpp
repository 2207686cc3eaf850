// Which back ends braxo-gl.exe runs on: the OpenGL renderer (its export hands the graphics
// area the renderer object; its WGL context reaches this program's window through its window
// link). Sound stays the null implementation until the Velvet Mixer joins the build, and there
// are no game pads until the XInput back end does.
#include "platform/windows/program/back_ends.h"

#include "graphics/renderer_setup.h"
#include "platform/windows/program/window.h"
#include "platform/windows/renderer/opengl/gl_renderer.h"
#include "platform/windows/renderer/opengl/window_link.h"

namespace {

HWND MainWindow() { return BXI_GetWindowsLayerState().main_window; }

void Placement(int32_t client_width, int32_t client_height, bool windowed, BXGLWindowPlacement* out) {
    WindowPlacement placement;
    BXI_GetWindowPlacement(client_width, client_height, &placement, windowed);
    *out = {placement.x, placement.y, placement.width, placement.height, placement.style, placement.ex_style};
}

}  // namespace

void BXI_InstallBackEnds() {
    BXI_SetRendererFactory(BRAXO_RendImp_GetInterface);
    BXGL_SetWindowLink(BXGLWindowLink{MainWindow, Placement});
}
