// Starting the log: the record's reset, this run's log file with its banner, and the closing
// summary at shutdown.
// The file is named after the program id, which comes from prog.xml: characters that a file
// name in the logs folder cannot hold ('/', "..", anything outside the path characters)
// become '_', so an odd id still gives a log beside the others, and the log says why.
#include <cstdio>
#include <cstring>

#include "core/config/features.h"
#include "core/engine_state.h"
#include "core/log/file_printf.h"
#include "core/log/log.h"
#include "base/report.h"
#include "base/threading/date.h"
#include "filesystem/file_api.h"
#include "filesystem/virtual_paths.h"

namespace {

// The engine's version as the banner states it.
constexpr int kApiMajor = 15, kApiMinor = 24, kApiPatch = 1;
constexpr int kCoreNumber = 2325;

const char* ProgramId() {
    const BraxoState& state = BXI_GetEngineState();
    return state.program ? state.program->id : "";
}

// Creates the file anew with the banner; false when it cannot be created.
bool CreateLogFile(const char* path) {
    BX_FileHandle* file = BX_FileSystem_OpenFile(path, "w");
    if (!file) return false;
    BXI_FilePrintf(file, "Vexlor BX (API %.2d.%.2d.%.2d + core %.4d, built %s %s)\n", kApiMajor, kApiMinor, kApiPatch,
                   kCoreNumber, __DATE__, __TIME__);
    char dashes[66];
    std::memset(dashes, '-', 64);
    dashes[64] = '\n';
    dashes[65] = '\0';
    BXI_FilePrintf(file, "%s", dashes);
    BX_FileSystem_CloseFile(file);
    return true;
}

// The id with spaces as '-' and every character that would take the name out of its folder,
// or out of the path characters, as '_'.
BXString FileNameOfId(const char* id) {
    BXString name(id);
    BXI_ReplaceChar(name.text, ' ', '-');
    for (char* c = name.text; *c; ++c) {
        if (*c == '/' || !BXI_IsPathCharacter(*c) || (*c == '.' && c > name.text && c[-1] == '.')) *c = '_';
    }
    return name;
}

}  // namespace

BXString BXI_MakeLogFileName() {
    const BraxoState& state = BXI_GetEngineState();
    BXString id = FileNameOfId(ProgramId());
    const char* scheme = BXI_HasFeature("LOGS_IN_WORKING_DIR") ? "res" : "logs";
    if (!state.developer_mode || BXI_HasFeature("FIXED_LOGNAME"))
        return BXString::FromFormat("%s://%s.log", scheme, id.text);

    BX_DateTime now;
    BXI_GetLocalDateTime(&now);
    BXString name = BXString::FromFormat("%s://%s-%.4d-%.2d-%.2d-%.2d-%.2d.log", scheme, id.text, now.year, now.month,
                                         now.day, now.hour, now.minute);
    if (!BX_FileSystem_FileExists(name.text)) return name;
    // When all 99 names are taken, the last one is overwritten.
    for (int n = 1; n <= 99; ++n) {
        name.Format("%s://%s-%.4d-%.2d-%.2d-%.2d-%.2d-%d.log", scheme, id.text, now.year, now.month, now.day,
                    now.hour, now.minute, n);
        if (!BX_FileSystem_FileExists(name.text)) break;
    }
    return name;
}

bool BXI_StartLogging() {
    const BraxoState& state = BXI_GetEngineState();
    BXConsole& console = BXI_GetConsole();
    if (state.developer_mode) {
        console.toggle_key = static_cast<uint8_t>(state.console_toggle_key & 0xFF);
        console.overlay = BXI_HasFeature("CONSOLE_OVERLAY");
    }
    console.mutex = BX_Threading_GetMutex("BX_CONSOLE");
    // Nothing is stored before the start; a log closed and started again begins afresh.
    BXI_CloseLog();
    BX_Threading_LockMutex(console.mutex);
    console.file_output = false;
    console.path[0] = '\0';
    std::memset(console.counters, 0, sizeof(console.counters));
    console.input_line[0] = '\0';
    console.min_level = static_cast<int16_t>(state.min_log_level);
    console.cursor = 0;
    console.scroll_offset = 0;
    console.line_counter = 0;
    BX_Threading_UnlockMutex(console.mutex);

    if (!state.console_enabled) return true;

    bool file_failed = false;
    if (state.logging) {
        BXString name = BXI_MakeLogFileName();
        if (name.text && std::strlen(name.text) < sizeof(console.path) && CreateLogFile(name.text)) {
            std::snprintf(console.path, sizeof(console.path), "%s", name.text);
            console.file_output = true;
        } else {
            file_failed = true;
        }
    }
    console.started.store(true);
    // Logged only now: before the started flag is set the writer drops every line.
    if (file_failed) BXI_WriteLog(BX_LOG_WARNING, "Unable to allocate file for the logs.\n");
    BXString spaced(ProgramId());
    BXI_ReplaceChar(spaced.text, ' ', '-');
    if (console.file_output && std::strcmp(spaced.text, FileNameOfId(ProgramId()).text) != 0)
        BXI_Print(BX_LOG_WARNING, "The program id '%s' cannot be a file name: this log is '%s'.", ProgramId(),
                  console.path);
    BX_DateTime now;
    BXI_GetLocalDateTime(&now);
    BXI_PrintDebug("Logging started on %.2d-%.2d-%.2d.", now.year, now.month, now.day);
    return true;
}

bool BXI_WriteLogSummary() {
    BXConsole& console = BXI_GetConsole();
    if (!console.started.load()) return false;
    BX_Threading_LockMutex(console.mutex);
    const int errors = console.counters[BX_LOG_ERROR];
    const int warnings = console.counters[BX_LOG_WARNING];
    const int infos = console.counters[BX_LOG_INFO];
    BX_Threading_UnlockMutex(console.mutex);
    BXI_PrintDebug("BRAXO log: %d errors, %d warnings, %d infos.", errors, warnings, infos);
    return true;
}
