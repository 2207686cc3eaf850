// The start-up timeline that the launch benchmark reads: when the environment variable
// BRAXO_STARTUP_TRACE names a file, the program notes the moment each start-up step ends, up to
// the first presented frame, and writes the notes to that file when the process exits. Without
// the variable nothing is noted or written. The notes never reach the log.
//
// Rules:
// - Any thread may note a step (a shader or font may be loaded on a worker); a step noted after
//   the first presented frame is ignored, so per-frame steps cost one atomic load.
// - The moments are the system's raw performance counter, the same counter in every process, so
//   a benchmark can set them against the moment it started the process.
// - File format, one line each: "frequency <ticks per second>", then "<ticks> <step>".
#pragma once

#include <cstdint>

// Notes the end of a start-up step; `step` must be a string literal (it is kept, not copied).
void BXI_TraceStartupStep(const char* step);
// The last step: the first frame is on screen. Later notes are ignored.
void BXI_TraceFirstFramePresented();

// The counter behind the notes (windows/ and posix/ forms): its value and its ticks per second.
int64_t BXI_StartupTraceTicks();
int64_t BXI_StartupTraceFrequency();
