// The Windows platform calls of BX_CallFunction: mouse commands, the clipboard, opening web
// links and mail drafts, path conversion, region and user name, file dialogs, the edit
// dialogs, account events and message boxes with a chosen button set.
//
// Rules:
// - A null answer means "not handled here": the dispatcher asks its later handlers. Text
//   answers live in static buffers of this layer, each valid until the same command runs
//   again; callers never free them.
// - Main thread only: the buffers are unguarded, and the dialogs, boxes, clipboard and the
//   mouse-message pump belong to the window's thread.
// - Outside input never picks what the shell runs: only http://, https:// and steam: store
//   links (and mailto: links for mail drafts) are handed to the shell's "open"; a store link
//   goes to the Steam client's own handler, which is how the store opens while its overlay is
//   off. The client's other steam: commands (run, install, console) are refused.
// - Answers never overrun their buffers: a result that does not fit is refused with a log line.
#pragma once

#include <windows.h>

#include <cstdint>

const char* BXI_WindowsPlatformCall(const char* command, const char* argument);

// What the calls need of the program's window, installed by the program before start-up (tests
// install the program's own): the window (null while there is none; it owns the dialogs and the
// clipboard), the module whose resources hold the dialog templates, the steps around a modal
// dialog, and clipping the cursor to the window.
struct BXPlatformCallWindowLink {
    HWND (*main_window)();
    HINSTANCE (*instance)();
    void (*modal_dialog_opening)();
    void (*modal_dialog_closed)();
    void (*clip_cursor)(bool clip);
};
// Installs the link (copied). A null member answers no window, the executable's module, or
// does nothing.
void BXI_SetPlatformCallWindowLink(const BXPlatformCallWindowLink& link);
// The installed link, every member set.
const BXPlatformCallWindowLink& BXI_GetPlatformCallWindowLink();

// Queues BX_EVENT_ACCOUNT carrying the value (1 pair a game pad, 0 log out).
void BXI_PostAccountsEvent(int32_t value);

// The shell's "open" of a link, answering the shell's result code. Tests install a recorder;
// null restores ShellExecuteA. Returns the previous one.
using BXShellOpen = intptr_t (*)(const char* target);
BXShellOpen BXI_SetShellOpen(BXShellOpen open);

// Whether a link may be opened (schemes in any letter case): "http://", "https://" or a store
// page, "steam://purchase/<id>" or "steam://store/<id>" with an id of letters, digits, '-' and
// '_', for "OpenURL"; "mailto:" for mail drafts. Paths, file: links, other steam: commands and
// other schemes are refused.
bool BXI_IsOpenableUrl(const char* link);
bool BXI_IsOpenableMailLink(const char* link);

// The parts of a file dialog's argument "path;filter".
struct BXFileDialogSetup {
    const char* filter;     // points into the argument: the caller's zero-separated pairs
    char folder[260];       // initial folder with '\' separators; empty for none
    char file_name[260];    // initial file name (the native path); empty for none
};
// False when the argument is null or a path does not fit the dialog's buffers (logged).
bool BXI_PrepareFileDialog(const char* argument, BXFileDialogSetup* out);

// ClipCursor's argument: "1" or "true" in any letter case clips.
bool BXI_IsClipRequest(const char* argument);
