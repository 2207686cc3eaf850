// Which back ends braxo-gl.exe runs on. The renderer comes with the graphics area's set-up
// (BXI_LoadRendererImplementation and the OpenGL library), the sound back end with the
// Velvet Mixer and game pads with the XInput back end; an area this build does not have yet
// keeps the lifecycle's default (no renderer, null sound, no game pads).
#include "core/lifecycle/devices.h"
#include "platform/windows/program/back_ends.h"

void BXI_InstallBackEnds() {}
