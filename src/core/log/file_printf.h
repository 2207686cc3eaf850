// printf into an open file through the file API: the log's banner and every line of the log
// file are written with it.
#pragma once

#include "base/util/strings.h"
#include "braxo/braxo.h"

// Formats like printf (a text of any length) and writes it to the file; answers what the write
// answers.
int BXI_FilePrintf(BX_FileHandle* file, const char* format, ...) BX_PRINTF_LIKE(2, 3);
