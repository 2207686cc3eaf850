// Which back ends braxo-gl.exe runs on: the OpenGL renderer (its export hands the graphics
// area the renderer object; its WGL context reaches this program's window through the
// renderers' window link) and the back ends both programs share.
#include "windows_program/back_ends.h"

#include "graphics/core/renderer_setup.h"
#include "renderer/opengl/gl_renderer.h"

void BXI_InstallBackEnds() {
    BXI_SetRendererFactory(BRAXO_RendImp_GetInterface);
    BXI_InstallSharedBackEnds();
}
