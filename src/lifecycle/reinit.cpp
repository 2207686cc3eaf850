// Display re-initialisation: a request is checked and stored at once (any thread, under
// MAIN_LOOP), announced to the program in the next frame and applied at the start of the frame
// after that, in place when the renderer can switch modes, else with a new window and renderer.
#include <cstring>

#include "audio/sound_channels.h"
#include "audio/sound_setup.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "core/api/root_services.h"
#include "core/config/configuration.h"
#include "core/config/features.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_states.h"
#include "graphics/core/display.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_state.h"

namespace {

// Both ends are included, giving eight codes that BXI_Reinitialize resets along with codes 1 to
// 255.
constexpr int kMouseButtonFirst = 510;
constexpr int kMouseButtonLast = 517;

// Starts from the current size and window mode and writes the size back only on success, so after
// a failure the parameters are unchanged.
bool SelectOptimal(BX_VideoParameters& video) {
    int32_t width = video.width, height = video.height;
    if (!BXI_GetGraphicsLink().select_optimal_resolution(video.windowed != 0,
                                                         BXI_GetEngineState().forced_variant != nullptr, &width, &height))
        return false;
    video.width = width;
    video.height = height;
    return true;
}

// The windowed rule of an applied re-initialisation.
void ApplyWindowedRule(BX_VideoParameters& video, bool forced_variant) {
    // Fullscreen survives only at 640x480 or more and without a forced variant: 800x600 stays
    // fullscreen, 640x400 becomes windowed because 400 is below 480. The result is exactly 1 or 0,
    // so two flags can be compared directly.
    video.windowed = (forced_variant || video.windowed || video.width < 640 || video.height < 480) ? 1 : 0;
}

// Makes the accepted parameters the new reference. Until another request changes state.video, the
// comparison in BXI_ApplyPendingReinitialization then finds no difference.
void TakeStartupSize(BraxoState& state, BXLifecycleState& lifecycle) {
    lifecycle.startup_video = state.video;
    state.program->video.width = state.video.width;
    state.program->video.height = state.video.height;
    state.program->video.windowed = state.video.windowed;
}

}  // namespace

// Goes from the cheapest answer to the dearest: forced settings, then the desktop size, then the
// renderer's list of modes. Fullscreen at the desktop size passes without asking the renderer.
bool BXI_CheckResolutionSupport(int width, int height, bool windowed) {
    const BraxoState& state = BXI_GetEngineState();
    const BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    // A forced variant or size passes unasked below, so sizes no window can have stop here.
    if (!BXI_IsUsableWindowSize(width, height)) return false;
    if (state.forced_variant) return true;
    if (state.forced_resolution && width == state.forced_width && height == state.forced_height) return true;
    const int desktop_w = lifecycle.desktop_width, desktop_h = lifecycle.desktop_height;
    if (!windowed && width == desktop_w && height == desktop_h) return true;
    if (windowed && desktop_w > 0 && desktop_h > 0) {
        if (BXI_HasFeature("FREE_RESOLUTION") && width == desktop_w && height == desktop_h) return true;
        // The margins leave room around the window. On a 1920x1080 desktop the largest windowed
        // size is 1870x1010; the full 1920x1080 passes only through the FREE_RESOLUTION line
        // above, and 1900x1080 is refused even then.
        return width <= desktop_w - 50 && height <= desktop_h - 70;
    }
    // Reached by fullscreen sizes other than the desktop's, and by windowed ones only when the
    // desktop size is unknown.
    if (BXI_GetGraphicsLink().is_display_mode_supported(width, height)) {
        BXI_Print(BX_LOG_SYSTEM, "Requested resolution %dx%d (windowed=%d) is supported.", width, height, windowed ? 1 : 0);
        return true;
    }
    return false;
}

