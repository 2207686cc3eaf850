#include "core/api/api_guard.h"

#include "base/report.h"

void BXI_ReportApiException(const char* function, const char* what) noexcept {
    try {
        BXI_Print(BX_LOG_ERROR, "%s: %s (the call answered its default).", function ? function : "API call",
                  what ? what : "");
    } catch (...) {
        // Logging failed as well (no memory): the default answer is all that is left.
    }
}
