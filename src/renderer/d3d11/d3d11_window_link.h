// What the Direct3D 11 renderer needs of the host besides the window (renderer/window_link/
// window_link.h): the host's re-initialisation, reached through the root table the renderer is
// given, for a fullscreen start that the swap chain refuses.
#pragma once

#include "braxo/braxo.h"
#include "renderer/window_link/window_link.h"

// Asks the host to start the display again with these parameters; false without a root table.
bool BXD3D_RequestReinitialization(BX_Interface* api, const BX_VideoParameters& parameters);
