// The long error report on Windows: the system's description of the Windows error comes from
// FormatMessageA.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "renderer/d3d11/d3d11_error_codes.h"

namespace {

// The answered text is a LocalAlloc block owned by the caller, so it must go back through
// LocalFree, as ReleaseWindowsText does. When FormatMessageA finds no message, text keeps its
// initial null and null is answered.
char* DescribeWindowsError(uint32_t error) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system writes a pointer through this argument
    // instead of characters, hence the cast of &text.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(error), 0,
                       reinterpret_cast<char*>(&text), 0, nullptr);
    if (length == 0 && text) {
        LocalFree(text);
        return nullptr;
    }
    return text;
}

void ReleaseWindowsText(char* text) { LocalFree(text); }

const BXSystemTextProvider kWindowsText = {DescribeWindowsError, ReleaseWindowsText};

}  // namespace

bool BXI_DescribeWindowsError(uint32_t error, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    char* text = DescribeWindowsError(error);
    if (!text) return false;
    const size_t length = std::strlen(text);
    // "Access is denied.\r\n" has length 19, so text[17] is the '\r' and the cut leaves 17
    // characters.
    if (length >= 2 && text[length - 2] == '\r') text[length - 2] = '\0';
    std::snprintf(out, size, "%s", text);
    LocalFree(text);
    return out[0] != '\0';
}

void BXI_ReportErrorCode(uint32_t code, uint32_t windows_error, const char* detail_format, ...) {
    char detail[4096];
    va_list arguments;
    va_start(arguments, detail_format);
    BXI_FormatErrorDetail(detail, detail_format, arguments);
    va_end(arguments);
    char report[8192];
    BXI_FormatErrorReport(report, sizeof(report), code, windows_error, &kWindowsText, detail);
    // The finished report goes in as an argument of "%s", so percent signs in it are not read as
    // conversions.
    BXI_Popup(BX_LOG_ERROR, "%s", report);
}
