// The sample game's program library: prog.dll for Windows and prog.so for the native host,
// from this one source. It sees the engine only through the public API header and the table
// the host hands it.
//
// What it does is driven by product values of prog.xml:
//   sample_frames        frames to run before it signals shutdown (default 120)
//   sample_size          WxH it asks for when the host checks the parameters
//   sample_close_answer  its answer to the close request (2 keeps the window)
//   sample_init_fails    1 makes init answer false
//   sample_reinit        WxH it asks for (windowed) in its tenth update
//   sample_edit_command  a platform call it makes in its twentieth update with the argument
//                        sample_edit_text (an edit dialog: "EditValue ..."), logging the answer
// It plays its beep once, clears the screen to magenta, draws its bitmap "test" at (10, 10)
// once bitmaps load, and moves it with the arrow keys. It also draws its bitmap a second time at
// (60, 10) through its own Shader XML shader "sample_tint.xml", which the engine translates at run
// time and which shows it blue at the full gain the game sets. Below them, it writes a line of
// white text in the global font. Its shutdown writes one result line that tests read. A
// screenshot script can ask it to hold its picture from the 30th update on (capture_hold.h); it
// then ends only after the capture.
#include <braxo/braxo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture_hold.h"

namespace {

constexpr int kSampleEvent = 100;  // posted by update to the next frame
constexpr int kWorkerEvent = 101;  // posted by the worker thread
constexpr int kPostFrame = 3;
constexpr int kPoolJobs = 100;
constexpr int kReinitFrame = 10;
constexpr int kEditFrame = 20;
constexpr int kCaptureFrame = 30;

BX_ProgramInterface* g_record = nullptr;
BX_Interface* g_bx = nullptr;

int g_frames = 0;
int g_updates = 0;
int g_draws = 0;
int g_events = 0;
int g_frame_limit = 120;
bool g_init_before_first_event = false;
int g_posted_event_frame = 0;
std::atomic<int> g_pool_jobs{0};
float g_x = 10.0f, g_y = 10.0f;
BitmapRecord* g_bitmap = nullptr;
ShaderRecord* g_tint_shader = nullptr;
CaptureHold g_capture;

int ProductNumber(const char* key, int fallback) {
    const char* text = g_bx->BX_GetProductValue(key);
    return text && *text ? std::atoi(text) : fallback;
}

bool AllRootSlotsSet(const BX_Interface* bx) {
    const void* const slots[] = {
        reinterpret_cast<const void*>(bx->BX_PrintDebug),       reinterpret_cast<const void*>(bx->BX_Print),
        reinterpret_cast<const void*>(bx->BX_Popup),            reinterpret_cast<const void*>(bx->BX_AddConsoleCommand),
        reinterpret_cast<const void*>(bx->BX_GetMilliseconds),  reinterpret_cast<const void*>(bx->BX_GetNanoseconds),
        reinterpret_cast<const void*>(bx->BX_GetTime),          reinterpret_cast<const void*>(bx->BX_ConvertTimeToDateTime),
        reinterpret_cast<const void*>(bx->BX_GetDateTime),      reinterpret_cast<const void*>(bx->BX_SetMouseCursor),
        reinterpret_cast<const void*>(bx->BX_SignalShutdown),   reinterpret_cast<const void*>(bx->BX_IsShutdownSignalled),
        reinterpret_cast<const void*>(bx->BX_HasFeature),       reinterpret_cast<const void*>(bx->BX_GetProductValue),
        reinterpret_cast<const void*>(bx->BX_ReinitializeWithParameters),
        reinterpret_cast<const void*>(bx->BX_CallFunction),     reinterpret_cast<const void*>(bx->BX_FreeStringList),
        reinterpret_cast<const void*>(bx->BX_HttpRequest),      reinterpret_cast<const void*>(bx->BX_HttpRequestWithHeaders),
        reinterpret_cast<const void*>(bx->BX_CreateDataBuffer), reinterpret_cast<const void*>(bx->BX_FreeDataBuffer),
        reinterpret_cast<const void*>(bx->BX_AllocateMemory),   reinterpret_cast<const void*>(bx->BX_FreeMemory),
        reinterpret_cast<const void*>(bx->BX_PostEvent),        reinterpret_cast<const void*>(bx->BX_InitEvent),
        reinterpret_cast<const void*>(bx->BX_GetInputState),    reinterpret_cast<const void*>(bx->BX_SetInputState),
        reinterpret_cast<const void*>(bx->BX_GetInputAnalogValue),
        reinterpret_cast<const void*>(bx->BX_SetInputAnalogValue),
        reinterpret_cast<const void*>(bx->BX_IsDeveloperMode),
    };
    static_assert(sizeof(slots) / sizeof(slots[0]) == 30, "every function slot of the root table");
    for (const void* slot : slots)
        if (!slot) return false;
    return bx->filesystem && bx->threading;
}

void BX_CALL CountPoolJob(void*) { g_pool_jobs.fetch_add(1); }

// A named engine thread that posts one event to the program and lives until shutdown.
void BX_CALL SampleWorker(void*) {
    g_bx->BX_Print(0, "sample: worker %d running", g_bx->threading->BX_Threading_GetCurrentThreadId());
    BX_Event event;
    g_bx->BX_InitEvent(&event, kWorkerEvent);
    g_bx->BX_PostEvent(&event);
    while (!g_bx->BX_IsShutdownSignalled()) g_bx->threading->BX_Threading_Sleep(10);
}

bool BX_CALL SampleInit(void) {
    g_bx = g_record->bx;
    if (!g_bx || !AllRootSlotsSet(g_bx)) return false;
    g_bx->BX_Print(3, "sample: init on thread %d", g_bx->threading->BX_Threading_GetCurrentThreadId());
    g_frame_limit = ProductNumber("sample_frames", g_frame_limit);
    g_bx->BX_AddConsoleCommand("sample_cmd", "test");

    g_bx->threading->BX_Threading_CreateThread("SampleWorker", SampleWorker, nullptr, 0);
    g_bx->threading->BX_Threading_InitializeThreadPool(2);
    for (int i = 0; i < kPoolJobs; ++i) g_bx->threading->BX_Threading_ScheduleJob(nullptr, CountPoolJob);
    g_bx->threading->BX_Threading_WaitForThreadPool();
    if (g_bx->graphics && g_bx->graphics->BX_Graphics_LoadBitmap) g_bitmap = g_bx->graphics->BX_Graphics_LoadBitmap("test", CACHE_GPU_MEMORY);
    // One beep (440 Hz, 0.2 s) at start.
    if (g_bx->audio && g_bx->audio->BX_Audio_LoadSound && g_bx->audio->BX_Audio_PlaySound) {
        if (SoundRecord* beep = g_bx->audio->BX_Audio_LoadSound("beep")) g_bx->audio->BX_Audio_PlaySound(beep, 1.0f, 0.0f, 1.0f);
    }
    return ProductNumber("sample_init_fails", 0) != 1;
}

void BX_CALL SampleShutdown(void) {
    g_bx->BX_Print(3,
                   "sample: result frames=%d updates=%d draws=%d events=%d init_before_first_event=%d "
                   "posted_event_frame=%d pool_jobs=%d",
                   g_frames, g_updates, g_draws, g_events, g_init_before_first_event ? 1 : 0, g_posted_event_frame,
                   g_pool_jobs.load());
}

void BX_CALL SampleUpdate(float) {
    ++g_updates;
    if (g_updates == kPostFrame) {
        BX_Event event;
        g_bx->BX_InitEvent(&event, kSampleEvent);
        g_bx->BX_PostEvent(&event);
    }
    if (g_updates == kReinitFrame) {
        int width = 0, height = 0;
        const char* size = g_bx->BX_GetProductValue("sample_reinit");
        if (size && std::sscanf(size, "%dx%d", &width, &height) == 2) {
            BX_VideoParameters video = g_record->video;
            video.width = width;
            video.height = height;
            video.windowed = 1;
            const bool accepted = g_bx->BX_ReinitializeWithParameters(video);
            g_bx->BX_Print(3, "sample: reinitialize %dx%d %s", width, height, accepted ? "accepted" : "refused");
        }
    }
    if (g_updates == kEditFrame) {
        const char* command = g_bx->BX_GetProductValue("sample_edit_command");
        if (command && *command) {
            const char* answer = g_bx->BX_CallFunction(command, g_bx->BX_GetProductValue("sample_edit_text"));
            if (answer) g_bx->BX_Print(3, "sample: edit answered '%s'", answer);
            else g_bx->BX_Print(3, "sample: edit answered null");
        }
    }
    const bool holding = g_capture.Step(g_bx, "sample", g_updates, kCaptureFrame);
    if (g_updates >= g_frame_limit && !holding && !g_bx->BX_IsShutdownSignalled()) g_bx->BX_SignalShutdown();
}

// The bitmap once more, through the sample's translated shader; then the default shader again.
void DrawWithTintShader(const BX_GraphicsInterface* graphics) {
    if (!g_bitmap || !graphics->BX_Graphics_GetShader || !graphics->BX_Graphics_SetShader ||
        !graphics->BX_Graphics_DrawBitmap)
        return;
    if (!g_tint_shader) {
        g_tint_shader = graphics->BX_Graphics_GetShader("sample_tint.xml");
        // Its general constant "gain" starts at zero; full gain shows the turned colours.
        if (g_tint_shader && graphics->BX_Graphics_GetShaderConstantIndex && graphics->BX_Graphics_SetShaderConstant) {
            const float gain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            const int index = graphics->BX_Graphics_GetShaderConstantIndex(g_tint_shader, "gain");
            graphics->BX_Graphics_SetShaderConstant(g_tint_shader, index, 0, gain);
        }
    }
    if (!g_tint_shader) return;
    float x = 60.0f, y = 10.0f;
    graphics->BX_Graphics_SetShader(g_tint_shader);
    graphics->BX_Graphics_DrawBitmap(g_bitmap, &x, &y);
    graphics->BX_Graphics_SetShader(nullptr);
}

// A line of text at (10, 60). The font file "sample.mft" holds no glyphs of its own, so every
// character is rendered from the global TrueType font.
FontRecord* g_font = nullptr;
void DrawSampleText(const BX_GraphicsInterface* graphics) {
    // A game folder without the font file (the native host's tests) writes no text.
    static bool has_font = g_bx->filesystem && g_bx->filesystem->BX_FileSystem_FileExists &&
                           g_bx->filesystem->BX_FileSystem_FileExists("sample.mft");
    if (!g_font && has_font && graphics->BX_Graphics_LoadFont) g_font = graphics->BX_Graphics_LoadFont("sample.mft");
    if (!g_font || !graphics->BX_Graphics_DrawText || !graphics->BX_Graphics_SetTextWrapWidth) return;
    graphics->BX_Graphics_SetTextWrapWidth(0);  // one line, never wrapped
    graphics->BX_Graphics_DrawText(g_font, 10.0f, 60.0f, "Hello from the sample game");
}

// The bitmap moves with the arrow keys, this many pixels a second.
constexpr float kSpeed = 120.0f;
void BX_CALL SampleDraw(float seconds) {
    ++g_frames;
    ++g_draws;
    const BX_GraphicsInterface* graphics = g_bx->graphics;
    if (!graphics) return;
    if (graphics->BX_Graphics_ClearScreen) graphics->BX_Graphics_ClearScreen(1.0f, 0.0f, 1.0f);
    if (g_capture.Holding()) seconds = 0.0f;  // the held picture does not move
    if (g_bx->BX_GetInputState(BX_INPUT_LEFT)) g_x -= kSpeed * seconds;
    if (g_bx->BX_GetInputState(BX_INPUT_RIGHT)) g_x += kSpeed * seconds;
    if (g_bx->BX_GetInputState(BX_INPUT_UP)) g_y -= kSpeed * seconds;
    if (g_bx->BX_GetInputState(BX_INPUT_DOWN)) g_y += kSpeed * seconds;
    if (g_bitmap && graphics->BX_Graphics_DrawBitmap) graphics->BX_Graphics_DrawBitmap(g_bitmap, &g_x, &g_y);
    DrawWithTintShader(graphics);
    DrawSampleText(graphics);
}

int BX_CALL SampleEvent(BX_Event event) {
    // The parameter check comes during start-up, before init; every other event after it.
    if (event.type != BX_EVENT_CHECK_PARAMETERS && g_events++ == 0) g_init_before_first_event = g_bx != nullptr;
    BX_Interface* bx = g_bx ? g_bx : g_record->bx;
    if (!bx) return 0;
    bx->BX_Print(0, "sample: event %d", event.type);
    if (event.type == BX_EVENT_REINITIALIZE)
        bx->BX_Print(0, "sample: reinitialize applied=%d", event.payload.reinitialize.applied);
    if (event.type == BX_EVENT_RESIZE)
        bx->BX_Print(0, "sample: resize %dx%d", event.payload.resize.width, event.payload.resize.height);
    switch (event.type) {
        case BX_EVENT_CHECK_PARAMETERS: {
            const BX_EventCheckParameters& check = event.payload.check_parameters;
            if (check.bx != bx || check.video != &g_record->video) {
                bx->BX_Print(2, "sample: the parameter check carries the wrong records");
                return 0;
            }
            int width = 0, height = 0;
            const char* size = bx->BX_GetProductValue("sample_size");
            if (size && std::sscanf(size, "%dx%d", &width, &height) == 2) {
                check.video->width = width;
                check.video->height = height;
            }
            return 0;
        }
        case BX_EVENT_CLOSE_REQUEST: {
            const char* answer = bx->BX_GetProductValue("sample_close_answer");
            return answer ? std::atoi(answer) : 0;
        }
        case kSampleEvent:
            if (g_posted_event_frame == 0) g_posted_event_frame = g_updates + 1;
            return 0;
        default: return 0;
    }
}

}  // namespace

