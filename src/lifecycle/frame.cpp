// One frame of the host: pacing, then under MAIN_LOOP the device work (input, sound, extension
// modules, events, the program's callbacks, drawing, uploads, present), the 1 ms gap for
// threads that synchronise with the main loop, autoscaling and the popups other threads queued.
#include <cmath>

#include "audio/sound_channels.h"
#include "audio/sound_implementation.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/sleep.h"
#include "base/threading/sync.h"
#include "core/api/popup_queue.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_imp.h"
#include "devtools/devtools.h"
#include "extensions/extension_host.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/clock.h"
#include "platform/startup_trace.h"

namespace {

// Runs one frame in two stretches under MAIN_LOOP. BXI_RunFrame first waits out the frame period
// without the lock and gets the step, then RunDeviceWork carries that step through input, sound,
// modules, program callbacks and present, provided a renderer is bound and initialised. The second
// stretch does the work that needs no initialised renderer, such as showing deferred popups. The
// clock and the re-initialisation flags live in BXLifecycleState, and a display change asked for
// in one frame is announced first and applied at the start of a later one.
constexpr float kLongStep = 0.030303031f;  // 1/33 s for a frame that took over 0.2 s
// Small but not zero: it still gives a step_ms of 1, so the program's update runs in that frame.
constexpr float kNegativeStep = 0.001f;
constexpr uint32_t kSlowUploadMs = 200;

void CallProgramInit(BraxoState& state) {
    BX_ProgramInterface& record = *state.program;
    BXI_Print(BX_LOG_SYSTEM, "Initializing Program '%s'..", record.title);
    // Set before init is called, so a failing init is reported once and not tried again in the
    // next frame. A program without an init function counts as initialised.
    state.program_initialized = true;
    if (!record.init || record.init())
        BXI_Print(BX_LOG_SYSTEM, "Program initialization OK. Running program.");
    else
        BXI_Popup(BX_LOG_ERROR, "Program initialization failed.");
}

// Turns a request into a pending re-initialisation and tells the program with applied set to 0.
// RunDeviceWork checks the pending flag before this call, so the change waits for the next frame
// and the program gets notice first.
void AnnounceReinitialization(BXLifecycleState& lifecycle) {
    // BXI_RunFrame already holds MAIN_LOOP at this point, so this lock is nested and relies on the
    // mutex being re-entrant.
    BXI_LockCoreMutex(CORE_MUTEX_MAIN_LOOP);
    const bool requested = lifecycle.reinit_requested;
    lifecycle.reinit_requested = false;
    BXI_UnlockCoreMutex(CORE_MUTEX_MAIN_LOOP);
    if (!requested) return;
    lifecycle.reinit_pending = true;
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_REINITIALIZE);
    event.payload.reinitialize.applied = 0;
    BXI_DispatchEvent(&event);
}

void DrawProgram(BraxoState& state, BXLifecycleState& lifecycle, float step) {
    const BXGraphicsLink& graphics = BXI_GetGraphicsLink();
    if (!graphics.is_ready_to_render()) return;
    int before[4], after[4];
    // Depths are compared with those from just before the draw, because the frame's own base
    // transform and zoom target may already be on the stacks.
    graphics.get_stack_depths(before);
    if (lifecycle.draw_black_screen)
        graphics.clear_screen_black();
    else if (state.program->draw)
        state.program->draw(step);
    if (lifecycle.draw_time_delta_test) BXI_DrawTimeDeltaTest(&step);
    graphics.get_stack_depths(after);
    // The messages follow the index order of get_stack_depths: world, view, projection, render
    // targets. A world depth of 1 before and 2 after picks the first.
    static const char* const kUnbalanced[4] = {
        "Too many Push(World)Transform calls made. Check your code.",
        "Too many PushViewTransform calls made. Check your code.",
        "Too many PushProjectionTransform calls made. Check your code.",
        "Too many PushRenderTarget(s) calls made. Check your code."};
    for (int i = 0; i < 4; ++i)
        if (after[i] != before[i]) BXI_Popup(BX_LOG_ERROR, "%s", kUnbalanced[i]);
}

