// Core initialisation: the window, the renderer, input, sound, the switch to queued events and
// the running frame, and the global fallback font.
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "audio/sound_setup.h"
#include "base/report.h"
#include "base/util/strings.h"
#include "core/api/root_services.h"
#include "core/config/array_ids.h"
#include "core/config/features.h"
#include "core/engine_state.h"
#include "core/input/input_imp.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/core/graphics_state.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/popup.h"
#include "platform/startup_trace.h"

namespace {

// The global fallback font: the face stays open for the whole run, over the file's bytes.
struct GlobalFont {
    // True only once the face is open and its Unicode character map is selected, and any release
    // clears it again.
    bool ready = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    BXString file_name;
    // Allocated with malloc and owned here. FreeType reads glyphs straight from this memory
    // without copying it, so it must outlive the face.
    unsigned char* bytes = nullptr;
    int size = 0;

    // The order matters: closing the library destroys its faces, so the face goes first, and the
    // bytes go last because the face reads from them. Every pointer is nulled, so a second call,
    // such as the one from the destructor, does nothing harmful.
    void Release() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        std::free(bytes);
        face = nullptr;
        library = nullptr;
        bytes = nullptr;
        size = 0;
        ready = false;
        file_name.Set(nullptr);
    }
    ~GlobalFont() { Release(); }
} g_font;

// True only when the whole file was read. On a short read the buffer stays allocated and belongs
// to the caller: if 600 of 1000 bytes arrive, the result is false with size 600, and
// InitializeGlobalFont leaves the memory for g_font.Release to free.
bool ReadWholeFile(const char* path, unsigned char*& bytes, int& size) {
    BX_FileHandle* file = BX_FileSystem_OpenFile(path, "r");
    if (!file) return false;
    const int length = file->size;
    // An empty file still gets one byte, so a null pointer here means that the allocation failed.
    bytes = static_cast<unsigned char*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    size = bytes ? BX_FileSystem_ReadFile(bytes, length, file) : 0;
    BX_FileSystem_CloseFile(file);
    return bytes != nullptr && size == length;
}

// Reports its outcome through g_font.ready alone. With neither candidate file present it returns
// before touching g_font, so a face loaded earlier stays in place.
void InitializeGlobalFont() {
    const char* name = nullptr;
    // The first existing path wins. If global.ttf exists but can't be used, fonts/global.ttf is
    // not tried.
    for (const char* candidate : {"global.ttf", "fonts/global.ttf"})
        if (BX_FileSystem_FileExists(candidate)) {
            name = candidate;
            break;
        }
    if (!name) return;
    // The shared pointer is cleared before the release, so that it never refers to a closed face.
    BXI_SetGlobalFontFace(nullptr);
    g_font.Release();
    const uint32_t start = BX_GetMilliseconds();
    FT_Error error = FT_Init_FreeType(&g_font.library);
    if (error) {
        g_font.library = nullptr;
        BXI_Popup(BX_LOG_WARNING, "InitializeGlobalFont::FT_Init_FreeType error %d", static_cast<int>(error));
        return;
    }
    g_font.file_name.Set(name);
    if (!ReadWholeFile(name, g_font.bytes, g_font.size)) {
        // The bytes never arrived: FreeType is told about an empty face, as for a missing file.
        g_font.size = 0;
    }
    const FT_Error face_error = FT_New_Memory_Face(g_font.library, g_font.bytes, g_font.size, 0, &g_font.face);
    if (face_error) {
        g_font.face = nullptr;
        BXI_Popup(BX_LOG_WARNING, "InitializeGlobalFont::FT_New_Face error %d. Does the font file and path '%s' exist?",
                  static_cast<int>(face_error), name);
    }
    // A face that failed to open gets an error here too, so both failures leave through the single
    // branch below. That case raises two popups, while the log line reports the first error.
    error = g_font.face ? FT_Select_Charmap(g_font.face, FT_ENCODING_UNICODE) : FT_Err_Invalid_Face_Handle;
    if (error) {
        BXI_Popup(BX_LOG_WARNING, "InitializeGlobalFont::FT_Select_Charmap error %d", static_cast<int>(error));
        // In developer mode a start-up popup is shown but not logged, and with popups off not
        // even shown: the log names the file that leaves every font without fallback glyphs.
        BXI_Print(BX_LOG_WARNING,
                  "Global fallback font '%s' is unusable (FreeType error %d): characters a font lacks draw nothing.",
                  name, static_cast<int>(face_error ? face_error : error));
        g_font.Release();
        return;
    }
    BXI_PrintDebug("TrueType font '%s' rendering initialized. (%d msecs)", name,
                   static_cast<int>(BX_GetMilliseconds() - start));
    g_font.ready = true;
}

}  // namespace

