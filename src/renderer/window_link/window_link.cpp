/*
 * Keeps one shared copy of the window callbacks and uses them to find, style, place and show the
 * renderer's window.
 */
#include "renderer/window_link/window_link.h"

#include <shellapi.h>

#include "base/report.h"

namespace {
// All null until a link is installed, so each function tests its callback before calling it.
BXRendererWindowLink installed = {};
}

void BXI_SetRendererWindowLink(const BXRendererWindowLink& link) { installed = link; }

HWND BXI_GetRendererWindow() { return installed.main_window ? installed.main_window() : nullptr; }

void BXI_PlaceRendererWindow(HWND window, int32_t width, int32_t height, bool windowed) {
    if (!window || !installed.get_placement) return;
    BXRendererWindowPlacement placement = {};
    installed.get_placement(width, height, windowed, &placement);
    SetWindowLongA(window, GWL_STYLE, LONG(placement.style));
    SetWindowLongA(window, GWL_EXSTYLE, LONG(placement.ex_style));
    SetWindowPos(window, HWND_NOTOPMOST, placement.x, placement.y, placement.width, placement.height, SWP_SHOWWINDOW);
    if (BXI_IsDeveloperMode()) DragAcceptFiles(window, TRUE);
    if (windowed) {
        // Asked again once the new styles are applied and the window is shown; fullscreen is
        // placed only once.
        installed.get_placement(width, height, windowed, &placement);
        MoveWindow(window, placement.x, placement.y, placement.width, placement.height, FALSE);
        BringWindowToTop(window);
    }
}
