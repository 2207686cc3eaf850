// Formatting of the texts of the log and popup slots.
#pragma once

#include <cstdarg>

#include "base/util/strings.h"

// Formats into buffer (BX_FORMAT_BUFFER_SIZE bytes), cutting the text to its first 4095
// characters. Answers the length of the text in the buffer, or -1 (the empty text) on a
// format error or a null format. The caller holds PRINT.
int BXI_FormatReportText(char* buffer, const char* format, va_list args);