// Checks and stores a request; the display itself is not touched here. The early false leaves an
// earlier accepted request standing, while a refusal further down withdraws it.
bool BXI_RequestReinitialization(const BX_VideoParameters* requested) {
    BraxoState& state = BXI_GetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    if (!requested || !state.program || !BXI_GetGraphicsLink().is_renderer_bound()) return false;
    // Works on a copy, so the caller's parameters are never changed by the forced settings.
    BX_VideoParameters parameters = *requested;
    if (state.forced_resolution) {
        // Allowing all resolutions keeps the requested size, but a forced resolution still makes
        // the mode windowed.
        if (!lifecycle.allow_all_resolutions) {
            BXI_Print(BX_LOG_WARNING, "ReinitializeWithParameters - Forcing resolution to %dx%d based on developer.xml.",
                      state.forced_width, state.forced_height);
            parameters.width = state.forced_width;
            parameters.height = state.forced_height;
        }
        BXI_Print(BX_LOG_WARNING,
                  "ReinitializeWithParameters - Forcing screen mode to windowed because force_resolution is set in "
                  "developer.xml.");
        parameters.windowed = 1;
    }

    // The request is read by the frame under MAIN_LOOP; any thread may make it.
    BXI_LockCoreMutex(CORE_MUTEX_MAIN_LOOP);
    BX_VideoParameters& video = state.video;
    video = parameters;
    BXI_Print(BX_LOG_SYSTEM, "Attempting to reinitialize with parameters: %dx%d windowed=%d", video.width, video.height,
              video.windowed);
    bool accepted = false;
    if (video.windowed && lifecycle.allow_all_resolutions) {
        BXI_Print(BX_LOG_SYSTEM, "Allowing all resolutions.");
        accepted = true;
    } else {
        bool chosen = true;
        // A size with a zero in it means that the caller leaves the choice to the engine. The next
        // test keeps a size only with FREE_RESOLUTION and support for it; every other size goes
        // through the optimal choice.
        if (video.width == 0 || video.height == 0) chosen = SelectOptimal(video);
        if (chosen && !(BXI_HasFeature("FREE_RESOLUTION") && BXI_IsResolutionSupported(video.width, video.height, video.windowed != 0)))
            chosen = SelectOptimal(video);
        if (chosen) {
            BXI_PrintDebug("Selected resolution %dx%d", video.width, video.height);
            if (BXI_IsResolutionSupported(video.width, video.height, video.windowed != 0)) {
                BXI_PrintDebug("Resolution %dx%d is supported by device.", video.width, video.height);
                accepted = true;
            } else {
                BXI_PrintDebug("Resolution %dx%d not available.", video.width, video.height);
                // A refused size gets one more try as a window. The flag is set first because
                // SelectOptimal reads it.
                video.windowed = 1;
                if (SelectOptimal(video) && BXI_IsResolutionSupported(video.width, video.height, true)) {
                    accepted = true;
                } else {
                    BXI_Print(BX_LOG_WARNING, "Requested resolution %dx%d (windowed=%d) not available.", video.width,
                              video.height, video.windowed);
                    // Nothing fits, so the size and mode last set up go back into state.video,
                    // which would otherwise keep the refused ones.
                    video.width = lifecycle.startup_video.width;
                    video.height = lifecycle.startup_video.height;
                    video.windowed = lifecycle.startup_video.windowed;
                }
            }
        }
    }
    // Written for a refusal as well, so the latest checked request decides whether the frame has
    // anything to do.
    lifecycle.reinit_requested = accepted;
    BXI_UnlockCoreMutex(CORE_MUTEX_MAIN_LOOP);
    return accepted;
}

void BXI_ApplyPendingReinitialization() {
    BraxoState& state = BXI_GetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    lifecycle.reinit_pending = false;
    const bool forced = state.forced_variant != nullptr;
    // Both sides get the same rule, or the rule alone could look like a change: 600x400 stored as
    // fullscreen and requested as windowed both end as windowed, and nothing is restarted.
    ApplyWindowedRule(state.video, forced);
    ApplyWindowedRule(lifecycle.startup_video, forced);

    // Handled before the size comparison, because a request that only turns sound on returns there
    // without touching the display.
    if (lifecycle.startup_video.no_sound && !state.video.no_sound) {
        lifecycle.startup_video.no_sound = state.program->video.no_sound;
        BXI_RestartSoundImplementation(&state, &lifecycle.startup_video, BXI_GetSoundBackEndFactory());
        state.program->video.no_sound = state.video.no_sound;
    }

    const BX_VideoParameters& now = state.video;
    const BX_VideoParameters& before = lifecycle.startup_video;
    if (now.width == before.width && now.height == before.height && now.windowed == before.windowed) return;
    BXI_Print(BX_LOG_SYSTEM, "Applying ReInit: %dx%d (%s) -> %dx%d (%s)", before.width, before.height,
              before.windowed ? "w" : "fs", now.width, now.height, now.windowed ? "w" : "fs");
    BXI_Reinitialize();
}

