// The lifecycle's own state, shared by its steps: pre-initialisation clears it, the others read
// and change it (frame clock, re-initialisation flags, the start-up copy of the video
// parameters, the input implementations).
//
// Rules:
// - Main thread only, but for reinit_requested, which any thread sets under MAIN_LOOP.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

class InputImp;

struct BXLifecycleState {
    InputImp* inputs[8];
    int input_count;
    // The parameters the display was last set up with; handed to the sound implementation.
    BX_VideoParameters startup_video;
    bool renderer_initialized;     // set by the renderer link's initialise, cleared at shutdown
    bool window_active;
    uint32_t last_frame_ms;        // 0 until the first frame
    float time_step;               // seconds
    bool reinit_requested;         // guarded by MAIN_LOOP (any thread may request)
    bool reinit_pending;
    bool allow_all_resolutions;    // platform call "Hacks" with "AllowAllResolutions"
    bool show_fps, draw_time_delta_test, draw_black_screen;
    int32_t desktop_width, desktop_height;
    bool instance_mutex_held;
    bool global_font_ready;
    // Threads still alive when the shutdown wait ended: the program library and the locks
    // they may use stay until the process ends.
    int surviving_threads;
};

BXLifecycleState& BXI_GetLifecycleState();
