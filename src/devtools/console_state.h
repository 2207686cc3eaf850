// The console's own state beside the fields it keeps in the log record (BXConsole: open flag,
// CONSOLE_OVERLAY, toggle byte, input line, cursor, scroll offset).
//
// Rules:
// - The input line, cursor, history, suggestion and animation are touched by the main thread
//   only. The commands may be registered from any thread and are guarded by "BX_CONSOLE";
//   a command record never moves once registered, so its texts stay valid.
// - Lock order: PRINT, then "BX_CONSOLE" (both re-entrant).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/log/log.h"

struct FontRecord;

struct BXConsoleCommand {
    std::string text;
    std::string description;
};

struct BXConsoleState {
    float open_amount = 0.0f;
    float blink = 0.0f;
    bool ctrl_held = false;
    bool font_fetched = false;
    FontRecord* font = nullptr;
    std::vector<std::string> history;
    int history_index = 0;
    bool browsing = false;
    std::vector<std::unique_ptr<BXConsoleCommand>> commands;
    bool has_suggestion = false;
    std::string suggestion;
};

BXConsoleState& BXI_GetConsoleState();

// Logging has started and developer mode is on.
bool BXI_IsConsoleActive();

// Holds "BX_CONSOLE" (when logging has created it) for a scope.
class BXConsoleLock {
public:
    BXConsoleLock();
    ~BXConsoleLock();
    BXConsoleLock(const BXConsoleLock&) = delete;
    BXConsoleLock& operator=(const BXConsoleLock&) = delete;

private:
    BXMutex* mutex_;
};

// Copies the stored text of the line drawn under the pointer's y to the clipboard.
void BXI_CopyConsoleLineAt(int y);
