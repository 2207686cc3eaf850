// ContextImpWGL: the rendering context on Windows through WGL and GDI.
//
// Rules:
// - One object per process, made by the renderer export on first use and kept until exit;
//   the display modes are enumerated once, at construction: 32 bits per pixel at the
//   desktop's refresh rate, each size once.
// - The extended WGL calls are found once, through a temporary window, and kept for the
//   life of the process; later set-ups of the real window use them at once.
// - The desktop mode is restored when the context is destroyed. When the desktop mode is not
//   among the listed modes, the registry's mode is restored instead, and only when this
//   object changed the display.
#pragma once

#include <windows.h>

#include "renderer/opengl/context_implementation.h"

typedef BOOL(WINAPI* BXEnumDisplaySettingsFn)(LPCSTR device, DWORD mode, DEVMODEA* out);

// Has the system load the display's OpenGL driver ahead of the first context (describing a
// pixel format of the screen loads it); nothing else changes. Any thread. The driver belongs to
// OpenGL32.dll, so no library is handed back (null).
HMODULE BXGL_PrefetchDriver();

// WGL entry points found through the temporary context; null when missing.
struct BXWGLExtensions {
    const char*(WINAPI* wglGetExtensionsStringARB)(HDC);
    BOOL(WINAPI* wglChoosePixelFormatARB)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
    HGLRC(WINAPI* wglCreateContextAttribsARB)(HDC, HGLRC, const int*);
    BOOL(WINAPI* wglSwapIntervalEXT)(int);
};
extern BXWGLExtensions wgl;

class ContextImpWGL : public ContextImplementation {
public:
    HDC device_context = nullptr;
    HGLRC rendering_context = nullptr;
    BXDisplayModeList display_modes;
    BXArray<DEVMODEA> display_mode_records;  // parallel to display_modes
    HMODULE opengl_library = nullptr;
    HWND window = nullptr;
    int32_t desktop_mode_index = 0;
    bool desktop_mode_listed = false;  // the desktop mode was found among the listed modes
    bool display_changed = false;      // this object changed the display mode
    bool fullscreen = false;
    bool has_no_error_extension = false;
    bool has_swap_control_tear = false;
    bool left_fullscreen_on_deactivation = false;
    BX_VideoParameters* video = nullptr;

    explicit ContextImpWGL(BXEnumDisplaySettingsFn enumerate = EnumDisplaySettingsA);

    bool SetDisplayMode(int32_t width, int32_t height, bool windowed) override;
    uint32_t GetDefaultFramebuffer() override { return 0; }
    BXGLProc GetProcAddress(const char* name) override;
    void EnumerateDisplayModes(BXDisplayModeList* out) override;
    bool Initialize(BraxoState* state, BX_VideoParameters* video, int32_t version_index) override;
    void SetSwapInterval(int32_t interval) override;
    void DestroyContext() override;
    void SwapBuffers() override;
    void SetWindowActive(bool active) override;

    // Initialize for a given main window.
    bool InitializeWindow(HWND main_window, BX_VideoParameters* video, int32_t version_index);
    // Fills the display-mode lists from the enumeration function.
    void EnumerateModes(BXEnumDisplaySettingsFn enumerate);
    // Pixel format and rendering context on a window; "simple" skips the extended calls.
    bool SetUpPixelFormatAndContext(HWND target, bool simple);

private:
    void ProbeExtensions(HWND temporary);
    // Deletes the rendering context (no longer current) and releases the window's device context.
    void ReleaseContext(HWND target);
    bool ChangeDisplay(const DEVMODEA* mode);
};
