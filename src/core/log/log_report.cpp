// The log as the engine's print sink. The minimum level is the engine state's.
#include "core/engine_state.h"
#include "core/log/log.h"
#include "base/report.h"

namespace {

void PrintToLog(int level, const char* text) {
    if (level < BXI_GetEngineState().min_log_level) return;
    BXI_WriteLog(static_cast<int16_t>(level), text);
}

void PrintDebugToLog(const char* text) {
    const BraxoState& state = BXI_GetEngineState();
    if (!state.developer_mode || state.min_log_level != BX_LOG_INFO) return;
    BXI_WriteLog(BX_LOG_INFO, text);
}

}  // namespace

void BXI_InstallLogReportHandlers() {
    BXReportHandlers handlers = {PrintToLog, PrintDebugToLog, nullptr, nullptr};
    BXI_SetReportHandlers(&handlers);
}
