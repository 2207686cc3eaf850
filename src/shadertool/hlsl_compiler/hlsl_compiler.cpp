// The portable half of the HLSL compiler: profiles and the compiler-output message.
#include "shadertool/hlsl_compiler/hlsl_compiler.h"

#include <cstring>

#include "shadertool/descriptions/shader_types.h"

namespace ShaderTool {

BXString GetHLSLProfile(uint32_t target, uint32_t level, int32_t kind) {
    if (target != HLSL9 && target != HLSL11) return BXString("");
    const char* prefix = kind == SHADER_KIND_VERTEX ? "vs_" : kind == SHADER_KIND_PIXEL ? "ps_" : nullptr;
    if (!prefix) return BXString("");
    // A vertex shader at HLSL11_LOW gives "vs_4_0_level_9_1". An unknown level adds nothing and
    // leaves the bare prefix, not the empty text returned for an unknown target or kind.
    const char* suffix = level == 0                ? "3_0"
                         : level == HLSL11_DEFAULT ? "4_0"
                         : level == HLSL11_LOW     ? "4_0_level_9_1"
                         : level == HLSL11_XBOX    ? "5_0"
                                                   : "";
    return BXString::FromFormat("%s%s", prefix, suffix);
}

void ReportCompilationOutput(MessageLog& log, uint32_t level, const char* text, size_t count) {
    // The blob may carry its NUL; the text ends at the first one.
    const size_t length = text ? strnlen(text, count) : 0;
    if (!text) text = "";
    // The precision limits how much is read, since the compiler's text need not end with a NUL
    // within count bytes.
    BXString message = level != 0 ? BXString::FromFormat("- Compilation output (%s):\n%.*s", GetLevelName(level),
                                                         static_cast<int>(length), text)
                                   : BXString::FromFormat("- Compilation output:\n%.*s", static_cast<int>(length), text);
    // Trailing line breaks are cut so that the log gets the same ending whatever the compiler
    // wrote: one line feed from the trimmed text and one from Append's format, which leaves a
    // blank line.
    size_t end = message.text ? std::strlen(message.text) : 0;
    while (end > 0 && (message.text[end - 1] == '\n' || message.text[end - 1] == '\r')) --end;
    const BXString trimmed = BXString::FromFormat("%.*s\n", static_cast<int>(end), message.text ? message.text : "");
    log.Append("%s\n", trimmed.text);
}

}  // namespace ShaderTool
