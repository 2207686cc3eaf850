// The display size a game and its developer choose at start-up, through the program's own
// start-up: the test installs what WinMain installs (its window layer, its back ends, the
// system's popups) and starts the sample game beside this executable once per case, with the
// prog.xml and developer.xml of the case. Each way of choosing the size must end with the
// window's client area, the renderer, the back buffer and the render-target size all at the
// chosen size, and under AUTOSCALE the program's 640x480 scaled into it.
// A second test loads shaders that cannot be built in developer mode with NO_POPUPS: no box may
// open (a watcher closes any that does and the test fails), and the frame loop goes on. A third
// restarts the renderer in the middle of the game and reads the back buffer: the program's
// vertex and index buffers and the batch renderer's drawing must come through it.
// Built twice: with BRAXO_WIRING_D3D11 for braxo-d3d11.exe's back ends, else braxo-gl.exe's.
#ifdef BRAXO_WIRING_D3D11
#include <windows.h>

#include "renderer/d3d11/d3d11_renderer.h"
#else
#include "renderer/opengl/gl_api.h"
#include "renderer/opengl/gl_renderer.h"
#endif

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/display.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "platform/process.h"
#include "windows_program/back_ends.h"
#include "windows_program/window.h"

namespace {

std::string Folder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path);
    return text.substr(0, text.find_last_of("\\/") + 1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Every message box this process opens: its caption is recorded and it is closed with
// Continue (the answer that changes nothing; Cancel would end the process).
class BoxWatcher {
public:
    BoxWatcher() : thread_([this] { Watch(); }) {}
    ~BoxWatcher() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Captions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return captions_;
    }

private:
    static BOOL CALLBACK Visit(HWND window, LPARAM self) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char name[64] = {};
        GetClassNameA(window, name, sizeof(name));
        if (process != GetCurrentProcessId() || std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
        char caption[512] = {};
        GetWindowTextA(window, caption, sizeof(caption));
        auto* watcher = reinterpret_cast<BoxWatcher*>(self);
        {
            std::lock_guard<std::mutex> lock(watcher->mutex_);
            watcher->captions_.emplace_back(caption);
        }
        PostMessageA(window, WM_COMMAND, IDCONTINUE, 0);
        return TRUE;
    }
    void Watch() {
        while (!stop_) {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
            Sleep(50);
        }
    }
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> captions_;
    std::thread thread_;
};

struct Size {
    int width, height;
};
bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }

// What each part of the display holds after the frames.
struct Display {
    Size client, renderer_video, renderer_own, back_buffer, render_target, program;
    bool autoscale;
    float sx, sy;
};

Display Measure() {
    Display d = {};
    RECT client = {};
    GetClientRect(BXI_GetWindowsLayerState().main_window, &client);
    d.client = {client.right - client.left, client.bottom - client.top};
    const BraxoState& state = BXI_GetEngineState();
    d.renderer_video = {state.video.width, state.video.height};  // what the renderer was brought up with
#ifdef BRAXO_WIRING_D3D11
    auto* renderer = static_cast<RendImpDirect3D11*>(BXI_GetRenderer());
    DXGI_SWAP_CHAIN_DESC desc = {};
    if (renderer && renderer->swap_chain) renderer->swap_chain->GetDesc(&desc);
    d.renderer_own = {static_cast<int>(desc.BufferDesc.Width), static_cast<int>(desc.BufferDesc.Height)};
#else
    GLint viewport[4] = {};  // the frame's viewport over the default framebuffer
    if (gl.glGetIntegerv) gl.glGetIntegerv(GL_VIEWPORT, viewport);
    d.renderer_own = {viewport[2], viewport[3]};
#endif
    BXI_GetBackBufferSize(&d.back_buffer.width, &d.back_buffer.height);
    BXI_GetInterface()->graphics->BX_Graphics_GetRenderTargetSize(&d.render_target.width, &d.render_target.height);
    d.program = {state.program->video.width, state.program->video.height};
    const AutoscaleState& autoscale = BXI_GetAutoscaleState();
    d.autoscale = autoscale.enabled;
    d.sx = autoscale.sx;
    d.sy = autoscale.sy;
    return d;
}

class ProgramDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() {
        original_prog_ = ReadFile(Folder() + "prog.xml");
        original_developer_ = ReadFile(Folder() + "developer.xml");
    }
    static void TearDownTestSuite() {
        WriteFile(Folder() + "prog.xml", original_prog_);
        WriteFile(Folder() + "developer.xml", original_developer_);
    }

    // The sample game with these APPLICATION and WINDOWS variant attributes and developer
    // settings.
    static void PutGame(const std::string& application, const std::string& variant, const std::string& developer) {
        WriteFile(Folder() + "prog.xml",
                  "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
                  "<node id=\"APPLICATION\" program_id=\"sample\" name=\"Sample Game\" developer=\"Test Dev\" "
                  "version=\"1.0.0\" fps_limit=\"98\" reference_resolution=\"640x480\" sample_frames=\"100000\" " +
                      application + " />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" " + variant +
                      " />\n</array>\n</root>\n");
        WriteFile(Folder() + "developer.xml",
                  "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"DEVELOPER\" "
                  "developer_mode=\"1\" logging=\"1\" logging_verbose_level=\"INFO\" " +
                      developer + " />\n</array>\n</root>\n");
    }

    // As WinMain: the command line, this program's layers and back ends, start-up.
    static bool Start() {
        // One log file name for every run, written anew by each.
        BXI_SetCommandLine("--features NO_POPUPS,ALLOW_MULTIPLE_PROGRAM_INSTANCES,FIXED_LOGNAME");
        BXI_InstallWindowsLayer();
        BXI_InstallBackEnds();
        const bool started = BXI_PreInitialize();
        if (const char* path = BXI_GetInterface()->BX_CallFunction("ConvertStaticPathToNativeOSPath", "logs://sample.log"))
            log_path_ = path;
        if (!started) return false;
        BXI_GetWindowsLayerState().instance = GetModuleHandleA(nullptr);
        return BXI_InitializeCore();
    }
    static void Frames(int count) {
        for (int i = 0; i < count && !BXI_GetEngineState().quit_requested.load(); ++i) {
            PumpMessages();
            BXI_RunFrame();
        }
    }

    // This run's log, read after its shutdown.
    static std::string Log() { return ReadFile(log_path_); }

    static std::string original_prog_, original_developer_, log_path_;
};
std::string ProgramDisplay::log_path_;
std::string ProgramDisplay::original_prog_;
std::string ProgramDisplay::original_developer_;

// Desktop 1280x1024 (the test display): a window may be up to 1230x954.
TEST_F(ProgramDisplay, EverySourceOfTheSizeReachesWindowRendererBackBufferAndTarget) {
    struct Case {
        const char* source;
        const char* application;  // APPLICATION attributes besides the features
        const char* features;
        const char* variant;
        const char* developer;
        Size chosen;  // 0x0: the size the optimal choice logged
    } const cases[] = {
        {"variant resolutions", "", "", "resolutions=\"1024x768\"", "", {1024, 768}},
        // Closest to the desktop's aspect (1.25) among the sizes a window can have.
        {"optimal choice from a list", "", "", "resolutions=\"1600x1200,1024x768,1100x880,800x640\"", "", {1100, 880}},
        {"optimal choice from the display's sizes", "", "", "resolutions=\"*\"", "", {0, 0}},
        {"force_resolution", "", "", "resolutions=\"1024x768\"", "force_resolution=\"900x700\"", {900, 700}},
        {"program's own size", "sample_size=\"960x720\"", "FREE_RESOLUTION", "resolutions=\"1024x768\"", "",
         {960, 720}},
        {"re-initialisation", "sample_size=\"960x720\" sample_reinit=\"800x600\"", "FREE_RESOLUTION",
         "resolutions=\"1024x768\"", "", {800, 600}},
    };
    for (const Case& c : cases) {
        for (bool autoscale : {false, true}) {
            SCOPED_TRACE(std::string(c.source) + (autoscale ? " with AUTOSCALE" : ""));
            std::string features = c.features;
            if (autoscale) features += features.empty() ? "AUTOSCALE" : ",AUTOSCALE";
            PutGame(std::string(c.application) + " features=\"" + features + "\"", c.variant, c.developer);
            const bool started = Start();
            EXPECT_TRUE(started);
            // The sample game asks for its re-initialisation in its tenth update; it is applied
            // two frames later.
            if (started) Frames(16);
            const Display d = started ? Measure() : Display{};
            BXI_Shutdown();
            const std::string log = Log();
            if (!started) {
                ADD_FAILURE() << log;
                continue;
            }
            Size chosen = c.chosen;
            if (chosen.width == 0) {
                const size_t at = log.find("Closest supported aspect ratio is ");
                ASSERT_NE(at, std::string::npos) << log;
                std::sscanf(log.c_str() + at, "Closest supported aspect ratio is %dx%d", &chosen.width, &chosen.height);
                EXPECT_GT(chosen.width, 0);
                EXPECT_GT(chosen.height, 0);
            }
            EXPECT_EQ(d.client, chosen);
            EXPECT_EQ(d.renderer_video, chosen);
            EXPECT_EQ(d.renderer_own, chosen);
            EXPECT_EQ(d.back_buffer, chosen);
            EXPECT_EQ(d.render_target, chosen);
            EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
            if (autoscale) {
                EXPECT_TRUE(d.autoscale);
                EXPECT_EQ(d.program, (Size{640, 480}));
                EXPECT_FLOAT_EQ(d.sx, chosen.width / 640.0f);
                EXPECT_FLOAT_EQ(d.sy, chosen.height / 480.0f);
            } else {
                EXPECT_FALSE(d.autoscale);
                EXPECT_EQ(d.program, chosen);
            }
        }
    }
}

