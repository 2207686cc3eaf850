// What the WGL context needs of the engine's window: its handle, and where the window goes
// when the display switches between windowed and fullscreen. The program that owns the window
// installs the link before the renderer initialises; tests install their own.
#pragma once

#include <windows.h>

#include <cstdint>

// The outer rectangle and styles of the window for a client size.
struct BXGLWindowPlacement {
    int32_t x, y, width, height;
    uint32_t style, ex_style;
};

struct BXGLWindowLink {
    HWND (*main_window)();  // null while there is no window
    void (*get_placement)(int32_t client_width, int32_t client_height, bool windowed, BXGLWindowPlacement* out);
};

// Installs the link (copied); null members stay null.
void BXGL_SetWindowLink(const BXGLWindowLink& link);

HWND BXGL_GetMainWindow();

// Gives the window the styles and outer rectangle of a client area of width x height in the
// windowed or fullscreen state and shows it; windowed, it is placed once more and brought to
// the top. Nothing without a placement function.
void BXGL_PlaceWindow(HWND window, int32_t width, int32_t height, bool windowed);
