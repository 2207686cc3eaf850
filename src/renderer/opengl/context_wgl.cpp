/*
 * Creates an OpenGL context on a window through WGL and switches the display between the desktop's
 * mode and a fullscreen one. The constructor records the usable display modes; InitializeWindow
 * then probes the extended WGL calls on a throwaway window, sets up the real one and, for a
 * fullscreen start, changes the mode. SetUpPixelFormatAndContext serves both windows through the
 * same two handle fields, so the first pair is released before the second is made. The global wgl
 * table carries the probe's results from one set-up to the next.
 */
#include "renderer/opengl/context_wgl.h"

#include <shellapi.h>

#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/engine_state.h"
#include "platform/startup_trace.h"
#include "renderer/opengl/gl_capabilities.h"
#include "renderer/window_link/window_link.h"

// Null throughout until ProbeExtensions fills it; a null pointer is what sends the set-up down the
// plain WGL path.
BXWGLExtensions wgl;

namespace {

constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
constexpr int WGL_SUPPORT_OPENGL_ARB = 0x2010;
constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
constexpr int WGL_PIXEL_TYPE_ARB = 0x2013;
constexpr int WGL_RED_BITS_ARB = 0x2015;
constexpr int WGL_GREEN_BITS_ARB = 0x2017;
constexpr int WGL_BLUE_BITS_ARB = 0x2019;
constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
constexpr int WGL_TYPE_RGBA_ARB = 0x202B;
constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x0001;
constexpr int WGL_CONTEXT_OPENGL_NO_ERROR_ARB = 0x31B3;

// Name and value pairs ended by a single 0. The colour and depth sizes are minimums, so the driver
// may return more bits; the other values have to match exactly.
const int kPixelFormatAttributes[] = {
    WGL_RED_BITS_ARB,       8, WGL_GREEN_BITS_ARB,     8, WGL_BLUE_BITS_ARB,  8,
    WGL_DEPTH_BITS_ARB,     24, WGL_DOUBLE_BUFFER_ARB, 1, WGL_DRAW_TO_WINDOW_ARB, 1,
    WGL_PIXEL_TYPE_ARB,     WGL_TYPE_RGBA_ARB, WGL_SUPPORT_OPENGL_ARB, 1, 0,
};

// Keep this in step with kPixelFormatAttributes. SetPixelFormat needs a descriptor even when the
// format number came from the extended call.
PIXELFORMATDESCRIPTOR PlainDescriptor() {
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cRedBits = 8;
    descriptor.cGreenBits = 8;
    descriptor.cBlueBits = 8;
    descriptor.cDepthBits = 24;
    return descriptor;
}

}  // namespace

ContextImpWGL::ContextImpWGL(BXEnumDisplaySettingsFn enumerate) {
    enumerates_display_modes = true;
    EnumerateModes(enumerate);
}

HMODULE BXGL_PrefetchDriver() {
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    PIXELFORMATDESCRIPTOR descriptor = {};
    DescribePixelFormat(screen, 1, sizeof(descriptor), &descriptor);
    ReleaseDC(nullptr, screen);
    return nullptr;
}

// Rebuilds both lists, pushing to them together so that one index serves both. If the current mode
// cannot be read there is no refresh rate to filter by; the lists stay empty and fullscreen
// requests fail in SetDisplayMode.
void ContextImpWGL::EnumerateModes(BXEnumDisplaySettingsFn enumerate) {
    display_modes.Clear();
    display_mode_records.Clear();
    desktop_mode_index = 0;
    desktop_mode_listed = false;
    DEVMODEA current;
    std::memset(&current, 0, sizeof(current));
    current.dmSize = sizeof(current);
    if (!enumerate(nullptr, ENUM_CURRENT_SETTINGS, &current)) return;
    for (DWORD number = 0;; ++number) {
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof(mode));
        mode.dmSize = sizeof(mode);
        BOOL result = enumerate(nullptr, number, &mode);
        if (result == 0) break;
        // With the desktop at 60 Hz, a 1920x1080 entry at 144 Hz or 16 bits is passed over, while
        // one at 60 Hz and 32 bits goes on to the duplicate check.
        if (result != 1 || mode.dmBitsPerPel != 32 || mode.dmDisplayFrequency != current.dmDisplayFrequency)
            continue;
        bool listed = false;
        for (int i = 0; i < display_modes.Count(); ++i)
            if (display_modes[i].width == int32_t(mode.dmPelsWidth) && display_modes[i].height == int32_t(mode.dmPelsHeight))
                listed = true;
        if (listed) continue;
        // dmFields tells ChangeDisplaySettingsExA which members to apply when this record is used
        // for a switch.
        mode.dmFields = DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
        display_modes.Push(DisplayMode{int32_t(mode.dmPelsWidth), int32_t(mode.dmPelsHeight)});
        display_mode_records.Push(mode);
        // The index is taken after the push: for the third size kept, Count() is 3 and the index
        // 2.
        if (mode.dmPelsWidth == current.dmPelsWidth && mode.dmPelsHeight == current.dmPelsHeight) {
            desktop_mode_index = display_modes.Count() - 1;
            desktop_mode_listed = true;
        }
    }
}

