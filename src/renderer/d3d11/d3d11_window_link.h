// What the Direct3D 11 renderer needs of the engine's window and host without linking the
// program: the window handle and where the window goes for a client size (installed by the
// program's back ends before the renderer initialises; tests install their own), and the host's
// re-initialisation, reached through the root table the renderer is given.
#pragma once

#include <windows.h>

#include <cstdint>

#include "braxo/braxo.h"

// The outer rectangle and styles of the window for a client size.
struct BXD3DWindowPlacement {
    int32_t x, y, width, height;
    uint32_t style, ex_style;
};

struct BXD3DWindowLink {
    HWND (*main_window)();  // null while there is no window
    void (*get_placement)(int32_t client_width, int32_t client_height, bool windowed, BXD3DWindowPlacement* out);
};

// Installs the link (copied); null members stay null.
void BXD3D_SetWindowLink(const BXD3DWindowLink& link);

HWND BXD3D_GetMainWindow();

// Gives the window the styles and outer rectangle of a client area of width x height in the
// windowed or fullscreen state and shows it; windowed, it is placed once more and brought to
// the top. Nothing without a window or a placement function.
void BXD3D_PlaceWindow(HWND window, int32_t width, int32_t height, bool windowed);

// Asks the host to start the display again with these parameters; false without a root table.
bool BXD3D_RequestReinitialization(BX_Interface* api, const BX_VideoParameters& parameters);
