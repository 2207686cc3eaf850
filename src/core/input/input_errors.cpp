/*
 * Turns an input back end's error code into one popup line, taking the category from the high 16
 * bits and the description from the whole code.
 */
#include "core/input/input_imp.h"
#include "base/report.h"

namespace {

const char* Category(unsigned code) {
    if (code < 0x10000) return "No category";
    // 0x40001 >> 16 is 4, which gives XInput.
    return code >> 16 == 4 ? "XInput" : "Unknown category";
}

const char* Description(unsigned code) {
    switch (code) {
    case 0: return "no error";
    case BX_INPUT_ERROR_LIBRARY_NOT_LOADED: return "failed to load library";
    case BX_INPUT_ERROR_FUNCTIONS_NOT_LOADED: return "failed to load functions";
    default: return "unknown error";
    }
}

}  // namespace

void BXI_ReportErrorCode(unsigned code) {
    BXI_Popup(BX_LOG_ERROR, "%s error: %s (0x%08X, platform error %i).", Category(code), Description(code), code, 0);
}
