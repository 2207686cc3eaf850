// The log writer: counting, the store with its marker of dropped lines, and the file line.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/log/file_printf.h"
#include "core/log/log.h"
#include "base/threading/date.h"
#include "base/threading/threads.h"
#include "filesystem/file_api.h"

namespace {

BXConsole g_console;

// Set while this thread appends to the log file; lines logged meanwhile stay in memory.
thread_local bool t_writing_file = false;

// The Windows C runtime appends in two steps, a seek to the end and then the write, so two
// threads' lines could land at the same end and one overwrite the other. Only the writes and
// the flush are serialised: the open and the close take the file system's own locks, which a
// thread may hold while it logs. Nothing is taken under it.
std::mutex g_append_lock;

void FreeEntry(BXLogEntry& entry) {
    std::free(entry.text);
    std::free(entry.thread_name);
    entry.text = nullptr;
    entry.thread_name = nullptr;
}

void FreeStore() {
    for (int i = 0; i < g_console.store.Count(); ++i) FreeEntry(g_console.store[i]);
    g_console.store.Clear();
}

struct StoreReleaser {
    ~StoreReleaser() { FreeStore(); }
} g_releaser;

class ConsoleLock {
public:
    ConsoleLock() { BX_Threading_LockMutex(g_console.mutex); }
    ~ConsoleLock() { BX_Threading_UnlockMutex(g_console.mutex); }
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;
};

int NormaliseLevel(int16_t level) {
    return level >= 0 && level <= 7 ? static_cast<int>(level) : static_cast<int>(BX_LOG_ERROR);
}

// More than one line: a line break somewhere before the last character.
bool IsMultiLine(const char* text) {
    const char* first_break = std::strchr(text, '\n');
    return first_break && first_break[1] != '\0';
}

void WritePieces(int16_t level, const char* text) {
    for (const char* piece = text;;) {
        const char* end = std::strchr(piece, '\n');
        size_t length = end ? static_cast<size_t>(end - piece) : std::strlen(piece);
        if (length > 0 && length < static_cast<size_t>(BX_LOG_PIECE_SIZE)) {
            char buffer[BX_LOG_PIECE_SIZE];
            std::memcpy(buffer, piece, length);
            buffer[length] = '\0';
            BXI_WriteLog(level, buffer);
        }
        if (!end) break;
        piece = end + 1;
    }
}

// Keeps the store at its size: the two oldest entries make room for a marker in front.
void TrimStore(const BX_DateTime& now) {
    BXArray<BXLogEntry>& store = g_console.store;
    if (store.Count() <= BX_LOG_STORE_SIZE) return;
    FreeEntry(store[0]);
    FreeEntry(store[1]);
    BXLogEntry marker = {};
    marker.level = BX_LOG_SYSTEM;
    marker.number = 0;
    marker.time = now;
    marker.text = BXI_DuplicateString("...");
    store[0] = marker;
    store.RemoveAt(1);
}

void WriteLine(BX_FileHandle* file, int level, uint32_t number, const BX_DateTime& time, const char* thread_name,
               const char* text) {
    const int h = time.hour, m = time.minute, s = time.second;
    const int n = static_cast<int>(number);
    if (thread_name) {
        if (level == BX_LOG_INFO)
            BXI_FilePrintf(file, "%.4d: [%.2d:%.2d.%.2d] [%s]> %s", n, h, m, s, thread_name, text);
        else
            BXI_FilePrintf(file, "%.4d: [%.2d:%.2d.%.2d] [%s]> [%s] %s", n, h, m, s, thread_name,
                           BXI_GetLogLevelName(level), text);
    } else {
        if (level == BX_LOG_INFO)
            BXI_FilePrintf(file, "%.4d: [%.2d:%.2d.%.2d] %s", n, h, m, s, text);
        else
            BXI_FilePrintf(file, "%.4d: [%.2d:%.2d.%.2d] [%s] %s", n, h, m, s, BXI_GetLogLevelName(level), text);
    }
    const size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n') BX_FileSystem_WriteFile("\n", 1, file);
    BX_FileSystem_FlushFile(file);
}

void AppendToFile(int level, uint32_t number, const BX_DateTime& time, const char* thread_name, const char* text) {
    t_writing_file = true;
    if (BX_FileHandle* file = BX_FileSystem_OpenFile(g_console.path, "a")) {
        {
            std::lock_guard<std::mutex> append(g_append_lock);
            WriteLine(file, level, number, time, thread_name, text);
        }
        BX_FileSystem_CloseFile(file);
    }
    t_writing_file = false;
}

}  // namespace

BXConsole& BXI_GetConsole() { return g_console; }

void BXI_WriteLog(int16_t level, const char* text) {
    if (!g_console.started.load()) return;
    if (text && *text && IsMultiLine(text)) {
        WritePieces(level, text);
        return;
    }
    const int normal = NormaliseLevel(level);
    uint32_t number;
    BX_DateTime now;
    const char* file_thread_name;  // null for a thread without a name
    {
        ConsoleLock lock;
        ++g_console.counters[normal];
        if (normal < g_console.min_level || !text || !*text) return;
        number = ++g_console.line_counter;
        BXI_GetLocalDateTime(&now);
        // The entry lives until this thread ends (or until shutdown), so its name may be read
        // after the lock is left.
        ThreadInfo* info = BXI_GetThreadInfo();
        const bool named = info && info->name && info->name[0];
        file_thread_name = named ? info->name : nullptr;

        BXLogEntry entry = {};
        entry.level = static_cast<uint8_t>(normal);
        entry.number = number;
        entry.time = now;
        if (normal >= BX_LOG_WARNING && normal <= BX_LOG_SYSTEM) {
            BXString prefixed = BXString::FromFormat("[%s] %s", BXI_GetLogLevelName(normal), text);
            entry.text = prefixed.text;  // the entry takes the text over
            prefixed.text = nullptr;
        } else {
            entry.text = BXI_DuplicateString(text);
        }
        entry.thread_name = BXI_DuplicateString(!info ? "UNKNOWN" : named ? info->name : "MAIN");
        g_console.store.Push(entry);
        TrimStore(now);
        if (g_console.scroll_offset > 0) ++g_console.scroll_offset;
    }
    if (g_console.file_output && !t_writing_file) AppendToFile(normal, number, now, file_thread_name, text);
}

void BXI_CloseLog() {
    g_console.started.store(false);
    ConsoleLock lock;
    FreeStore();
    g_console.open = false;
}
