/*
 * Forwards the restart request; a table without the callback also yields false.
 */
#include "renderer/d3d11/d3d11_window_link.h"

bool BXD3D_RequestReinitialization(BX_Interface* api, const BX_VideoParameters& parameters) {
    if (!api || !api->BX_ReinitializeWithParameters) return false;
    return api->BX_ReinitializeWithParameters(parameters);
}
