/*
 * Turns error codes into English and assembles the report strings from them. The two lookups
 * depend on nothing but the code, and both report shapes begin with their answers. For the long
 * report the caller first runs BXI_FormatErrorDetail, then passes its buffer to
 * BXI_FormatErrorReport, which borrows the system's text from the provider and gives it back once
 * it is copied. The short report goes straight to the popup.
 */
#include "renderer/d3d11/d3d11_error_codes.h"

#include <cstdio>
#include <cstring>

#include "base/report.h"

namespace {

// Indexed by code - 0x10000, so the order must follow the BXD3D_ERROR_ values: a new code needs
// its text at the same position.
const char* const kRendererTexts[] = {
    "failed to create the D3D device",
    "failed to query the D3D device",
    "failed to query the D3D device context",
    "failed to create a DXGI factory",
    "failed to enumerate adapters",
    "failed to enumerate adapter outputs",
    "failed to query a DXGI device",
    "failed to get a DXGI adapter",
    "failed to query the DXGI factory",
    "failed to query the DXGI factory 2",
    "failed to create the SDR swap chain",
    "failed to create the HDR swap chain",
    "failed to get the swap chain color buffer",
    "failed to create the swap chain color render target view",
    "failed to create the swap chain depth stencil buffer",
    "failed to create the swap chain depth stencil render target view",
    "failed to create the HDR swap chain shader resource view",
    "failed to create a rasterizer state",
    "failed to create a sampler state",
    "failed to create a depth stencil state",
    "failed to create a blend state",
};

}  // namespace

const char* BXI_GetErrorCodeText(uint32_t code) {
    if (code == 0) return "no error";
    // The lower bound is tested first because the subtraction is unsigned. 0x1000A gives index 10,
    // the SDR swap chain text; 0x10015 gives 21, one past the end, and falls through to "unknown
    // error".
    if (code >= 0x10000 && code - 0x10000 < sizeof(kRendererTexts) / sizeof(kRendererTexts[0]))
        return kRendererTexts[code - 0x10000];
    if (code == 0x40000) return "failed to load library";
    if (code == 0x40001) return "failed to load functions";
    return "unknown error";
}

const char* BXI_GetErrorCategoryText(uint32_t code) {
    switch (code >> 16) {
    case 0: return "No category";
    case 1: return "D3D11 Renderer";
    case 4: return "XInput";
    default: return "Unknown category";
    }
}

void BXI_ReportErrorCodeShort(uint32_t code, int32_t platform_error) {
    BXI_Popup(BX_LOG_ERROR, "%s error: %s (0x%08X, platform error %i).", BXI_GetErrorCategoryText(code),
              BXI_GetErrorCodeText(code), unsigned(code), int(platform_error));
}

void BXI_FormatErrorDetail(char out[4096], const char* format, va_list arguments) {
    out[0] = '\0';
    if (!format) return;
    out[0] = '\n';
    out[1] = '\n';
    std::vsnprintf(out + 2, 4094, format, arguments);
}

void BXI_FormatErrorReport(char* out, size_t size, uint32_t code, uint32_t windows_error,
                           const BXSystemTextProvider* provider, const char* detail) {
    if (!out || size == 0) return;
    const char* category = BXI_GetErrorCategoryText(code);
    const char* text = BXI_GetErrorCodeText(code);
    if (!detail) detail = "";
    if (windows_error == 0) {
        // No separator is written before detail, since it brings its own "\n\n".
        std::snprintf(out, size, "%s error: %s (0x%08X)%s", category, text, unsigned(code), detail);
        return;
    }
    char* system_text = provider && provider->describe ? provider->describe(windows_error) : nullptr;
    if (system_text) {
        const size_t length = std::strlen(system_text);
        // Cuts in place, so the provider must answer writable text.
        if (length >= 2 && system_text[length - 2] == '\r') system_text[length - 2] = '\0';
    }
    std::snprintf(out, size, "%s error: %s (0x%08X)\n\nWindows error 0x%08X: %s%s", category, text, unsigned(code),
                  unsigned(windows_error), system_text ? system_text : "", detail);
    // Released only now, because the snprintf above still reads it.
    if (system_text && provider->release) provider->release(system_text);
}