extern "C" BX_PROGRAM_EXPORT bool BX_CALL BX_GetProgramInterface(BX_ProgramInterface* record, int version) {
    // Any patch level of this interface version will do.
    if (!record || (static_cast<uint32_t>(version) >> 8) != (BX_API_VERSION >> 8)) return false;
    record->api_version = BX_API_VERSION;
    std::snprintf(record->id, sizeof record->id, "%s", "sample");
    std::snprintf(record->title, sizeof record->title, "%s", "Sample Game");
    std::snprintf(record->version, sizeof record->version, "%s", "1.0.0");
    std::snprintf(record->developer_name, sizeof record->developer_name, "%s", "Test Dev");
    record->init = SampleInit;
    record->shutdown = SampleShutdown;
    record->update = SampleUpdate;
    record->draw = SampleDraw;
    record->event = SampleEvent;
    g_record = record;  // the host writes bx into it after this call
    // A host may load the library again in the same process.
    g_bx = nullptr;
    g_frames = g_updates = g_draws = g_events = g_posted_event_frame = 0;
    g_frame_limit = 120;
    g_init_before_first_event = false;
    g_pool_jobs.store(0);
    g_bitmap = nullptr;
    g_x = g_y = 10.0f;
    g_capture = CaptureHold();
    return true;
}
