/*
 * Gathers formatted messages in one growing text; each added message sets hasOutput, only errors
 * set failed, and Clear resets all three.
 */
#include "shadertool/descriptions/message_log.h"

#include <cstdarg>

namespace ShaderTool {

namespace {

BXString FormatV(const char* format, va_list args) {
    char buffer[BX_FORMAT_BUFFER_SIZE];
    char* text = BXI_FormatTextV(buffer, format, args);
    BXString result(text);
    // A text that did not fit the stack buffer comes back in its own block, freed after the result
    // is built.
    if (text != buffer) delete[] text;
    return result;
}

}  // namespace

void MessageLog::Append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    BXString piece = FormatV(format, args);
    va_end(args);
    text.Append(piece.text);
    hasOutput = true;
}

void MessageLog::Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    BXString message = FormatV(format, args);
    va_end(args);
    text.AppendFormat("Error: %s\n", message.text ? message.text : "");
    hasOutput = true;
    failed = true;
}

// The message is passed as an argument, not as the format, so percent signs in it stay as they
// are.
void MessageLog::PlacedError(const char* file, int line, int column, const char* message) {
    text.AppendFormat("%s(%i:%i) error: %s\n", file ? file : "", line, column, message ? message : "");
    hasOutput = true;
    failed = true;
}

void MessageLog::Clear() {
    text.Set("");
    hasOutput = false;
    failed = false;
}

}  // namespace ShaderTool