// The shader loader's box (Cancel, Try again, Continue) is one of the engine's boxes: with
// NO_POPUPS it stays shut in developer mode too, the error goes to the log and the game runs on.
TEST_F(ProgramDisplay, ShadersThatCannotBeBuiltOpenNoBoxUnderNoPopups) {
    const std::string folder = Folder();
    auto description = [](const std::string& vertex) {
        return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n<node id=\"version\" value=\"2\" />\n</array>\n"
               "<array id=\"vertex_input\">\n<node id=\"position\" semantic=\"POSITION\" />\n</array>\n"
               "<array id=\"vertex_constants\">\n<node id=\"world_view_proj\" type=\"FLOAT4X4\" "
               "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" />\n</array>\n"
               "<array id=\"vertex_output\">\n<node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\" />\n</array>\n"
               "<array id=\"pixel_output\">\n<node id=\"color\" />\n</array>\n<array id=\"sources\">\n"
               "<node type=\"vertex\" target=\"ALL\" file=\"" +
               vertex + "\" />\n<node type=\"pixel\" target=\"ALL\" file=\"unbuilt_plain.pixel\" />\n</array>\n</root>\n";
    };
    const std::map<std::string, std::string> files = {
        {"unbuilt_plain.pixel", "void main()\n{\n\toutput.color = float4(1.0, 1.0, 1.0, 1.0);\n}\n"},
        {"unbuilt_absent_source.xml", description("unbuilt_absent.vertex")},
        {"unbuilt_broken.xml", description("unbuilt_broken.vertex")},
        {"unbuilt_broken.vertex", "void main(\n{\n\toutput.position = nonsense +;\n"},
        {"unbuilt_self.xml", description("unbuilt_self.vertex")},
        {"unbuilt_self.vertex", "#include \"unbuilt_self.vertex\"\nvoid main()\n{\n}\n"},
    };
    for (const auto& file : files) WriteFile(folder + file.first, file.second);
    const char* const shaders[] = {"unbuilt_missing.xml", "unbuilt_absent_source.xml", "unbuilt_broken.xml",
                                   "unbuilt_self.xml"};

    PutGame("", "resolutions=\"800x600\"", "");
    BoxWatcher watcher;
    ASSERT_TRUE(Start());
    Frames(2);
    const BX_GraphicsInterface* graphics = BXI_GetInterface()->graphics;
    for (const char* name : shaders) graphics->BX_Graphics_GetShader(name);
    Frames(5);
    const bool still_running = !BXI_GetEngineState().quit_requested.load();
    BXI_Shutdown();
    for (const auto& file : files) DeleteFileA((folder + file.first).c_str());

    EXPECT_TRUE(watcher.Captions().empty()) << watcher.Captions().size() << " box(es), the first: "
                                           << (watcher.Captions().empty() ? "" : watcher.Captions()[0]);
    EXPECT_TRUE(still_running);
    const std::string log = Log();
    for (const char* name : shaders)
        EXPECT_NE(log.find(std::string("Failed to translate shader '") + name + "'"), std::string::npos) << name;
    // The game drew every frame after the loads.
    int frames = 0;
    const size_t result = log.find("sample: result frames=");
    ASSERT_NE(result, std::string::npos) << log;
    std::sscanf(log.c_str() + result, "sample: result frames=%d", &frames);
    EXPECT_GE(frames, 7);
}

