// Quads per second through the batch renderer into OpenGL (Wine's WGL over Mesa), against a
// bare OpenGL program that streams the same vertex bytes with one buffer upload and one draw
// per frame. The scene is the batch renderer benchmark's S1: one 32 x 32 bitmap drawn at
// (i & 1023, i >> 10) for quad i, 100000 quads a frame by default (2000 and one run of two
// frames in the short mode). The back buffers are 64 x 64 pixels so that rasterising, the same
// for both and not ours, stays small next to the CPU work. Each frame ends with glFinish, so the
// time counts what the driver did. Before timing, both sides draw one quad at (10, 10) and the
// read-back pictures must agree.
//   bench_gl_draw [quads per frame]
#include <windows.h>
#include <GL/gl.h>
#undef LoadBitmap  // the renderer's operation, not the user32 macro

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/batch/batch_renderer.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/renderer_implementation.h"
#include "graphics/core/renderer_setup.h"
#include "image/bitmap_record.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "windows_program/back_ends.h"
#include "windows_program/window.h"
#include "support/wine_timing.h"

namespace {

// Side in pixels of the anchor's window and viewport and of the read-back. GreenBox uses it for
// both contexts, so the engine's window must have the same size.
constexpr int kSize = 64;
constexpr int kFramesPerRun = 5;
constexpr int kRuns = 9;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

// Registers the class on the first call and skips that step once it has succeeded. CS_OWNDC gives
// the window a device context of its own, so the one Anchor::Start fetches stays valid for every
// later frame. WS_POPUP has no border, which leaves the whole 64 x 64 area for drawing.
HWND MakeWindow(const char* title) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA window_class = {};
        window_class.cbSize = sizeof(window_class);
        window_class.style = CS_OWNDC;
        window_class.lpfnWndProc = WindowProc;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.lpszClassName = "BenchAnchorWindow";
        registered = RegisterClassExA(&window_class) != 0;
    }
    HWND window = CreateWindowExA(0, "BenchAnchorWindow", title, WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    // A null window handle takes the messages of all windows of this thread, so the queue is empty
    // before drawing starts.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return window;
}

// The bounding box of the green pixels of the current context's frame, "x0,y0-x1,y1".
std::string GreenBox() {
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    // Reads whichever context is current, and from its back buffer when it is double-buffered.
    // Call it straight after the Frame whose picture is wanted, before the other side makes its
    // context current.
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The box starts inside out, so a frame with no green pixel gives "64,64--1,-1", which can't
    // pass for a real box.
    int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = &pixels[(y * kSize + x) * 4];
            // The margins let through small rounding differences in the colour, but not a pixel
            // blended halfway with the black background.
            if (p[0] < 40 && p[1] > 200 && p[2] < 40) {
                // OpenGL returns the bottom row first, while the scene's y runs down: row 53 of
                // the read-back is y = 63 - 53 = 10.
                const int top_down = kSize - 1 - y;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, top_down);
                y1 = std::max(y1, top_down);
            }
        }
    char text[64];
    std::snprintf(text, sizeof(text), "%d,%d-%d,%d", x0, y0, x1, y1);
    return text;
}

// The vector starts zeroed, so setting bytes 1 and 3 of each pixel gives opaque green. Full alpha
// matters because the anchor blends by source alpha.
std::vector<uint8_t> GreenPixels() {
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i + 1] = 255;
        pixels[i + 3] = 255;
    }
    return pixels;
}

// ---------------------------------------------------------------------------------------
// The engine: graphics area, batch renderer and the OpenGL renderer, driven as the frame does
// (without its present: the anchor does not present either).

struct Engine {
    RendererImplementation* renderer = nullptr;
    BitmapRecord bitmap = {};
    // bitmap.pixels points into this vector, so it must not be resized or freed while the bitmap
    // is in use.
    std::vector<uint8_t> pixels = GreenPixels();
    HDC dc = nullptr;
    HGLRC context = nullptr;

