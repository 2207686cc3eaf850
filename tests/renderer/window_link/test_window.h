// A window of the engine's class on the test display, for renderer tests that need a real
// WGL context or swap chain.
#pragma once

#include <windows.h>

#include <cstdint>

// Registers "BraxoWindowClass" once (a plain window procedure) and creates a visible window
// with a client area of width x height at the screen's top-left corner.
HWND CreateTestWindow(int32_t width, int32_t height);
