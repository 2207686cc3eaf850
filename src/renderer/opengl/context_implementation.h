// The window-system side of the OpenGL renderer: creating and destroying the rendering
// context, resolving entry points, the swap interval, presenting, the fullscreen display
// modes and the switch between windowed and fullscreen display.
//
// Rules:
// - One object per process; the renderer holds a pointer and never owns it.
// - Every operation runs on the main thread, which owns the context.
// - Messages begin with "WGL context" and go to the engine log at the level given.
#pragma once

#include <cstdint>

#include "base/util/array.h"
#include "braxo/braxo.h"
#include "graphics/core/renderer_implementation.h"
#include "renderer/opengl/gl_api.h"

struct BraxoState;

// The display-mode list type of the renderer interface.
typedef BXArray<DisplayMode> BXDisplayModeList;

class ContextImplementation {
public:
    int32_t version_index = 0;             // first row of the version table tried
    bool ready = false;                    // a current rendering context exists
    bool enumerates_display_modes = false; // keeps its own display-mode list

    virtual ~ContextImplementation() {}
    virtual bool SetDisplayMode(int32_t width, int32_t height, bool windowed) { return false; }
    virtual uint32_t GetDefaultFramebuffer() { return 0; }
    virtual BXGLProc GetProcAddress(const char* name) { return nullptr; }
    virtual void EnumerateDisplayModes(BXDisplayModeList* out) {}
    virtual bool Initialize(BraxoState* state, BX_VideoParameters* video, int32_t version_index) = 0;
    virtual bool IsDisplayModeSupported(int32_t width, int32_t height) { return false; }
    virtual void SetSwapInterval(int32_t interval) {}
    virtual void DestroyContext() = 0;
    virtual void SwapBuffers() {}
    virtual void SetWindowActive(bool active) {}
};
