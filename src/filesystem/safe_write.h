// Whole files written for the user (save data, score databases, the HTTP cache) go first to a
// temporary file beside the target, which is flushed to the disk and then renamed over the
// target, so a crash or a failed write never leaves a half-written file.
//
// Rules: the temporary name is the target's name followed by '~' (a character no virtual path
// holds) and a suffix unique to the writer, so it never meets a program's own file or another
// thread's temporary file. On any failure the temporary file is removed, the target is left
// as it was and the result is false; callers report.
#pragma once

#include <cstdio>

#include "base/util/strings.h"

// Writes size bytes (0 makes an empty file) to a native path.
bool BXI_WriteFileSafely(const char* native_path, const void* data, int size);

// The same for a writer that makes its bytes through a C stream. BXI_OpenSafeWrite opens a
// fresh temporary file for a write to native_path (null when it cannot; temporary receives its
// name). BXI_FinishSafeWrite closes the stream and, when the writer says it wrote everything
// and the bytes reached the disk, renames the temporary file over native_path; otherwise it
// removes the temporary file. The result says whether native_path now holds the new bytes.
FILE* BXI_OpenSafeWrite(const char* native_path, BXString* temporary);
bool BXI_FinishSafeWrite(FILE* stream, const BXString& temporary, const char* native_path, bool written);

// A fresh temporary name for a write to native_path.
BXString BXI_SafeWriteTemporaryName(const char* native_path);
// Whether a file name (without its folder) is one of the temporary names given above: a name
// without '~', then '~' and the three hexadecimal parts of the writer's suffix.
bool BXI_IsSafeWriteTemporaryName(const char* name);
