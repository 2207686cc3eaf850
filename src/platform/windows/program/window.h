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
void BXI_FreeCursors();
void BXI_SetMouseCursor(const char* name);
void BXI_ClipCursorToWindow(bool clip);

// The single-instance check (see the lifecycle's window layer).
bool BXI_ClaimSingleInstance(const char* program_id, const char* title, bool* held);
void BXI_ReleaseSingleInstance();
BOOL CALLBACK BXI_FindRunningInstance(HWND window, LPARAM context);

// Installs this layer as the lifecycle's window layer and the mouse-cursor slot.
void BXI_InstallWindowsLayer();