    // Started as braxo-gl.exe starts: its window layer and back ends, then pre-initialisation
    // and core initialisation with the game folder beside this executable (its prog.xml asks
    // for a 64 x 64 window at a reference size of 64 x 64; its prog.dll draws nothing).
    bool Start() {
        BXI_RestrictLibrarySearch();
        BXI_SetCommandLine("");
        BXI_InstallWindowsLayer();
        BXI_InstallBackEnds();
        if (!BXI_PreInitialize()) return false;
        BXI_GetWindowsLayerState().instance = GetModuleHandleA(nullptr);
        if (!BXI_InitializeCore()) return false;
        renderer = BXI_GetRenderer();
        if (!renderer) return false;
        // Core initialisation has left the renderer's context current on this thread. Keep both
        // handles now: Anchor::Start makes its own context current, and Frame needs these to
        // switch back.
        dc = wglGetCurrentDC();
        context = wglGetCurrentContext();

        bitmap.name = const_cast<char*>("bench");
        bitmap.width = bitmap.pixel_width = 32;
        bitmap.height = bitmap.pixel_height = 32;
        bitmap.mip_levels = 1;
        bitmap.texture_type = BX_TEXTURE_TYPE_2D;
        bitmap.format = BX_TEXTURE_FORMAT_RGBA8;
        bitmap.pack_mode = 3;
        bitmap.pixels = pixels.data();
        if (!renderer->LoadBitmap(&bitmap)) return false;
        // The record is filled by hand and passed straight to the renderer, so its state and
        // loaded mark are set here too, once LoadBitmap has succeeded.
        bitmap.state = BITMAP_STATE_READY;
        bitmap.hardware.loaded = 1;
        return true;
    }

    bool Frame(int quads) {
        // Both sides share one thread, which has one current context at a time; without this
        // switch the engine would draw into the anchor's context.
        wglMakeCurrent(dc, context);
        const BXGraphicsLink& link = BXI_GetGraphicsLink();
        link.begin_frame(0.016f);
        BX_Graphics_ClearScreen(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < quads; ++i) {
            // A single quad goes to (10, 10) for the picture check. Otherwise x wraps every 1024
            // quads and y steps down by one: quad 1025 lies at (1, 1), and quad 99999 at (671,
            // 97). Anchor::Frame must use the same rule, or the two sides draw different scenes.
            const float x = quads == 1 ? 10.0f : static_cast<float>(i & 1023);
            const float y = quads == 1 ? 10.0f : static_cast<float>(i >> 10);
            BX_Graphics_DrawBitmap(&bitmap, &x, &y);
        }
        link.end_drawing(0.016f);
        BXI_ResetDrawingDefaults();
        BXI_EndBatchFrame();
        glFinish();
        return true;
    }
};

// ---------------------------------------------------------------------------------------
// The anchor: a context of its own, one program, one streamed vertex buffer, one index buffer.

typedef char GLchar;
// The Windows gl.h stops at OpenGL 1.1, so the buffer and shader types and constants used below
// are declared here.
typedef ptrdiff_t GLsizeiptr;
#define GL_ARRAY_BUFFER 0x8892
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_STREAM_DRAW 0x88E0
#define GL_STATIC_DRAW 0x88E4
#define GL_VERTEX_SHADER 0x8B31
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82

// Entry points newer than OpenGL 1.1, which opengl32 doesn't export. Start fills them through Load
// with the anchor's context current, and Windows ties such pointers to the context's pixel format,
// so use them with that context only.
struct AnchorGL {
    void(APIENTRY* GenBuffers)(GLsizei, GLuint*);
    void(APIENTRY* BindBuffer)(GLenum, GLuint);
    void(APIENTRY* BufferData)(GLenum, GLsizeiptr, const void*, GLenum);
    GLuint(APIENTRY* CreateShader)(GLenum);
    void(APIENTRY* ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
    void(APIENTRY* CompileShader)(GLuint);
    void(APIENTRY* GetShaderiv)(GLuint, GLenum, GLint*);
    GLuint(APIENTRY* CreateProgram)();
    void(APIENTRY* AttachShader)(GLuint, GLuint);
    void(APIENTRY* BindAttribLocation)(GLuint, GLuint, const GLchar*);
    void(APIENTRY* LinkProgram)(GLuint);
    void(APIENTRY* GetProgramiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* UseProgram)(GLuint);
    GLint(APIENTRY* GetUniformLocation)(GLuint, const GLchar*);
    void(APIENTRY* Uniform1i)(GLint, GLint);
    void(APIENTRY* Uniform2f)(GLint, GLfloat, GLfloat);
    void(APIENTRY* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    void(APIENTRY* EnableVertexAttribArray)(GLuint);
};

// Needs a current context, as wglGetProcAddress finds nothing without one. T comes from the slot,
// so the slot's declared signature must match the named function; the casts hide a mismatch from
// the compiler.
template <typename T>
bool Load(T& slot, const char* name) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(wglGetProcAddress(name)));
    return slot != nullptr;
}

// Turns pixel positions into clip space with y pointing down. At 64 pixels scale is 2 / 64 =
// 0.03125, so the point (10, 10) becomes (-0.6875, 0.6875), up and left of the centre.
const char* const kVertexShader =
    "#version 120\n"
    "attribute vec3 position; attribute vec4 color; attribute vec2 uv;\n"
    "uniform vec2 scale; varying vec4 v_color; varying vec2 v_uv;\n"
    "void main() { v_color = color; v_uv = uv;\n"
    "  gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, 0.0, 1.0); }\n";
