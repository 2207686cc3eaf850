// What a renderer needs of the engine's window without linking the program: its handle, and
// where the window goes when the display switches between windowed and fullscreen. The program
// that owns the window installs the link before the renderer initialises; tests install their
// own.
#pragma once

#include <windows.h>

#include <cstdint>

// The outer rectangle and styles of the window for a client size.
struct BXRendererWindowPlacement {
    int32_t x, y, width, height;
    uint32_t style, ex_style;
};

struct BXRendererWindowLink {
    HWND (*main_window)();  // null while there is no window
    void (*get_placement)(int32_t client_width, int32_t client_height, bool windowed, BXRendererWindowPlacement* out);
};

// Installs the link (copied); null members stay null.
void BXI_SetRendererWindowLink(const BXRendererWindowLink& link);

HWND BXI_GetRendererWindow();

// Gives the window the styles and outer rectangle of a client area of width x height in the
// windowed or fullscreen state and shows it; windowed, it is placed once more and brought to
// the top. Nothing without a window or a placement function.
void BXI_PlaceRendererWindow(HWND window, int32_t width, int32_t height, bool windowed);
