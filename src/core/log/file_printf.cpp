/*
 * Formats into a stack buffer and writes the resulting text to an open file.
 */
#include "core/log/file_printf.h"

#include <cstdarg>

#include "base/util/strings.h"
#include "filesystem/file_api.h"

int BXI_FilePrintf(BX_FileHandle* file, const char* format, ...) {
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* text = BXI_FormatTextV(buffer, format, args);
    va_end(args);
    int written = BX_FileSystem_WriteFile(text, BXI_GetStringLength(text), file);
    // Any other pointer is the formatter's own heap text, released only after the write.
    if (text != buffer) delete[] text;
    return written;
}
