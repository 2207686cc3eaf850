// Which back ends braxo-d3d11.exe runs on: the Direct3D 11 renderer (its export hands the
// graphics area the renderer object; it reaches this program's window through the renderers'
// window link), the run-time HLSL compiler in the renderer's shader-tool step, the Raw Input
// keyboard in the window layer, and the back ends both programs share (XInput's error codes
// keep the texts they have in the OpenGL build).
#include "windows_program/back_ends.h"

// windows.h before the renderer interface, so both see the same names.
#include <windows.h>

#include "graphics/core/renderer_setup.h"
#include "renderer/d3d11/d3d11_renderer.h"
#include "shadertool/hlsl_compiler/hlsl_compiler.h"
#include "windows_program/raw_input.h"

void BXI_InstallBackEnds() {
    BXI_SetRendererFactory(BRAXO_RendImp_GetInterface);
    BXI_SetShaderToolSetup(ShaderTool::SetupTranslationContext);
    BXI_InstallRawInputKeyboard();
    BXI_InstallSharedBackEnds();
}