const char* const kPixelShader =
    "#version 120\n"
    "uniform sampler2D base; varying vec4 v_color; varying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(base, v_uv) * v_color; }\n";

// Start must succeed once before Frame, and its max_quads is the upper limit for every later
// Frame: both the vertex array and the index buffer are sized for it, and Frame doesn't check.
struct Anchor {
    AnchorGL gl = {};
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    std::vector<BX_BatchVertex> vertices;
    std::vector<uint32_t> indices;

    bool Start(int max_quads) {
        window = MakeWindow("anchor");
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR format = {};
        format.nSize = sizeof(format);
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 32;
        const int index = ChoosePixelFormat(dc, &format);
        // The pixel format has to be set before the context is created, and the context made
        // current before the first Load.
        if (!index || !SetPixelFormat(dc, index, &format)) return false;
        context = wglCreateContext(dc);
        if (!context || !wglMakeCurrent(dc, context)) return false;
        if (!Load(gl.GenBuffers, "glGenBuffers") || !Load(gl.BindBuffer, "glBindBuffer") ||
            !Load(gl.BufferData, "glBufferData") || !Load(gl.CreateShader, "glCreateShader") ||
            !Load(gl.ShaderSource, "glShaderSource") || !Load(gl.CompileShader, "glCompileShader") ||
            !Load(gl.GetShaderiv, "glGetShaderiv") || !Load(gl.CreateProgram, "glCreateProgram") ||
            !Load(gl.AttachShader, "glAttachShader") || !Load(gl.BindAttribLocation, "glBindAttribLocation") ||
            !Load(gl.LinkProgram, "glLinkProgram") || !Load(gl.GetProgramiv, "glGetProgramiv") ||
            !Load(gl.UseProgram, "glUseProgram") || !Load(gl.GetUniformLocation, "glGetUniformLocation") ||
            !Load(gl.Uniform1i, "glUniform1i") || !Load(gl.Uniform2f, "glUniform2f") ||
            !Load(gl.VertexAttribPointer, "glVertexAttribPointer") ||
            !Load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray"))
            return false;
        // The swap interval is an optional extension, so a driver without it doesn't fail the
        // start.
        BOOL(APIENTRY * interval)(int) = nullptr;
        if (Load(interval, "wglSwapIntervalEXT")) interval(0);

        GLuint program = gl.CreateProgram();
        for (const auto& stage : {std::make_pair(GL_VERTEX_SHADER, kVertexShader), std::make_pair(GL_FRAGMENT_SHADER, kPixelShader)}) {
            GLuint shader = gl.CreateShader(stage.first);
            gl.ShaderSource(shader, 1, &stage.second, nullptr);
            gl.CompileShader(shader);
            GLint ok = 0;
            gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok) return false;
            gl.AttachShader(program, shader);
        }
        // Bound locations take effect at the next link, so these calls must come before
        // LinkProgram. The numbers 0, 1 and 2 are the ones the VertexAttribPointer calls use.
        gl.BindAttribLocation(program, 0, "position");
        gl.BindAttribLocation(program, 1, "color");
        gl.BindAttribLocation(program, 2, "uv");
        gl.LinkProgram(program);
        GLint linked = 0;
        gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) return false;
        gl.UseProgram(program);
        // Uniform calls write to the program in use, hence after UseProgram. Sampler value 0 means
        // texture unit 0, the default active unit, where the texture is bound below.
        gl.Uniform1i(gl.GetUniformLocation(program, "base"), 0);
        gl.Uniform2f(gl.GetUniformLocation(program, "scale"), 2.0f / kSize, 2.0f / kSize);

        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const std::vector<uint8_t> pixels = GreenPixels();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The default minifying filter expects mipmaps. With only level 0 uploaded the texture
        // would be incomplete and the quads would not come out green.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, kSize, kSize);

