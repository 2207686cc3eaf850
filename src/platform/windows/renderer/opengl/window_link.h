// What the WGL context needs of the engine's window: its handle, and the placement of the
// window when the display switches between windowed and fullscreen.
#pragma once

#include <windows.h>

#include <cstdint>

struct BraxoState;

HWND BXGL_GetMainWindow(BraxoState* state);

// Gives the window the styles and outer rectangle of a client area of width x height in the
// windowed or fullscreen state, shows it and, windowed, brings it to the top.
void BXGL_PlaceWindow(HWND window, int32_t width, int32_t height, bool windowed);
