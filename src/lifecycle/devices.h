// What the lifecycle needs of the window layer, the renderer and graphics, and sound: the few
// calls of those areas that start-up, the frame, re-initialisation and shutdown make, named in
// one place.
//
// Rules:
// - Each link is a table of functions, installed whole on the main thread before
//   pre-initialisation (BXI_SetWindowLayer, BXI_SetGraphicsLink, BXI_SetInputLink). A null
//   member is "this area does not exist in this build": the window layer then has no window,
//   no renderer is bound (the frame skips its device work, as it does for a renderer that is
//   not initialised) and there are no game pads. Sound goes through the audio area itself;
//   only its back end's factory is installed here.
// - The Windows program installs the window layer and the back ends; tests install scripted
//   ones from tests/.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

struct BXWindowLayer {
    // Creates the main window for the current video parameters; false on failure.
    bool (*create_window)();
    void (*destroy_window)();
    bool (*has_window)();
    // Primary screen size.
    void (*get_desktop_size)(int32_t* width, int32_t* height);
    // The single-instance check: true when this process may run. Another instance whose
    // window has the title is raised and the answer is false. held_out says whether this
    // process now holds the instance lock.
    bool (*claim_single_instance)(const char* program_id, const char* title, bool* held_out);
    void (*release_single_instance)();
    // Frees the cursor names after the main loop.
    void (*release_cursors)();
};

// The renderer and the graphics state, as the frame drives them.
struct BXGraphicsLink {
    // Binds the renderer implementation (no window needed); true when one is bound.
    bool (*bind_renderer)();
    bool (*is_renderer_bound)();
    // Initialises the bound renderer on the current window; also used after a full
    // re-initialisation (re-creates the GPU data of all resources).
    bool (*initialize_renderer)();
    void (*shutdown_renderer)();
    // The "*" resolution list: the renderer's modes and the built-in sizes.
    void (*expand_resolution_list)();
    bool (*is_display_mode_supported)(int width, int height);
    // Picks a supported size for the mode; false when none.
    bool (*select_optimal_resolution)(bool windowed, bool forced_variant, int32_t* width, int32_t* height);
    bool (*set_display_mode)(int width, int height, bool windowed);
    void (*set_window_active)(bool active);
    void (*setup_autoscale)();
    void (*update_autoscale)();
    void (*setup_orientation)();
    // Frame: render-state cache cleared, BeginFrame, viewport, batch reset, BeginDrawing, the
    // allowed orientations and angle, the frame's base transform and the overlay-zoom target.
    void (*begin_frame)(float step);
    bool (*is_ready_to_render)();
    // Depths of the world, view and projection transform stacks and the render-target stack.
    void (*get_stack_depths)(int depths[4]);
    void (*clear_screen_black)();
    // Drawing defaults, overlays, letterbox, the base transform popped, EndDrawing.
    void (*end_drawing)(float step);
    // Per-frame uploads queued by other threads (bitmaps, buffers, shaders), and the fallback
    // glyphs of fonts released on them.
    void (*process_resource_queues)();
    // Batch flush and Present.
    void (*present)();
    // The view transform stack's top index (-1 when empty).
    int (*view_stack_top)();
    // After a display change: batch state reset, default projection and back buffer again.
    void (*reset_after_reinitialize)();
    void (*update_overlay_zoom_offsets)();
    // Engine shutdown, after shutdown_renderer: the renderer object goes.
    void (*delete_renderer)();
    // Frame, before a pending re-initialisation: the program's orientation transition.
    void (*advance_orientation)(float step);
    // The size the next renderer initialisation brings up, and where it came from (named in
    // the error when the size is not usable). The optimal choice requests its own.
    void (*request_display)(int width, int height, bool windowed, const char* source);
};

// The graphics area's own link, installed unless a test installs another.
const BXGraphicsLink& BXI_GetEngineGraphicsLink();

// The sound back end (the Velvet Mixer on Windows): made once by this factory on the first
// set-up that needs it. Without a factory sound is the null implementation.
class SoundImplementation;
using BXSoundFactory = SoundImplementation* (*)();
void BXI_SetSoundBackEndFactory(BXSoundFactory factory);
BXSoundFactory BXI_GetSoundBackEndFactory();

class InputImp;

// The game-pad back end: the object is created on first use and deleted at shutdown. A build
// without it answers null ("not supported").
struct BXInputLink {
    InputImp* (*xinput)();
    void (*delete_xinput)();
};

// The input implementations core initialisation listed (at most 8).
constexpr int BX_MAX_INPUT_IMPLEMENTATIONS = 8;
int BXI_GetInputImplementationCount();
InputImp* BXI_GetInputImplementation(int index);

void BXI_SetInputLink(const BXInputLink* link);
const BXInputLink& BXI_GetInputLink();
void BXI_SetWindowLayer(const BXWindowLayer* layer);
void BXI_SetGraphicsLink(const BXGraphicsLink* link);
const BXWindowLayer& BXI_GetWindowLayer();
const BXGraphicsLink& BXI_GetGraphicsLink();
