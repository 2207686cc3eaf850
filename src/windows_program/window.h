// The program's only window and its Windows layer: window class, placement, the window
// procedure, cursors, the single-instance check and the program library's unloading.
//
// Rules:
// - Main thread only: the window thread is the frame thread.
// - The main window handle is the owner of message boxes; it is cleared before the window is
//   destroyed, so nothing reaches a window that is going away.
// - Destroying a window never posts WM_QUIT: only the quit flag ends the main loop, and a
//   pending WM_QUIT would close the next message box at once (start-up error boxes among them).
#pragma once

#include <windows.h>

#include <cstdint>

struct WindowPlacement {
    int32_t x, y;
    int32_t width, height;
    uint32_t style;
    uint32_t ex_style;
};

constexpr const char* BX_WINDOW_CLASS = "BraxoWindowClass";
constexpr int BX_ICON_RESOURCE = 102;

// The window-layer state of the process.
struct BXWindowsLayerState {
    HWND main_window;
    HINSTANCE instance;
    char dropped_file[512];
};
BXWindowsLayerState& BXI_GetWindowsLayerState();

WindowPlacement* BXI_GetWindowPlacement(int32_t client_width, int32_t client_height, WindowPlacement* out, bool windowed);
bool BXI_CreateWindow();
void BXI_DestroyWindow();
LRESULT CALLBACK BXI_WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void BXI_InitializeCursors();
// The start-up prefetch's step for the table: loads the same system cursors (shared; nothing
// to release, so null). Any thread.
HMODULE BXI_PrefetchCursors();
void BXI_FreeCursors();
void BXI_SetMouseCursor(const char* name);
void BXI_ClipCursorToWindow(bool clip);

// The single-instance check (see the lifecycle's window layer).
bool BXI_ClaimSingleInstance(const char* program_id, const char* title, bool* held);
void BXI_ReleaseSingleInstance();
BOOL CALLBACK BXI_FindRunningInstance(HWND window, LPARAM context);

// Installs this layer as the lifecycle's window layer, the mouse-cursor slot and the cursors'
// step of the start-up prefetch.
void BXI_InstallWindowsLayer();

// What a build changes in this layer: the keyboard part of the window procedure (WM_INPUT,
// WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP; true when handled, the procedure
// then answers 0, otherwise DefWindowProcA), a step right after a window is created and one at
// the start of every BXI_DestroyWindow (also when there is no window), and steps right before
// a modal dialog of the platform calls (edit or file dialog) runs and right after it ended. The
// default is the legacy key messages and no steps; null members keep the defaults, a null
// variant restores them.
struct BXWindowVariant {
    bool (*handle_keyboard_message)(UINT message, WPARAM wparam, LPARAM lparam);
    void (*window_created)(HWND window);
    void (*window_destroying)();
    void (*modal_dialog_opening)();
    void (*modal_dialog_closed)();
};
void BXI_SetWindowVariant(const BXWindowVariant* variant);
const BXWindowVariant& BXI_GetWindowVariant();

// The legacy key messages: key events, the direct input-state writes of the system keys and
// Alt+Enter; WM_CHAR gives BX_EVENT_CHARACTER. False for the messages left to DefWindowProcA.
bool BXI_HandleLegacyKeyboardMessage(UINT message, WPARAM wparam, LPARAM lparam);
