// The engine log: one writer for every line, an in-memory store of the newest lines that the
// console shows, per-level counters and this run's log file.
//
// Rules:
// - Nothing is logged, not even counted, before BXI_StartLogging, after BXI_CloseLog, and for
//   the whole run when the console setting is off.
// - Levels are 0 INFO, 1 WARNING, 2 ERROR, 3 SYSTEM; 4 to 7 are kept as they are (named
//   "UNKNOWN"); any other level is logged as ERROR.
// - The lock "BX_CONSOLE" guards the counters, the line counter, the store and the console's
//   scroll offset. The file is appended after the lock is left, one open-write-close per line,
//   so lines of two threads may reach the file in an order other than their numbers; the
//   writes and flush of one line hold the writer's own append lock (not taken around the open
//   and the close, and nothing is taken under it), so every line reaches the file whole.
// - Lock order: PRINT, then "BX_CONSOLE", then "BXT_TIM" (the thread name).
// - A line that the file layer logs while this thread appends to the log file is stored but
//   not written to the file: the writer never re-enters its own file write.
#pragma once

#include <atomic>
#include <cstdint>

#include "braxo/braxo.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/util/array.h"
#include "base/util/strings.h"

// One stored line. The store owns the texts (malloc'd).
struct BXLogEntry {
    uint8_t level;
    uint32_t number;     // 0 for the marker of dropped lines
    BX_DateTime time;
    char* text;          // "[LEVEL] text" for levels 1 to 3, the text alone otherwise
    char* thread_name;   // "MAIN" for a thread without a name; null for the marker
};

constexpr int BX_LOG_STORE_SIZE = 8192;
constexpr int BX_LOG_PATH_SIZE = 512;
constexpr int BX_LOG_PIECE_SIZE = 512;
constexpr int BX_LOG_LEVEL_COUNT = 8;
constexpr int BX_CONSOLE_INPUT_SIZE = 512;

// The static record of the log and the console. The console keeps its own fields here too.
struct BXConsole {
    // Logging.
    std::atomic<bool> started;
    bool file_output;
    char path[BX_LOG_PATH_SIZE];           // virtual path of this run's log file
    int32_t counters[BX_LOG_LEVEL_COUNT];  // every line that reached the level test
    int16_t min_level;
    uint32_t line_counter;                 // number of the last stored line
    BXArray<BXLogEntry> store;             // oldest first, at most BX_LOG_STORE_SIZE
    BXMutex* mutex;                        // "BX_CONSOLE"

    // Console.
    int32_t scroll_offset;  // entries counted back from the newest; kept steady by the writer
    bool open;
    bool overlay;           // CONSOLE_OVERLAY
    uint8_t toggle_key;     // low byte of the console toggle key
    char input_line[BX_CONSOLE_INPUT_SIZE];
    int32_t cursor;
};

BXConsole& BXI_GetConsole();

// Pre-initialisation, once the user folders exist: resets the record and, unless the console
// setting is off, creates this run's log file. Always true.
bool BXI_StartLogging();
void BXI_WriteLog(int16_t level, const char* text);
// The virtual path of this run's log file (see the start).
BXString BXI_MakeLogFileName();

// Shutdown: while the log is open, the debug line with the error, warning and info counts.
// True when the log was open.
bool BXI_WriteLogSummary();
// Shutdown: frees the stored lines, closes the console and stops logging.
void BXI_CloseLog();

// Makes the log the engine's print and debug-print sink (popups and developer mode are left
// to their owners): lines below the minimum log level are dropped, debug lines are written at
// INFO only in developer mode with the minimum level INFO.
void BXI_InstallLogReportHandlers();