// Withdraws the shared face before freeing it, as InitializeGlobalFont does.
void BXI_ReleaseGlobalFont() {
    BXI_SetGlobalFontFace(nullptr);
    g_font.Release();
    BXI_GetLifecycleState().global_font_ready = false;
}

// Only a missing window or renderer makes this return false. Without XInput or a usable fallback
// font, start-up continues with a warning or without the feature. state.program must already be
// set, since it is written to without a check.
bool BXI_InitializeCore() {
    BraxoState& state = BXI_GetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    const BXGraphicsLink& graphics = BXI_GetGraphicsLink();

    BXI_Print(BX_LOG_SYSTEM, "Endianness: %d.", 1234);
    graphics.setup_autoscale();
    BXI_PushBaseRenderTarget();

    if (!BXI_GetWindowLayer().create_window()) {
        BXI_Popup(BX_LOG_ERROR, "Unable to create window. Please try rebooting your system.");
        return false;
    }
    BXI_TraceStartupStep("window");
    lifecycle.renderer_initialized = graphics.initialize_renderer();
    if (!lifecycle.renderer_initialized) {
        BXI_Print(BX_LOG_ERROR, "Unable to initialize the renderer. Tried all listed renderers but was unable to initialize any.");
        const BXString text = BXString::FromFormat(
                       "Unable to initialize the graphics (%dx%d %s). Please try restarting the application.\n"
                       "If that doesn't help, consider updating your display adapter driver software.\n"
                       "For more information on how to do this, please see your hardware \nmanufacturer's support page.",
                       state.video.width, state.video.height, state.video.windowed ? "windowed" : "fullscreen");
        // Shown before the window is destroyed, and with the video mode that was asked for, such
        // as 1280x720 windowed.
        BXI_ShowPopup(BX_LOG_ERROR, text.text);
        BXI_GetWindowLayer().destroy_window();
        return false;
    }

    BXI_Print(BX_LOG_SYSTEM, "Using static XInput Input Implementation.");
    // Starting from zero makes a repeated initialisation refill the list instead of appending to
    // it. If XInput is unsupported the count stays 0 and the loop below initialises nothing.
    lifecycle.input_count = 0;
    InputImp* xinput = BXI_GetInputLink().xinput();
    if (xinput && xinput->IsSupported())
        lifecycle.inputs[lifecycle.input_count++] = xinput;
    else
        BXI_Print(BX_LOG_WARNING, "XInput is not supported on this system.");
    // No input library is ever loaded in this build.
    if (state.input_implementation && state.input_implementation[0])
        BXI_Print(BX_LOG_SYSTEM, "In static build mode. Ignoring InputImp Library: '%s'", state.input_implementation);
    for (int i = 0; i < lifecycle.input_count; ++i) lifecycle.inputs[i]->Initialize(&state);
    BXI_TraceStartupStep("input");

    BXI_InitializeSoundImplementation(&state, &lifecycle.startup_video, BXI_GetSoundBackEndFactory());
    BXI_TraceStartupStep("sound");

    state.program->video.developer_mode = state.developer_mode ? 1 : 0;
    state.program->video.locale = state.locale;

    // The feature is a negative switch: reference counting is on unless it is present.
    state.reference_counting = !BXI_HasFeature("DISABLE_REFERENCE_COUNTING");
    lifecycle.show_fps = BXI_HasFeature("SHOW_FPS");
    lifecycle.draw_time_delta_test = BXI_HasFeature("DEBUG_DRAW_TIME_DELTA_TEST");
    lifecycle.draw_black_screen = BXI_HasFeature("DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM");

    // Reached only after the window and renderer succeeded; the early returns above leave the flag
    // as it was.
    BXI_SetCoreInitialized(true);

    InitializeGlobalFont();
    lifecycle.global_font_ready = g_font.ready;
    // Publishes null unless the font is fully ready, so other code never receives a half-opened
    // face.
    BXI_SetGlobalFontFace(g_font.ready ? g_font.face : nullptr);
    BXI_TraceStartupStep("global font");

    if (state.developer_mode) {
        const DMDatabase* prog = BXI_GetDatabase("res://prog.xml");
        // The null test sits in the loop condition, so a missing database simply means that no
        // arrays are checked.
        for (int i = 0; prog && i < prog->arrays.Count(); ++i) BXI_ValidateArrayIds(prog->arrays[i]);
    }
    return true;
}