void RunDeviceWork(BraxoState& state, BXLifecycleState& lifecycle, float& step, int step_ms) {
    const BXGraphicsLink& graphics = BXI_GetGraphicsLink();
    SoundImplementation* sound = BXI_GetSoundImplementation();
    for (int i = 0; i < lifecycle.input_count; ++i) lifecycle.inputs[i]->Update();
    if (sound) sound->BeginFrame();
    BXI_UpdateSoundChannels();
    // A module may pause the program: the step becomes 0, the update test below still uses
    // the measured milliseconds.
    BXI_RunExtensionModuleFrame(&step);
    graphics.advance_orientation(step);
    // Applied before begin_frame, so the display does not change between begin_frame and present.
    if (lifecycle.reinit_pending) BXI_ApplyPendingReinitialization();
    graphics.begin_frame(step);

    if (!state.program_initialized) {
        CallProgramInit(state);
        BXI_TraceStartupStep("first frame: program init");
    }
    AnnounceReinitialization(lifecycle);
    BXI_DispatchPendingEvents();
    // step_ms was measured before the modules ran. After a 16 ms frame that a module paused,
    // update is still called, with a step of 0; when no time passed at all, it is skipped.
    if (step_ms > 0 && state.program->update) state.program->update(step);
    DrawProgram(state, lifecycle, step);
    BXI_TraceStartupStep("first frame: program draw");
    graphics.end_drawing(step);

    if (state.core_initialized && lifecycle.renderer_initialized) {
        const uint32_t start = BX_GetMilliseconds();
        graphics.process_resource_queues();
        // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
        const uint32_t spent = BX_GetMilliseconds() - start;
        if (spent > kSlowUploadMs) BXI_Print(BX_LOG_WARNING, "Spent %d msecs uploading resources to GPU!", static_cast<int>(spent));
    }
    if (sound) sound->EndFrame();
    graphics.present();
    BXI_TraceFirstFramePresented();
    // Closes the input frame last, after the callbacks that may read its state.
    for (int i = 0; i < lifecycle.input_count; ++i) lifecycle.inputs[i]->EndFrame();
}

}  // namespace

float BXI_DetermineFrameTimeDelta() {
    BraxoState& state = BXI_GetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    // Without a program the period is 0 and the loop below ends on its first pass.
    const int32_t period = state.program ? state.program->video.frame_time : 0;
    // Zero means no frame has been timed yet; the first one is measured from now.
    if (lifecycle.last_frame_ms == 0) lifecycle.last_frame_ms = BXI_GetSystemMilliseconds();
    uint32_t now;
    int32_t elapsed;
    for (;;) {
        now = BXI_GetSystemMilliseconds();
        // A signed difference: a wrapped or backwards clock gives a small or negative step.
        elapsed = static_cast<int32_t>(now - lifecycle.last_frame_ms);
        // A clock that went backwards ends the wait at once (it would otherwise last as long
        // as the clock jumped back).
        if (elapsed >= period || elapsed < 0) break;
        // Sleeps while more than 2 ms remain and spins through the rest, since a sleep can
        // overrun. With a period of 16 it sleeps up to an elapsed 13 and spins at 14 and 15.
        if (elapsed < period - 2) BX_Threading_Sleep(1);
    }
    // Stored even when the clock went backwards, so the next frame measures from the new time.
    lifecycle.last_frame_ms = now;
    float step = static_cast<float>(elapsed) * 0.001f;
    // A stall of 500 ms reaches the program as about 30 ms, which keeps its movement from jumping.
    if (step > 0.2f) step = kLongStep;
    if (step < 0.0f) {
        if (state.developer_mode)
            BXI_Print(BX_LOG_WARNING, "Found negative time delta in BXI_DetermineFrameTimeDelta: %g", static_cast<double>(step));
        step = kNegativeStep;
    }
    lifecycle.time_step = step;
    return step;
}

void BXI_RunFrame() {
    BraxoState& state = BXI_GetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    if (!state.core_initialized || !state.program) return;
    float step = BXI_DetermineFrameTimeDelta();
    const int step_ms = static_cast<int>(step * 1000.0f);

    BXI_LockCoreMutex(CORE_MUTEX_MAIN_LOOP);
    if (BXI_GetGraphicsLink().is_renderer_bound() && lifecycle.renderer_initialized)
        RunDeviceWork(state, lifecycle, step, step_ms);
    BXI_UnlockCoreMutex(CORE_MUTEX_MAIN_LOOP);
    if (BXI_GetSynchronizeWaitingCount() > 0) BX_Threading_Sleep(1);
    // Taken again after the gap, because what follows shares state with other threads, such as the
    // popups they queued.
    BXI_LockCoreMutex(CORE_MUTEX_MAIN_LOOP);

    const BXGraphicsLink& graphics = BXI_GetGraphicsLink();
    graphics.update_autoscale();
    graphics.update_overlay_zoom_offsets();
    BXI_ShowDeferredPopups();
    // The value is an index, so 0 already means one push without its pop, and the message adds 1.
    const int top = graphics.view_stack_top();
    if (top >= 0)
        BXI_Popup(BX_LOG_WARNING,
                  "Transform stack is not empty at frame end: there are %d more bx->PushViewTransform calls than "
                  "bx->PopViewTransform calls.",
                  top + 1);
    BXI_UnlockCoreMutex(CORE_MUTEX_MAIN_LOOP);
}