// wglGetProcAddress needs a current context and returns null for the OpenGL 1.1 functions that
// OpenGL32.dll exports itself, such as glClear; the second lookup finds those, once
// InitializeWindow has set opengl_library.
BXGLProc ContextImpWGL::GetProcAddress(const char* name) {
    BXGLProc proc = reinterpret_cast<BXGLProc>(wglGetProcAddress(name));
    if (!proc && opengl_library) proc = reinterpret_cast<BXGLProc>(::GetProcAddress(opengl_library, name));
    if (!proc) BXI_Print(BX_LOG_ERROR, "WGL context failed to get function '%s'.", name);
    return proc;
}

void ContextImpWGL::EnumerateDisplayModes(BXDisplayModeList* out) {
    out->Clear();
    for (int i = 0; i < display_modes.Count(); ++i) out->Push(display_modes[i]);
}

bool ContextImpWGL::Initialize(BraxoState* state, BX_VideoParameters* video_parameters, int32_t index) {
    return InitializeWindow(BXI_GetRendererWindow(), video_parameters, index);
}

// Keeps the video_parameters pointer, not a copy, so the structure has to outlive later calls to
// SetWindowActive, which reads it.
bool ContextImpWGL::InitializeWindow(HWND main_window, BX_VideoParameters* video_parameters, int32_t index) {
    version_index = index;
    video = video_parameters;
    opengl_library = GetModuleHandleA("OpenGL32.dll");
    if (!opengl_library) {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to get the OpenGL library handle.");
        return false;
    }
    // A window's pixel format can be set only once, and the extended calls can be looked up only
    // while a context is current. The first context is therefore made on a window that is thrown
    // away, which leaves the main window's format unset.
    HWND temporary = CreateWindowExA(0, "BraxoWindowClass", "", WS_BORDER, 0, 0, 100, 100, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
    if (!temporary) BXI_Print(BX_LOG_ERROR, "WGL context failed to create a temporary window.");
    // A failed probe does not end the start: the main window is set up with whatever wgl holds.
    if (temporary && SetUpPixelFormatAndContext(temporary, true)) ProbeExtensions(temporary);
    if (rendering_context) {  // a set-up that failed after creating its context
        wglDeleteContext(rendering_context);
        rendering_context = nullptr;
    }
    // Covers the paths on which ProbeExtensions did not run or could not delete the context;
    // otherwise the handle is already null.
    if (temporary && device_context) ReleaseDC(temporary, device_context);
    device_context = nullptr;
    if (!DestroyWindow(temporary)) BXI_Print(BX_LOG_ERROR, "WGL context failed to destroy the temporary window.");

    BXI_TraceStartupStep("renderer: temporary window and extension probe");
    window = main_window;
    bool result = SetUpPixelFormatAndContext(window, false);
    // The mode changes only once a context exists, so a failed context leaves the display alone.
    if (result && video && !video->windowed) result = SetDisplayMode(video->width, video->height, false);
    if (!result) {
        // A failed start (a fullscreen mode that cannot be set, a context that cannot be made
        // current) leaves nothing behind: the host rolls back and initialises again, and each
        // attempt would otherwise keep one more context alive, the first one still current.
        ReleaseContext(window);
        window = nullptr;
    }
    ready = result;
    return result;
}

// Accepts a set-up that broke off half way, since null handles are skipped. Both handles end up
// null even when deletion fails.
void ContextImpWGL::ReleaseContext(HWND target) {
    if (rendering_context) {
        if (wglGetCurrentContext() == rendering_context) wglMakeCurrent(nullptr, nullptr);
        if (!wglDeleteContext(rendering_context))
            BXI_Print(BX_LOG_ERROR, "WGL context failed to destroy the rendering context.");
        rendering_context = nullptr;
    }
    if (target && device_context) ReleaseDC(target, device_context);
    device_context = nullptr;
}

// Relies on the temporary context being current. Without wglGetExtensionsStringARB the other calls
// are not looked up and both flags keep their values. If the context cannot be deleted, the
// handles stay set for InitializeWindow to clean up.
void ContextImpWGL::ProbeExtensions(HWND temporary) {
    BXGL_Resolve(this, wgl.wglGetExtensionsStringARB, "wglGetExtensionsStringARB");
    if (wgl.wglGetExtensionsStringARB) {
        BXGL_Resolve(this, wgl.wglChoosePixelFormatARB, "wglChoosePixelFormatARB");
        BXGL_Resolve(this, wgl.wglCreateContextAttribsARB, "wglCreateContextAttribsARB");
        BXGL_Resolve(this, wgl.wglSwapIntervalEXT, "wglSwapIntervalEXT");
        const char* extensions = wgl.wglGetExtensionsStringARB(device_context);
        has_no_error_extension = extensions && BXI_IsWordInList(extensions, "WGL_ARB_create_context_no_error");
        has_swap_control_tear = extensions && BXI_IsWordInList(extensions, "WGL_EXT_swap_control_tear");
    }
    wglMakeCurrent(nullptr, nullptr);
    if (wglDeleteContext(rendering_context)) {
        rendering_context = nullptr;
        ReleaseDC(temporary, device_context);
        device_context = nullptr;
    } else {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to destroy the rendering context.");
    }
}

// Does not clean up on failure: whatever was obtained stays in device_context and
// rendering_context for InitializeWindow to release.
bool ContextImpWGL::SetUpPixelFormatAndContext(HWND target, bool simple) {
    // GetDC(null) would be the whole screen's.
    device_context = target ? GetDC(target) : nullptr;
    if (!device_context) {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to get the device context handle of the window.");
        return false;
    }
    PIXELFORMATDESCRIPTOR descriptor = PlainDescriptor();
    int format = 0;
    if (!simple && wgl.wglChoosePixelFormatARB) {
        UINT count = 0;
        if (!wgl.wglChoosePixelFormatARB(device_context, kPixelFormatAttributes, nullptr, 1, &format, &count)) {
            BXI_Print(BX_LOG_ERROR, "WGL context failed to choose a pixel format.");
            return false;
        }
    } else {
        format = ChoosePixelFormat(device_context, &descriptor);
    }
    // Also catches an extended call that succeeded without a match, since format then keeps its
    // initial 0.
    if (format == 0) {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to choose a pixel format.");
        return false;
    }
    if (!SetPixelFormat(device_context, format, &descriptor)) {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to set the pixel format.");
        return false;
    }
    if (!simple) {
        PIXELFORMATDESCRIPTOR chosen;
        if (DescribePixelFormat(device_context, format, sizeof(chosen), &chosen)) {
            BXI_Print(BX_LOG_INFO,
                      "WGL context chose a pixel format with following attributes:\nRed bits: %hhi\nGreen bits: "
                      "%hhi\nBlue bits: %hhi\nDepth bits: %hhi",
                      static_cast<signed char>(chosen.cRedBits), static_cast<signed char>(chosen.cGreenBits),
                      static_cast<signed char>(chosen.cBlueBits), static_cast<signed char>(chosen.cDepthBits));
        } else {
            BXI_Print(BX_LOG_WARNING, "WGL context failed to get the pixel format attributes.");
        }
    }
    rendering_context = nullptr;
    // On the first start wgl is still empty here for the temporary window, which gets its context
    // from wglCreateContext. On a later start the pointer may already be set, and the temporary
    // window goes through the version loop too.
    if (wgl.wglCreateContextAttribsARB) {
        // The zeros after the profile pair end the list. Filling indexes 6 and 7 with the no-error
        // pair still leaves index 8 as the terminator.
        int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 0, WGL_CONTEXT_MINOR_VERSION_ARB, 0,
                            WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0, 0, 0};
        if (!simple && has_no_error_extension) {
            attributes[6] = WGL_CONTEXT_OPENGL_NO_ERROR_ARB;
            attributes[7] = 1;
        }
        // Rows are tried in order until one yields a context: with version_index 2, rows 0 and 1
        // are skipped, and if row 2 is refused, row 3 is tried. A negative index starts at 0; one
        // past the table goes straight to the simple method.
        for (int row = version_index < 0 ? 0 : version_index; row < BXGL_VERSION_ROW_COUNT && !rendering_context; ++row) {
            attributes[1] = int(BXGL_VERSION_TABLE[row].gl_major);
            attributes[3] = int(BXGL_VERSION_TABLE[row].gl_minor);
            rendering_context = wgl.wglCreateContextAttribsARB(device_context, nullptr, attributes);
        }
    }
    if (!rendering_context) {
        if (!simple)
            BXI_Print(BX_LOG_WARNING,
                      "WGL context failed to create a rendering context with advanced method, attempting with simple "
                      "method...");
        rendering_context = wglCreateContext(device_context);
    }
    if (!rendering_context) {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to create the rendering context.");
        return false;
    }
    if (!wglMakeCurrent(device_context, rendering_context)) {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to make the rendering context current.");
        return false;
    }
    return true;
}

