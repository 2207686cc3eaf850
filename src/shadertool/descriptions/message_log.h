// MessageLog: the text the shader tool chain reports into, with its two flags.
//
// Rules:
// - The text is never null once constructed or cleared; writers only append.
// - An error sets both has-output and failed; other text sets has-output only.
// - Placed errors read "file(line:column) error: message"; unplaced ones "Error: message".
#pragma once

#include "base/util/strings.h"

namespace ShaderTool {

struct MessageLog {
    BXString text{""};
    bool hasOutput = false;
    bool failed = false;

    void Append(const char* format, ...) BX_PRINTF_LIKE(2, 3);
    void Error(const char* format, ...) BX_PRINTF_LIKE(2, 3);
    void PlacedError(const char* file, int line, int column, const char* message);
    void Clear();
};

}  // namespace ShaderTool
