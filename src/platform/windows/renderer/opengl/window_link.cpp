/*
 * Reports no main window to the WGL context and leaves window placement without effect.
 */
#include "platform/windows/renderer/opengl/window_link.h"

#include "core/engine_state.h"

HWND BXGL_GetMainWindow(BraxoState* state) { return nullptr; }

void BXGL_PlaceWindow(HWND window, int32_t width, int32_t height, bool windowed) {}