// A pixel of the back buffer, top-left origin, as R, G, B.
struct Rgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << c.r << "," << c.g << "," << c.b; }
bool Near(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2; }

Rgb ReadBackBuffer(int x, int y) {
    int width = 0, height = 0;
    BXI_GetBackBufferSize(&width, &height);
#ifdef BRAXO_WIRING_D3D11
    auto* renderer = static_cast<RendImpDirect3D11*>(BXI_GetRenderer());
    ID3D11Texture2D* back = nullptr;
    if (!renderer->swap_chain ||
        FAILED(renderer->swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back))))
        return {-1, -1, -1};
    D3D11_TEXTURE2D_DESC desc = {};
    back->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* copy = nullptr;
    Rgb pixel = {-1, -1, -1};
    if (SUCCEEDED(renderer->device->CreateTexture2D(&desc, nullptr, &copy))) {
        renderer->context->CopyResource(copy, back);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (SUCCEEDED(renderer->context->Map(copy, 0, D3D11_MAP_READ, 0, &mapped))) {
            const uint8_t* p = static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch + size_t(x) * 4;
            pixel = desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM ? Rgb{p[2], p[1], p[0]} : Rgb{p[0], p[1], p[2]};
            renderer->context->Unmap(copy, 0);
        }
        copy->Release();
    }
    back->Release();
    return pixel;
#else
    auto* renderer = static_cast<RendImpOpenGLMulti*>(BXI_GetRenderer());
    auto read = reinterpret_cast<void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(
        renderer->context->GetProcAddress("glReadPixels"));
    uint8_t p[4] = {};
    if (!read) return {-1, -1, -1};
    read(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
#endif
}

// The quick display change refused, as a driver refuses a fullscreen size: the re-initialisation
// takes its full path, window and renderer made anew.
bool RefuseQuickChange(int, int, bool) { return false; }

// Through the graphics sub-table, between frames: a program's quad (green) from its vertex and
// index buffers at (100, 100)-(300, 200), and the batch renderer's blue rectangle at
// (400, 100)-(600, 200), on black.
void DrawProgramAndBatch(VertexBufferRecord* vertices, IndexBufferRecord* indices) {
    const BX_GraphicsInterface* g = BXI_GetInterface()->graphics;
    // What the frame does around the program's drawing: the batch collects and is flushed.
    BXI_BeginBatchFrame();
    // The back buffer bound again: a flip-model swap chain lets go of it at each present.
    RenderTargetSet back_buffer = {};
    g->BX_Graphics_PushRenderTargets(&back_buffer);
    g->BX_Graphics_ClearScreen(0.0f, 0.0f, 0.0f);
    g->BX_Graphics_SetShader(nullptr);
    g->BX_Graphics_SetBlendMode(BX_BLEND_MODE_NONE);
    if (vertices && indices) {
        g->BX_Graphics_SetTexture(0, BXI_GetBatchRendererState().white_texture);
        g->BX_Graphics_DrawVertexBuffer(vertices, indices);
    }
    float r = 0, gr = 0, b = 1, x = 400, y = 100, w = 200, h = 100;
    g->BX_Graphics_SetColor(&r, &gr, &b);
    g->BX_Graphics_DrawRectangle(&x, &y, &w, &h);
    BXI_FlushBatchRenderer();
    g->BX_Graphics_SetBlendMode(BX_BLEND_MODE_ALPHA);
    g->BX_Graphics_PopRenderTarget();
    BXI_EndBatchFrame();
}

void WriteQuad(VertexBufferRecord* vertices, uint32_t bgra) {
    const BX_BatchVertex quad[4] = {
        {100, 100, 0.5f, bgra, 0, 0}, {300, 100, 0.5f, bgra, 1, 0}, {300, 200, 0.5f, bgra, 1, 1}, {100, 200, 0.5f, bgra, 0, 1}};
    const BX_GraphicsInterface* g = BXI_GetInterface()->graphics;
    ASSERT_TRUE(g->BX_Graphics_LockVertexBuffer(vertices));
    std::memcpy(*reinterpret_cast<void**>(vertices), quad, sizeof quad);  // the record's data pointer
    g->BX_Graphics_UnlockVertexBuffer(vertices);
}

