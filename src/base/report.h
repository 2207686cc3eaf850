// Engine-internal reporting: how the engine's own code logs, shows developer popups and
// asks for developer mode. The logging and popup layers install their handlers here;
// until they do, reports go to standard error. Handlers may be called from any thread.
#pragma once

#include "braxo/braxo.h"
#include "base/util/strings.h"

struct BXReportHandlers {
    void (*print)(int level, const char* text);  // a log line at a level
    void (*print_debug)(const char* text);       // an INFO line shown only in developer mode
    void (*popup)(int level, const char* text);  // a popup for the developer
    bool (*is_developer_mode)();
};

// Installs the non-null handlers of the set (copied); null members keep the handler
// installed before, so logging and popups can install theirs independently. A null set
// restores the standard-error defaults.
void BXI_SetReportHandlers(const BXReportHandlers* handlers);
const BXReportHandlers& BXI_GetReportHandlers();

void BXI_Print(int level, const char* format, ...) BX_PRINTF_LIKE(2, 3);
void BXI_PrintDebug(const char* format, ...) BX_PRINTF_LIKE(1, 2);
void BXI_Popup(int level, const char* format, ...) BX_PRINTF_LIKE(2, 3);
bool BXI_IsDeveloperMode();

// "INFO", "WARNING", "ERROR", "SYSTEM" for 0 to 3, "UNKNOWN" for every other level.
const char* BXI_GetLogLevelName(int level);
