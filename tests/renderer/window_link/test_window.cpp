/*
 * Opens a popup window for renderer tests: the first call registers the window class, and each
 * call sizes, creates and returns a new window.
 */
#include "test_window.h"

HWND CreateTestWindow(int32_t width, int32_t height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA window_class = {};
        window_class.cbSize = sizeof(window_class);
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = DefWindowProcA;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.lpszClassName = "BraxoWindowClass";
        // A failed registration leaves the flag false, so the next call tries again.
        registered = RegisterClassExA(&window_class) != 0;
    }
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_POPUP, FALSE, 0);
    HWND window = CreateWindowExA(0, "BraxoWindowClass", "renderer test", WS_POPUP | WS_VISIBLE, 0, 0,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // Handles the messages queued by creation before a test uses the window.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return window;
}