// A full renderer restart in the middle of the game: the program's buffer handles draw the
// same after it, a write through them lands in them, the batch renderer draws right after it,
// and freeing the program's buffers leaves the batch renderer's alone.
TEST_F(ProgramDisplay, ProgramBuffersDrawTheSameAfterAFullRestart) {
    PutGame("sample_size=\"960x720\" features=\"FREE_RESOLUTION\"", "resolutions=\"1024x768\"", "");
    ASSERT_TRUE(Start());
    Frames(2);
    const BX_GraphicsInterface* g = BXI_GetInterface()->graphics;
    const uint32_t green = 0xFF00FF00u, red = 0xFFFF0000u;  // B, G, R, A bytes
    const BX_BatchVertex quad[4] = {
        {100, 100, 0.5f, green, 0, 0}, {300, 100, 0.5f, green, 1, 0}, {300, 200, 0.5f, green, 1, 1}, {100, 200, 0.5f, green, 0, 1}};
    const uint16_t corners[6] = {0, 1, 2, 0, 2, 3};
    // Dynamic (usage bit 0): Direct3D 11 fills other buffers only through a CPU copy.
    VertexBufferRecord* vertices = g->BX_Graphics_CreateVertexBuffer(7, quad, 4, 1);
    IndexBufferRecord* indices = g->BX_Graphics_CreateIndexBuffer(corners, 6, 1);
    ASSERT_TRUE(vertices && indices);
    const Rgb black = {0, 0, 0}, green_pixel = {0, 255, 0}, red_pixel = {255, 0, 0}, blue_pixel = {0, 0, 255};
    struct Probe {
        const char* what;
        int x, y;
    } const program = {"program quad", 200, 150}, batch = {"batch rectangle", 500, 150}, outside = {"outside", 50, 50};
    auto expect = [](const Probe& at, const Rgb& want, const char* when) {
        const Rgb got = ReadBackBuffer(at.x, at.y);
        EXPECT_TRUE(Near(got, want)) << at.what << " " << when << ": " << got << ", want " << want;
    };
    DrawProgramAndBatch(vertices, indices);
    expect(program, green_pixel, "before the restart");
    expect(batch, blue_pixel, "before the restart");
#ifdef BRAXO_WIRING_D3D11
    // The first device must go with the first renderer: nothing of the program's may keep it.
    ID3D11Device* first_device = static_cast<RendImpDirect3D11*>(BXI_GetRenderer())->device;
    first_device->AddRef();
#endif

    BXGraphicsLink link = BXI_GetGraphicsLink();
    link.set_display_mode = RefuseQuickChange;
    BXI_SetGraphicsLink(&link);
    BX_VideoParameters video = BXI_GetEngineState().video;
    video.width = 800;
    video.height = 600;
    video.windowed = 1;
    EXPECT_TRUE(BXI_GetInterface()->BX_ReinitializeWithParameters(video));
    Frames(3);  // announced in the next frame, applied at the start of the one after
#ifdef BRAXO_WIRING_D3D11
    EXPECT_NE(static_cast<RendImpDirect3D11*>(BXI_GetRenderer())->device, first_device);
    EXPECT_EQ(first_device->Release(), 0u);
#endif

    DrawProgramAndBatch(vertices, indices);
    expect(program, green_pixel, "after the restart");
    expect(batch, blue_pixel, "after the restart");
    expect(outside, black, "after the restart");
    WriteQuad(vertices, red);
    DrawProgramAndBatch(vertices, indices);
    expect(program, red_pixel, "written after the restart");
    expect(batch, blue_pixel, "after the program's write");
    g->BX_Graphics_FreeVertexBuffer(vertices);
    g->BX_Graphics_FreeIndexBuffer(indices);
    DrawProgramAndBatch(nullptr, nullptr);
    expect(program, black, "after the program's free");
    expect(batch, blue_pixel, "after the program's free");
    Frames(2);
    const bool still_running = !BXI_GetEngineState().quit_requested.load();
    BXI_Shutdown();
    BXI_SetGraphicsLink(nullptr);
    EXPECT_TRUE(still_running);
    const std::string log = Log();
    EXPECT_NE(log.find("Unable to do quick reinit. Doing full shutdown and init."), std::string::npos) << log;
}

}  // namespace
