// The end-to-end game: a program library that draws through each family of the graphics
// sub-table so that a screenshot of the real programs shows whether each reached the screen.
// It is drawn for 640x480 and runs autoscaled in an 800x600 window (prog.xml); every place
// below is in its own 640x480 coordinates, the screenshot checks scale them by 1.25.
//   (40, 40)   its 2x2 bitmap "checker" (red, green / blue, white) 32 times larger with the
//              POINT bitmap filter: four sharp squares;
//   (140, 40)  the same with LINEAR: blended in between;
//   (360, 40)  a 256x256 render target cleared blue, with a white rectangle drawn over all of
//              it under the scissor rectangle (32, 64, 96, 64) of the target;
//   (40, 200)  a red rectangle, and over part of it (72, 216)-(200, 248) a vertex buffer of
//              green vertices drawn with its shader "e2e_color.xml" (green shows blue) and
//              additive blending: magenta where they overlap. Each frame the shader is first
//              drawn with off screen and then reloaded while bound, as a developer's reload of
//              a changed shader is (the time of its pixel file moves on a second per frame, so
//              every reload builds a new program): the quad shows only when the new program
//              is the one drawn with;
//   (300, 200) frame 1 (red; frame 0 is green) of the 16x16 sequence "seq_*.png", refreshed with
//              BX_Graphics_RefreshBitmap in the fifth update (when its frame files are there),
//              after a resize to 4x4 that a sequence refuses;
//   (40, 400)  a line of white text in the global font.
// With e2e_size in prog.xml it asks for that window size in the host's parameter check.
// The screen is cleared cyan. In its 20th update it reads the render target back and saves it
// as readback.png in its folder, where the renderer can read targets back. It holds its picture for a screenshot when asked
// (capture_hold.h) and ends after 120 updates, logging an error line per step it could not take.
#include <braxo/braxo.h>

#include <sys/utime.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "capture_hold.h"

