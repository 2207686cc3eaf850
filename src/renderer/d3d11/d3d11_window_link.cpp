#include "renderer/d3d11/d3d11_window_link.h"

#include <shellapi.h>

#include "base/report.h"

namespace {
BXD3DWindowLink installed = {};
}

void BXD3D_SetWindowLink(const BXD3DWindowLink& link) { installed = link; }

HWND BXD3D_GetMainWindow() { return installed.main_window ? installed.main_window() : nullptr; }

void BXD3D_PlaceWindow(HWND window, int32_t width, int32_t height, bool windowed) {
    if (!window || !installed.get_placement) return;
    BXD3DWindowPlacement placement = {};
    installed.get_placement(width, height, windowed, &placement);
    SetWindowLongA(window, GWL_STYLE, LONG(placement.style));
    SetWindowLongA(window, GWL_EXSTYLE, LONG(placement.ex_style));
    SetWindowPos(window, HWND_NOTOPMOST, placement.x, placement.y, placement.width, placement.height, SWP_SHOWWINDOW);
    if (BXI_IsDeveloperMode()) DragAcceptFiles(window, TRUE);
    if (windowed) {
        installed.get_placement(width, height, windowed, &placement);
        MoveWindow(window, placement.x, placement.y, placement.width, placement.height, FALSE);
        BringWindowToTop(window);
    }
}

bool BXD3D_RequestReinitialization(BX_Interface* api, const BX_VideoParameters& parameters) {
    if (!api || !api->BX_ReinitializeWithParameters) return false;
    return api->BX_ReinitializeWithParameters(parameters);
}
