// The log slots of the root table. They filter by the engine state's minimum level and
// developer mode, format under PRINT and hand the line to the engine's print sink (the log
// writer once logging is installed).
#include <cstdio>

#include "core/api/api_guard.h"
#include "core/api/report_text.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "base/report.h"
#include "base/threading/mutex.h"

namespace {

int WriteLine(int level, const char* format, va_list args) {
    char text[BX_FORMAT_BUFFER_SIZE];
    BXI_LockCoreMutex(CORE_MUTEX_PRINT);
    const int length = BXI_FormatReportText(text, format, args);
    BXI_UnlockCoreMutex(CORE_MUTEX_PRINT);
    if (length >= 0) BXI_Print(level, "%s", text);
    return length;
}

}  // namespace

int BXI_FormatReportText(char* buffer, const char* format, va_list args) {
    buffer[0] = '\0';
    if (!format) return -1;
    const int length = std::vsnprintf(buffer, BX_FORMAT_BUFFER_SIZE, format, args);
    if (length < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return length < BX_FORMAT_BUFFER_SIZE ? length : BX_FORMAT_BUFFER_SIZE - 1;
}

int BX_CALL BX_PrintDebug(const char* format, ...) {
    const BraxoState& state = BXI_GetEngineState();
    if (!state.developer_mode || state.min_log_level != BX_LOG_INFO) return 0;
    va_list args;
    va_start(args, format);
    const int length = BXI_GuardApiCall("BX_PrintDebug", 0, [&] { return WriteLine(BX_LOG_INFO, format, args); });
    va_end(args);
    return length;
}

int BX_CALL BX_Print(int level, const char* format, ...) {
    if (level < BXI_GetEngineState().min_log_level) return 0;
    va_list args;
    va_start(args, format);
    const int length = BXI_GuardApiCall("BX_Print", 0, [&] { return WriteLine(level, format, args); });
    va_end(args);
    return length;
}

bool BX_CALL BX_IsDeveloperMode(void) { return BXI_GetEngineState().developer_mode; }