namespace {

constexpr int kFrameLimit = 120;
constexpr int kRefreshUpdate = 5;
constexpr int kReadBackUpdate = 20;
constexpr int kCaptureUpdate = 30;

BX_ProgramInterface* g_record = nullptr;
BX_Interface* g_bx = nullptr;
int g_updates = 0;
CaptureHold g_capture;

BitmapRecord* g_checker = nullptr;
BitmapRecord* g_target = nullptr;
BitmapRecord* g_sequence = nullptr;
ShaderRecord* g_shader = nullptr;
std::time_t g_shader_edited = 0;  // the time last given to the shader's pixel file
FontRecord* g_font = nullptr;
VertexBufferRecord* g_vertices = nullptr;
IndexBufferRecord* g_indices = nullptr;

const BX_GraphicsInterface* G() { return g_bx->graphics; }

void Missing(const char* what) { g_bx->BX_Print(2, "e2e: %s failed", what); }

void SetColor(float r, float g, float b) { G()->BX_Graphics_SetColor(&r, &g, &b); }

void Rectangle(float x, float y, float w, float h) { G()->BX_Graphics_DrawRectangle(&x, &y, &w, &h); }

void Bitmap(BitmapRecord* bitmap, float x, float y) { G()->BX_Graphics_DrawBitmap(bitmap, &x, &y); }

// The bitmap at (x, y), scale times its size.
void ScaledBitmap(BitmapRecord* bitmap, float x, float y, float scale) {
    float m[16] = {scale, 0, 0, x, 0, scale, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
    G()->BX_Graphics_PushWorldTransform(m);
    Bitmap(bitmap, 0.0f, 0.0f);
    G()->BX_Graphics_PopWorldTransform();
}

void CreateVertexBuffer() {
    const uint32_t green = 0xFF00FF00u;  // the same in either colour order
    const BX_BatchVertex quad[4] = {
        {72, 216, 0.5f, green, 0, 0}, {200, 216, 0.5f, green, 1, 0},
        {200, 248, 0.5f, green, 1, 1}, {72, 248, 0.5f, green, 0, 1},
    };
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const int format = BX_VERTEX_FORMAT_POSITION | BX_VERTEX_FORMAT_COLOR | BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0;
    // Dynamic (usage bit 0): Direct3D 11 fills other buffers only through a CPU copy.
    g_vertices = G()->BX_Graphics_CreateVertexBuffer(format, quad, 4, 1);
    g_indices = G()->BX_Graphics_CreateIndexBuffer(indices, 6, 1);
    if (!g_vertices || !g_indices) Missing("vertex buffer");
}

bool BX_CALL E2EInit(void) {
    g_bx = g_record->bx;
    if (!g_bx || !g_bx->graphics) return false;
    g_checker = G()->BX_Graphics_LoadBitmap("checker", CACHE_GPU_MEMORY);
    if (!g_checker) Missing("checker bitmap");
    BitmapCreateParameters target = {};
    target.format = BX_TEXTURE_FORMAT_RGBA8;
    target.texture_type = BX_TEXTURE_TYPE_2D;
    target.mip_levels = 1;
    target.width = target.height = 256;
    target.depth = 1;
    target.render_target = 1;
    g_target = G()->BX_Graphics_CreateBitmap("e2e_target", &target);
    if (!g_target) Missing("render target");
    // The sequence part runs when its frames are laid out beside the game.
    if (FILE* frame = std::fopen("seq_0000.png", "rb")) {
        std::fclose(frame);
        // Its pixels stay in memory too: a refresh sends the pixels the bitmap holds again.
        g_sequence = G()->BX_Graphics_LoadBitmap("seq_*.png", CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY);
        if (!g_sequence) Missing("sequence");
        // A sequence keeps its frames' size: the resize is refused, and the frames drawn and
        // refreshed below are whole.
        else G()->BX_Graphics_ResizeBitmap(g_sequence, 4, 4);
    }
    g_shader = G()->BX_Graphics_GetShader("e2e_color.xml");
    if (!g_shader) Missing("shader");
    g_shader_edited = std::time(nullptr) + 60;  // past the time of the first translation
    g_font = G()->BX_Graphics_LoadFont("e2e.mft");
    if (!g_font) Missing("font");
    CreateVertexBuffer();
    return true;
}

void BX_CALL E2EShutdown(void) {
    if (g_vertices) G()->BX_Graphics_FreeVertexBuffer(g_vertices);
    if (g_indices) G()->BX_Graphics_FreeIndexBuffer(g_indices);
    g_bx->BX_Print(3, "e2e: result updates=%d", g_updates);
}

void BX_CALL E2EUpdate(float) {
    ++g_updates;
    if (g_updates == kRefreshUpdate && g_sequence) {
        G()->BX_Graphics_RefreshBitmap(g_sequence);
        g_bx->BX_Print(3, "e2e: sequence refreshed");
    }
    // The render target's pixels as the renderer reads them back, for the script to check (a
    // renderer without read-back answers false).
    if (g_updates == kReadBackUpdate && g_target) {
        if (!G()->BX_Graphics_CopyBitmapRenderTargetDataToPixels(g_target))
            g_bx->BX_Print(3, "e2e: no render target read-back");
        else if (G()->BX_Graphics_SaveBitmap(g_target, "readback.png", 100))
            g_bx->BX_Print(3, "e2e: render target read back");
        else
            Missing("saving the read-back");
    }
    const bool holding = g_capture.Step(g_bx, "e2e", g_updates, kCaptureUpdate);
    if (g_updates >= kFrameLimit && !holding && !g_bx->BX_IsShutdownSignalled()) g_bx->BX_SignalShutdown();
}

void DrawFilters() {
    if (!g_checker) return;
    G()->BX_Graphics_SetBitmapFilter(BX_TEXTURE_FILTER_POINT);
    ScaledBitmap(g_checker, 40, 40, 32);
    G()->BX_Graphics_SetBitmapFilter(BX_TEXTURE_FILTER_LINEAR);
    ScaledBitmap(g_checker, 140, 40, 32);
}

void DrawRenderTarget() {
    if (!g_target) return;
    G()->BX_Graphics_PushRenderTarget(g_target);
    G()->BX_Graphics_ClearScreen(0.0f, 0.0f, 1.0f);
    if (!G()->BX_Graphics_SetScissorRectangle(32, 64, 96, 64)) Missing("scissor rectangle");
    SetColor(1, 1, 1);
    Rectangle(0, 0, 256, 256);
    G()->BX_Graphics_DisableScissorRectangle();
    G()->BX_Graphics_PopRenderTarget();
    Bitmap(g_target, 360, 40);
}

void DrawVertexBuffer() {
    SetColor(1, 0, 0);
    Rectangle(40, 200, 128, 64);
    SetColor(1, 1, 1);
    if (!g_vertices || !g_indices || !g_shader) return;
    G()->BX_Graphics_SetShader(g_shader);
    G()->BX_Graphics_SetBlendMode(BX_BLEND_MODE_ADDITIVE);
    float away[16] = {1, 0, 0, 2000, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    G()->BX_Graphics_PushWorldTransform(away);
    G()->BX_Graphics_DrawVertexBuffer(g_vertices, g_indices);
    G()->BX_Graphics_PopWorldTransform();
    ++g_shader_edited;
    struct _utimbuf edited = {g_shader_edited, g_shader_edited};
    if (_utime("e2e_color.pixel", &edited) != 0) Missing("moving the shader file's time");
    if (!G()->BX_Graphics_ReloadShader(g_shader)) Missing("shader reload");
    G()->BX_Graphics_DrawVertexBuffer(g_vertices, g_indices);
    G()->BX_Graphics_SetShader(nullptr);
    G()->BX_Graphics_SetBlendMode(BX_BLEND_MODE_ALPHA);
}

void DrawSequence() {
    if (!g_sequence) return;
    G()->BX_Graphics_SetBitmapFrame(g_sequence, 1);
    Bitmap(g_sequence, 300, 200);
}

void DrawLine() {
    if (!g_font) return;
    G()->BX_Graphics_SetTextWrapWidth(0);
    G()->BX_Graphics_DrawText(g_font, 40.0f, 400.0f, "End to end text");
}

void BX_CALL E2EDraw(float) {
    G()->BX_Graphics_ClearScreen(0.0f, 1.0f, 1.0f);
    SetColor(1, 1, 1);
    DrawFilters();
    DrawRenderTarget();
    DrawVertexBuffer();
    DrawSequence();
    DrawLine();
}

// A window size of its own when prog.xml gives one (e2e_size, "WxH"): asked for while the host
// checks the parameters; the host takes it with the feature FREE_RESOLUTION.
int BX_CALL E2EEvent(BX_Event event) {
    if (event.type != BX_EVENT_CHECK_PARAMETERS) return 0;
    const BX_EventCheckParameters& check = event.payload.check_parameters;
    const char* size = check.bx ? check.bx->BX_GetProductValue("e2e_size") : nullptr;
    int width = 0, height = 0;
    if (size && std::sscanf(size, "%dx%d", &width, &height) == 2) {
        check.video->width = width;
        check.video->height = height;
    }
    return 0;
}

}  // namespace

extern "C" BX_PROGRAM_EXPORT bool BX_CALL BX_GetProgramInterface(BX_ProgramInterface* record, int version) {
    if (!record || (static_cast<uint32_t>(version) >> 8) != (BX_API_VERSION >> 8)) return false;
    record->api_version = BX_API_VERSION;
    std::snprintf(record->id, sizeof record->id, "%s", "e2e");
    std::snprintf(record->title, sizeof record->title, "%s", "End To End Game");
    std::snprintf(record->version, sizeof record->version, "%s", "1.0.0");
    std::snprintf(record->developer_name, sizeof record->developer_name, "%s", "Test Dev");
    record->init = E2EInit;
    record->shutdown = E2EShutdown;
    record->update = E2EUpdate;
    record->draw = E2EDraw;
    record->event = E2EEvent;
    g_record = record;
    return true;
}
