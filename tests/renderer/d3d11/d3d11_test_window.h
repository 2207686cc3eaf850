// A window on the test display for the Direct3D 11 renderer's swap chain.
#pragma once

#include <windows.h>

#include <cstdint>

// Registers the test's window class once and creates a visible popup window with a client
// area of width x height at the screen's top-left corner.
HWND CreateD3D11TestWindow(int32_t width, int32_t height);
