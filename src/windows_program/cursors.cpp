// Named system cursors behind BX_SetMouseCursor, and cursor clipping to the client area.
#include <cstdlib>
#include <cstring>

#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "windows_program/window.h"

namespace {

struct CursorEntry {
    char* name;  // heap copy; null ends the table
    HCURSOR cursor;
};
// Must be at least the number of rows in kCursors, 13 here, because the fill loop does not check
// the bound.
constexpr int kCursorCount = 32;
CursorEntry g_cursors[kCursorCount];

const struct {
    const char* name;
    LPCSTR id;
} kCursors[] = {{"ARROW", IDC_ARROW},        {"FINGER_POINT", IDC_HAND},          {"IBEAM", IDC_IBEAM},
                {"WAIT", IDC_WAIT},          {"CROSS", IDC_CROSS},                {"UPARROW", IDC_UPARROW},
                {"SIZE_DIAGONAL_DOWN", IDC_SIZENWSE}, {"SIZE_DIAGONAL_UP", IDC_SIZENESW},
                {"SIZE_HORIZONTAL", IDC_SIZEWE}, {"SIZE_VERTICAL", IDC_SIZENS},   {"SIZE_ALL", IDC_SIZEALL},
                {"NO", IDC_NO},              {"HELP", IDC_HELP}};

}  // namespace

// Loads each cursor only for the effect on the system and drops the handle. It leaves g_cursors
// alone, so it can run on another thread while the table is being filled; null means there is no
// library to release.
HMODULE BXI_PrefetchCursors() {
    for (const auto& entry : kCursors) LoadCursorA(nullptr, entry.id);
    return nullptr;
}

void BXI_InitializeCursors() {
    // Frees the name copies of an earlier initialisation, which would leak if the table were
    // simply overwritten.
    BXI_FreeCursors();
    int index = 0;
    for (const auto& entry : kCursors) {
        g_cursors[index].name = strdup(entry.name);
        g_cursors[index].cursor = LoadCursorA(nullptr, entry.id);
        ++index;
    }
}

void BXI_FreeCursors() {
    for (CursorEntry& entry : g_cursors) {
        // Unused slots hold null, which free accepts. The cursors are shared system objects from
        // LoadCursorA, so they are forgotten rather than destroyed.
        std::free(entry.name);
        entry.name = nullptr;
        entry.cursor = nullptr;
    }
}

void BXI_SetMouseCursor(const char* name) {
    if (BXI_GetEngineState().hide_cursor || !name || std::strcmp(name, "NULL") == 0) {
        SetCursor(nullptr);
        return;
    }
    for (const CursorEntry& entry : g_cursors) {
        // Slots are filled from the front without gaps, so the first null name ends the search.
        if (!entry.name) break;
        if (std::strcmp(entry.name, name) == 0) {
            SetCursor(entry.cursor);
            return;
        }
    }
    // Unknown names show the arrow; before the table is filled nothing happens (and the
    // arrow's own lookup never comes back here).
    if (std::strcmp(name, "ARROW") != 0) BX_SetMouseCursor("ARROW");
}

void BXI_ClipCursorToWindow(bool clip) {
    // The old clip is lifted first, so a false argument or a missing window leaves the cursor
    // free.
    ClipCursor(nullptr);
    HWND window = BXI_GetWindowsLayerState().main_window;
    if (!clip || !window) return;
    RECT rect;
    GetClientRect(window, &rect);
    POINT top_left = {rect.left, rect.top};
    POINT bottom_right = {rect.right, rect.bottom};
    // ClipCursor wants screen coordinates. An 800 by 600 client area whose corner is at (100, 50)
    // on the screen gives the rectangle (100, 50) to (900, 650).
    ClientToScreen(window, &top_left);
    ClientToScreen(window, &bottom_right);
    RECT screen = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    ClipCursor(&screen);
}
