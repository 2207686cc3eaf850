// Error codes of the Direct3D 11 build: a 32-bit code whose high 16 bits name a category
// (0 none, 1 the Direct3D 11 renderer, 4 XInput) and whose whole value names a fixed English
// text. Reports go to the error popup at level ERROR.
//
// The report texts are built by portable code from the code, the Windows error and the
// system's description of it, so the texts are checked natively; only the Windows side asks
// the system (FormatMessageA) for the description.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstdarg>

#include "braxo/braxo.h"
#include "base/util/strings.h"

enum : uint32_t {
    BXD3D_ERROR_CREATE_DEVICE = 0x10000,
    BXD3D_ERROR_QUERY_DEVICE = 0x10001,
    BXD3D_ERROR_QUERY_DEVICE_CONTEXT = 0x10002,
    BXD3D_ERROR_CREATE_DXGI_FACTORY = 0x10003,
    BXD3D_ERROR_ENUMERATE_ADAPTERS = 0x10004,
    BXD3D_ERROR_ENUMERATE_OUTPUTS = 0x10005,
    BXD3D_ERROR_QUERY_DXGI_DEVICE = 0x10006,
    BXD3D_ERROR_GET_DXGI_ADAPTER = 0x10007,
    BXD3D_ERROR_QUERY_DXGI_FACTORY = 0x10008,
    BXD3D_ERROR_QUERY_DXGI_FACTORY2 = 0x10009,
    BXD3D_ERROR_CREATE_SDR_SWAP_CHAIN = 0x1000A,
    BXD3D_ERROR_CREATE_HDR_SWAP_CHAIN = 0x1000B,
    BXD3D_ERROR_GET_COLOR_BUFFER = 0x1000C,
    BXD3D_ERROR_CREATE_COLOR_VIEW = 0x1000D,
    BXD3D_ERROR_CREATE_DEPTH_BUFFER = 0x1000E,
    BXD3D_ERROR_CREATE_DEPTH_VIEW = 0x1000F,
    BXD3D_ERROR_CREATE_HDR_SHADER_VIEW = 0x10010,
    BXD3D_ERROR_CREATE_RASTERIZER_STATE = 0x10011,
    BXD3D_ERROR_CREATE_SAMPLER_STATE = 0x10012,
    BXD3D_ERROR_CREATE_DEPTH_STENCIL_STATE = 0x10013,
    BXD3D_ERROR_CREATE_BLEND_STATE = 0x10014,
};

// The text of a code ("unknown error" for codes outside the table).
const char* BXI_GetErrorCodeText(uint32_t code);
// The category text of a code's high 16 bits ("Unknown category" for unlisted categories).
const char* BXI_GetErrorCategoryText(uint32_t code);

// The long report: the code with its category and text, the Windows error with the system's
// description (when the error is not 0), then the detail formatted as by printf (when a format
// is given). Shown through the error popup.
void BXI_ReportErrorCode(uint32_t code, uint32_t windows_error, const char* detail_format, ...)
    BX_PRINTF_LIKE(3, 4);

// The short report: "<category> error: <text> (0x<code>, platform error <value>)."
void BXI_ReportErrorCodeShort(uint32_t code, int32_t platform_error);

// Where the long report takes the description of a Windows error from. describe answers the
// system's text as the system gives it (with its trailing line break), or null; release frees
// what describe answered.
struct BXSystemTextProvider {
    char* (*describe)(uint32_t error);
    void (*release)(char* text);
};

// The system's description of an error code without its final line break (FormatMessageA on
// Windows); false, with out empty, when the system has none.
bool BXI_DescribeWindowsError(uint32_t error, char* out, size_t size);

// The detail part of the long report: "\n\n" and the formatted text (at most 4093 characters),
// or the empty text without a format. out holds at least 4096 bytes.
void BXI_FormatErrorDetail(char out[4096], const char* format, va_list arguments);

// Writes the long report's text into out (cut to size): the code's line, the Windows error's
// line with the provider's text less a final "\r\n" (when windows_error is not 0), then detail
// (already formatted and starting with its separator, or null).
void BXI_FormatErrorReport(char* out, size_t size, uint32_t code, uint32_t windows_error,
                           const BXSystemTextProvider* provider, const char* detail);