// Tries to switch the mode in place first and rebuilds window and renderer only if that fails.
// Both ways then share the same follow-up: scaling, input reset, sound and the events to the
// program.
void BXI_Reinitialize() {
    BraxoState& state = BXI_GetEngineState();
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    const BXGraphicsLink& graphics = BXI_GetGraphicsLink();
    const BXWindowLayer& window = BXI_GetWindowLayer();

    // The accepted size may not have come through the optimal choice (FREE_RESOLUTION, or
    // all resolutions allowed): the renderer is asked for it here, for a full restart now and
    // for any later one.
    graphics.request_display(state.video.width, state.video.height, state.video.windowed != 0,
                             "a re-initialisation request");
    // Both locks are held across the mode switch and released in reverse order. Other code that
    // needs both must take them in this order to avoid a deadlock. The full restart below runs
    // without them.
    BXI_LockCoreMutex(CORE_MUTEX_GET_BITMAP);
    BXI_LockCoreMutex(CORE_MUTEX_GET_SOUND);
    const bool quick = graphics.set_display_mode(state.video.width, state.video.height, state.video.windowed != 0);
    if (quick) {
        TakeStartupSize(state, lifecycle);
        DeviceScreenState& screen = BXI_GetDeviceScreenState();
        // A fixed screen size does not follow the window, so only a free one takes the new
        // dimensions.
        if (!screen.size_fixed) {
            screen.width = state.screen_width = state.video.width;
            screen.height = state.screen_height = state.video.height;
        }
    }
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_SOUND);
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);

    if (!quick) {
        BXI_Print(BX_LOG_SYSTEM, "Unable to do quick reinit. Doing full shutdown and init.");
        // The renderer goes before the window and comes back after it. The parameters are taken
        // over in between, so startup_video already holds the new size when the window is created.
        graphics.shutdown_renderer();
        lifecycle.renderer_initialized = false;
        window.destroy_window();
        TakeStartupSize(state, lifecycle);
        // A window or renderer that cannot come back ends the run: without them no frame
        // would ever draw again.
        if (!window.create_window() || !(lifecycle.renderer_initialized = graphics.initialize_renderer())) {
            BXI_Popup(BX_LOG_ERROR, "Reinitialization failed. Please restart the application.");
            BX_SignalShutdown();
            // Leaves before the follow-up and the events, since there is no display to report to
            // the program.
            return;
        }
    }

    graphics.setup_autoscale();
    graphics.update_autoscale();
    graphics.update_overlay_zoom_offsets();
    // A key or button held during the switch may never deliver its release to the new window, so
    // its state is cleared here.
    for (int code = 1; code <= 255; ++code) BXI_SetInputState(code, 0);
    for (int code = kMouseButtonFirst; code <= kMouseButtonLast; ++code) BXI_SetInputState(code, 0);
    graphics.reset_after_reinitialize();
    if (SoundImplementation* sound = BXI_GetSoundImplementation()) {
        sound->OnWindowChanged(&state, &lifecycle.startup_video);
        sound->SetMasterVolume(BXI_GetMasterVolume());
    }

    // The program hears of the re-initialisation first and of the new size second. The record's
    // size is current in both cases, because TakeStartupSize ran on either path.
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_REINITIALIZE);
    event.payload.reinitialize.applied = 1;
    BXI_DispatchEvent(&event);
    BXI_InitEvent(&event, BX_EVENT_RESIZE);
    event.payload.resize.width = static_cast<uint16_t>(state.program->video.width);
    event.payload.resize.height = static_cast<uint16_t>(state.program->video.height);
    BXI_DispatchEvent(&event);
}
