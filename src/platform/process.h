// The process: the command line as the entry point keeps it, and ending the process.
//
// Rules:
// - The entry point copies the command line once, before pre-initialisation; everything else
//   only reads it (the text stays valid until the next BXI_SetCommandLine).
// - BXI_ExitProcess ends the process at once: the process's exit handlers run, the engine's
//   shutdown does not. Exit codes: 0 normal end, 1 start-up failure, -1 no platform variant
//   or Cancel in a popup.
// - Tests replace the ending with a handler that records the code and returns; a caller of
//   BXI_ExitProcess must then go on as its failure path would (return false, answer 0).
#pragma once

// Keeps a copy of the command line; null keeps the empty text.
void BXI_SetCommandLine(const char* text);
// The command line; the empty text when none was set. Never null.
const char* BXI_GetCommandLine();

using BXProcessExitHandler = void (*)(int code);
// Replaces how the process ends (null restores the real ending); returns the previous handler.
BXProcessExitHandler BXI_SetProcessExitHandler(BXProcessExitHandler handler);
void BXI_ExitProcess(int code);