// With the tear extension a negative interval waits in the same way but shows a late frame at
// once, so 1 is sent as -1; 0 stays 0.
void ContextImpWGL::SetSwapInterval(int32_t interval) {
    if (!wgl.wglSwapIntervalEXT) return;
    if (!wgl.wglSwapIntervalEXT(has_swap_control_tear ? -interval : interval))
        BXI_Print(BX_LOG_WARNING, "WGL context failed to set the swap interval.");
}

void ContextImpWGL::SwapBuffers() { ::SwapBuffers(device_context); }

// Null asks for the mode stored in the registry. The flags of 0 make the change temporary, and the
// copy is there because the API takes a non-const pointer.
bool ContextImpWGL::ChangeDisplay(const DEVMODEA* mode) {
    DEVMODEA copy;
    if (mode) copy = *mode;
    LONG result = ChangeDisplaySettingsExA(nullptr, mode ? &copy : nullptr, nullptr, 0, nullptr);
    if (result != DISP_CHANGE_SUCCESSFUL) return false;
    display_changed = true;
    return true;
}

// Changes the display before placing the window, so a refused mode leaves the window and the
// fullscreen flag as they were. For windowed display the size goes to the window only; the display
// takes the desktop mode, or the registry's when target stays null.
bool ContextImpWGL::SetDisplayMode(int32_t width, int32_t height, bool windowed) {
    const DEVMODEA* target = nullptr;
    if (windowed) {
        if (desktop_mode_listed) target = &display_mode_records[desktop_mode_index];
    } else {
        for (int i = 0; i < display_modes.Count(); ++i)
            if (display_modes[i].width == width && display_modes[i].height == height) target = &display_mode_records[i];
        // A size that is not listed has no mode to switch to.
        if (!target) return false;
    }
    if (!ChangeDisplay(target)) return false;
    BXI_PlaceRendererWindow(window, width, height, windowed);
    fullscreen = !windowed;
    return true;
}

