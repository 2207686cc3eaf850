// Whole files written for the user (save data, score databases, the HTTP cache) go first to a
// temporary file beside the target, which is flushed to the disk and then renamed over the
// target, so a crash or a failed write never leaves a half-written file.
//
// Rules: the temporary name is the target's name followed by '~' (a character no virtual path
// holds) and a suffix unique to the writer, so it never meets a program's own file or another
// thread's temporary file. On any failure the temporary file is removed, the target is left
// as it was and the result is false; callers report.
#pragma once

#include "base/util/strings.h"

// Writes size bytes (0 makes an empty file) to a native path.
bool BXI_WriteFileSafely(const char* native_path, const void* data, int size);

// A fresh temporary name for a write to native_path.
BXString BXI_SafeWriteTemporaryName(const char* native_path);
// Whether a file name (without its folder) is one of the temporary names given above: a name
// without '~', then '~' and the three hexadecimal parts of the writer's suffix.
bool BXI_IsSafeWriteTemporaryName(const char* name);
