// What both log-write benchmarks share: the engine's log started on a folder of the benchmark's
// own, the anchor's line (the bytes the writer puts in the file for a line of a thread without a
// name), and the count of a file's lines.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "core/engine_state.h"
#include "core/log/log.h"
#include "filesystem/file_system.h"
#include "filesystem/posix_system.h"
#include "filesystem/schemes.h"

namespace log_bench {

// A line of about the length of an engine log line.
constexpr const char kText[] = "Bitmap 'sprites/player_walk' loaded (256x256, 4 frames) from res://gfx.";

// Starts the engine's log with its file in folder (the logs:// root, which must exist); answers
// the native path of the file, or the empty text when the log has no file.
inline std::string StartLog(const std::string& folder) {
    BXI_InitializeMainThread();
    BXI_CreateThreadRegistryLock();
    BXI_CreateCoreMutexes();
    BXI_ResetEngineState();
    BXFileSystemState& files = BXI_FileSystemState();
    files.roots[SCHEME_LOGS].Set(folder.c_str());
    files.systems[SCHEME_LOGS] = new BXFileSystem::WindowsPOSIXSystem();
    BraxoState& state = BXI_GetEngineState();
    std::snprintf(state.host_program.id, sizeof(state.host_program.id), "%s", "bench");
    state.console_enabled = true;
    state.logging = true;
    state.min_log_level = BX_LOG_INFO;
    BXI_StartLogging();
    const BXConsole& console = BXI_GetConsole();
    if (!console.file_output) return std::string();
    const char* name = std::strstr(console.path, "://");
    return folder + "/" + (name ? name + 3 : console.path);
}

// The writer's line for this text at INFO from a thread without a name.
inline int FormatLine(char* out, size_t size, unsigned number, const char* text) {
    return std::snprintf(out, size, "%.4u: [%.2d:%.2d.%.2d] %s\n", number, 12, 34, 56, text);
}

// Appends one line as a program without an engine would: open, write, flush, close.
inline bool BareAppend(const char* path, unsigned number) {
    char line[256];
    const int length = FormatLine(line, sizeof(line), number, kText);
    FILE* file = std::fopen(path, "a");
    if (!file) return false;
    const bool written = std::fwrite(line, 1, size_t(length), file) == size_t(length);
    std::fflush(file);
    return std::fclose(file) == 0 && written;
}

// The number of line breaks in a file; -1 when it cannot be read.
inline long CountLines(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    long lines = 0;
    char buffer[1 << 16];
    while (size_t got = std::fread(buffer, 1, sizeof(buffer), file))
        for (size_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
    std::fclose(file);
    return lines;
}

inline long FileSize(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// The banner and the rule that start every log file.
constexpr long kHeaderLines = 2;

}  // namespace log_bench
