// Signalling the end of the run. The quit flag lives in the engine state, where the window
// layer and re-initialisation set it too; the main loop ends after the frame that set it.
#include "core/api/api_guard.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "base/report.h"

void BX_CALL BX_SignalShutdown(void) {
    BraxoState& state = BXI_GetEngineState();
    BXI_GuardApiCall("BX_SignalShutdown", [&] {
        if (!state.shutdown_logged.exchange(true)) {
            const BX_DateTime now = BX_GetDateTime();
            BXI_Print(BX_LOG_SYSTEM, "Signalling shutdown at %d-%d-%d %.2d:%.2d.%2d", now.year, now.month, now.day,
                      now.hour, now.minute, now.second);
        }
    });
    state.quit_requested.store(true);
    if (state.program) state.program->video.exit_requested = 1;
}

bool BX_CALL BX_IsShutdownSignalled(void) { return BXI_GetEngineState().quit_requested.load(); }
