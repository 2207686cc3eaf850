// The game's program library and its program record.
//
// Rules:
// - The library is prog.dll (prog.so in the native build), loaded by its full path in the
//   executable's folder, never by bare name through the current folder or PATH.
// - The record comes from the export BX_GetProgramInterface (asked first, with a host record
//   zeroed here) or BX_GetInterface (the library's own record). It is accepted when its
//   interface version has major 15 and minor 24; the patch number is not compared.
// - The host writes bx, video.command_line, video.frame_time and video.developer_mode into an
//   accepted record. The record is owned by the library (or by this module) and never freed.
// - A library of another interface version is unloaded and replaced by the stand-by record,
//   which draws a plain picture and does nothing else; while it is in use no library is
//   unloaded at shutdown. The process then ends.
// - Two failures end the process (BXI_ExitProcess): a missing library (exit code 1) and an
//   incompatible one (exit code 0). When a test keeps the process alive, the load answers
//   false.
// - Everything here runs on the main thread during start-up and shutdown.
#pragma once

#include "braxo/braxo.h"
#include "base/util/strings.h"

#ifdef _WIN32
constexpr const char* BX_PROGRAM_LIBRARY_FILE = "prog.dll";
#else
constexpr const char* BX_PROGRAM_LIBRARY_FILE = "prog.so";
#endif

// The full path of the program library beside the executable; the empty text when the
// executable's path is unknown.
BXString BXI_GetProgramLibraryPath();

// Pre-initialisation: loads and validates the program library. True: BXI_GetProgramRecord
// is the library's accepted record.
bool BXI_LoadProgramLibrary();
// The same for a library at a full path.
bool BXI_LoadProgramLibraryFrom(const char* full_path);

// Frees the program library and forgets it and its record ("Unloading ProgImp Library.").
// The engine's current record falls back to the host's own record.
void BXI_UnloadProgImpLibrary();

// Null, the library's record, or the stand-by record.
BX_ProgramInterface* BXI_GetProgramRecord();
bool BXI_IsStandbyProgramInUse();

// Pre-initialisation, after the configuration was read into the host's own record: the
// program's record receives the host record but keeps its api_version, its five callbacks
// and the developer-mode byte of the validation; bx stays the API root table and
// video.command_line is the process command line. When the current video parameters have no
// size yet, they take the size that the program's record asked for. The program's record
// then becomes the engine's current record. Nothing happens without a program record.
void BXI_MergeProgramRecord();

// Fills a stand-by record (used by the loader; exposed for tests).
void BXI_MakeStandbyRecord(BX_ProgramInterface* record);
// The stand-by record's draw callback: alpha 1, white, blend mode 1, the screen cleared to
// green.
void BX_CALL BXI_DrawFallbackProgram(float seconds);