// Leaving fullscreen clears the fullscreen flag, so a second deactivation does nothing. Activation
// returns to fullscreen only if a deactivation left it; a window that was already windowed stays
// so.
void ContextImpWGL::SetWindowActive(bool active) {
    if (!video) return;
    if (active) {
        if (left_fullscreen_on_deactivation) {
            SetDisplayMode(video->width, video->height, false);
            left_fullscreen_on_deactivation = false;
        }
    } else if (fullscreen) {
        SetDisplayMode(video->width, video->height, true);
        left_fullscreen_on_deactivation = true;
    }
}

// The mode lists, the library handle and the video pointer are kept, so InitializeWindow can be
// called again afterwards.
void ContextImpWGL::DestroyContext() {
    ready = false;
    wglMakeCurrent(nullptr, nullptr);
    if (wglDeleteContext(rendering_context)) {
        if (window && device_context) ReleaseDC(window, device_context);
        rendering_context = nullptr;
        device_context = nullptr;
    } else {
        BXI_Print(BX_LOG_ERROR, "WGL context failed to destroy the rendering context.");
    }
    if (desktop_mode_listed)
        ChangeDisplaySettingsExA(nullptr, &display_mode_records[desktop_mode_index], nullptr, 0, nullptr);
    else if (display_changed)
        ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr);
    display_changed = false;
    fullscreen = false;
    window = nullptr;
}
