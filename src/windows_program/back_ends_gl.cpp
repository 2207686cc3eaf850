// Which back ends braxo-gl.exe runs on: the OpenGL renderer (its export hands the graphics
// area the renderer object; its WGL context reaches this program's window through the
// renderers' window link; the start-up prefetch loads its driver) and the back ends both
// programs share.
#include "windows_program/back_ends.h"

#include "graphics/core/renderer_setup.h"
#include "renderer/opengl/gl_renderer.h"
// After the renderer: windows.h must not rename its LoadBitmap.
#include "renderer/opengl/context_wgl.h"
#include "windows_program/startup_prefetch.h"

void BXI_InstallBackEnds() {
    BXI_SetRendererFactory(BRAXO_RendImp_GetInterface);
    BXI_SetPrefetchWork(BX_PREFETCH_GRAPHICS_DRIVER, BXGL_PrefetchDriver);
    BXI_InstallSharedBackEnds();
}