        GLuint buffers[2];
        gl.GenBuffers(2, buffers);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        indices.resize(size_t(max_quads) * 6);
        for (int q = 0; q < max_quads; ++q) {
            const uint32_t v = uint32_t(q) * 4;
            // Two triangles share the diagonal from corner 0 to corner 2: quad 1 gets 4, 5, 6 and
            // 4, 6, 7. The indices are 32-bit because 100000 quads have 400000 vertices, beyond
            // what 16 bits can number.
            const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
            std::memcpy(&indices[size_t(q) * 6], quad, sizeof(quad));
        }
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(BX_BatchVertex);
        // With a buffer bound, the last argument is a byte offset into it, and each call records
        // the array buffer bound at that moment, so buffers[0] must be bound already. The offsets
        // follow BX_BatchVertex: three floats of position, four colour bytes at 12, texture
        // coordinates at 16. GL_TRUE scales a colour byte of 255 to 1.0.
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
        gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
        for (GLuint a = 0; a < 3; ++a) gl.EnableVertexAttribArray(a);
        // Sized once here, so Frame writes in place and its timing contains no allocation.
        vertices.resize(size_t(max_quads) * 4);
        return true;
    }

    bool Frame(int quads) {
        wglMakeCurrent(dc, context);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < quads; ++i) {
            const float x = quads == 1 ? 10.0f : static_cast<float>(i & 1023);
            const float y = quads == 1 ? 10.0f : static_cast<float>(i >> 10);
            BX_BatchVertex* v = &vertices[size_t(i) * 4];
            // The corners go top left, top right, bottom right, bottom left, the order the index
            // pattern relies on. White leaves the texture's colour unchanged.
            v[0] = {x, y, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
            v[1] = {x + 32.0f, y, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
            v[2] = {x + 32.0f, y + 32.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
            v[3] = {x, y + 32.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
        }
        // Replaces the whole store every frame, so the driver may hand out fresh memory instead of
        // waiting for a draw that still reads the old one.
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(quads) * 4 * sizeof(BX_BatchVertex)), vertices.data(),
                      GL_STREAM_DRAW);
        // The null pointer is offset 0 in the bound element buffer. Only the first quads * 6
        // indices are used, so a one-quad frame works with the full-size index buffer.
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
        glFinish();
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool short_run = wine_timing::ShortMode();
    // An argument wins over the short mode's count. atoi gives 0 for text that isn't a number,
    // which max raises to 1.
    const int quads = argc > 1 ? std::max(1, std::atoi(argv[1])) : short_run ? 2000 : 100000;
    const int runs = short_run ? 1 : kRuns, frames_per_run = short_run ? 2 : kFramesPerRun;
    Engine engine;
    if (!engine.Start()) return wine_timing::CheckLine("bench_gl_draw", "the engine did not start (see its log)");
    Anchor anchor;
    if (!anchor.Start(quads)) return wine_timing::CheckLine("bench_gl_draw", "the anchor's OpenGL set-up failed");

    // Both must draw the same picture: one quad at (10, 10), clipped by the 64 x 64 window.
    engine.Frame(1);
    // Has to be read before anchor.Frame makes the other context current.
    const std::string engine_box = GreenBox();
    anchor.Frame(1);
    const std::string anchor_box = GreenBox();
    // A 32-pixel quad at 10 covers pixels 10 to 41. Comparing with the fixed box as well keeps two
    // equally empty or equally misplaced pictures from passing.
    if (engine_box != anchor_box || engine_box != "10,10-41,41") {
        const std::string failure = "pictures differ: engine " + engine_box + ", anchor " + anchor_box +
                                    " (expected 10,10-41,41)";
        BXI_Shutdown();
        return wine_timing::CheckLine("bench_gl_draw", failure.c_str());
    }

    // Two untimed full-size frames on each side, so that first-use costs stay out of the first
    // run.
    for (int i = 0; i < 2; ++i) {
        engine.Frame(quads);
        anchor.Frame(quads);
    }
    std::vector<double> engine_times, anchor_times;
    // The sides take turns run by run, so a slow spell on the machine tends to touch both. Each
    // stored time is the run's average per frame.
    for (int run = 0; run < runs; ++run) {
        double start = wine_timing::Seconds();
        for (int f = 0; f < frames_per_run; ++f) engine.Frame(quads);
        engine_times.push_back((wine_timing::Seconds() - start) / frames_per_run);
        start = wine_timing::Seconds();
        for (int f = 0; f < frames_per_run; ++f) anchor.Frame(quads);
        anchor_times.push_back((wine_timing::Seconds() - start) / frames_per_run);
    }
    const double e = wine_timing::Median(engine_times), a = wine_timing::Median(anchor_times);
    std::printf("gl_draw S1 (%d quads a frame, one bitmap), median of %d runs of %d frames under Wine:\n", quads, runs,
                frames_per_run);
    std::printf("  batch renderer into OpenGL   %8.2f ms/frame  %7.2f M quads/s\n", e * 1000.0, quads / e / 1e6);
    std::printf("  one upload + one draw        %8.2f ms/frame  %7.2f M quads/s\n", a * 1000.0, quads / a / 1e6);
    // Quads per second are quads / e against quads / a, so the ratio comes down to a / e: 2.0 ms
    // for the anchor and 2.5 ms for the engine give 0.80x.
    std::printf("  ratio %.2fx of the anchor's quads per second (goal >= 0.8x)\n", a / e);
    BXI_Shutdown();
    return wine_timing::CheckLine("bench_gl_draw", nullptr);
}
