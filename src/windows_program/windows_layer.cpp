// This program's window layer, as the lifecycle reaches it, and its cursors' start-up prefetch.
#include "core/api/api_hooks.h"
#include "lifecycle/devices.h"
#include "windows_program/startup_prefetch.h"
#include "windows_program/window.h"

namespace {

// Hands the lifecycle its table of window, single-instance and cursor functions, and registers the
// mouse-cursor hook and the cursors' prefetch work. WinMain installs all this before it starts the
// prefetch, which needs the work to be set.
bool HasWindow() { return BXI_GetWindowsLayerState().main_window != nullptr; }

void DesktopSize(int32_t* width, int32_t* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

}  // namespace

void BXI_InstallWindowsLayer() {
    // Filled by position, so the entries must follow the order of BXWindowLayer's members.
    const BXWindowLayer layer = {BXI_CreateWindow,          BXI_DestroyWindow,          HasWindow, DesktopSize,
                                 BXI_ClaimSingleInstance,   BXI_ReleaseSingleInstance, BXI_FreeCursors};
    BXI_SetWindowLayer(&layer);
    // Zeroed first, so every slot except the mouse cursor is null.
    BXApiHooks api = {};
    api.set_mouse_cursor = BXI_SetMouseCursor;
    BXI_SetApiHooks(&api);
    BXI_SetPrefetchWork(BX_PREFETCH_CURSORS, BXI_PrefetchCursors);
}
