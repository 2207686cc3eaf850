// BXI_WindowsPlatformCall: the command table and the commands that talk to the system.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <winnls.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/api/root_services.h"
#include "core/input/events.h"
#include "core/input/input_states.h"
#include "filesystem/file_api.h"
#include "filesystem/schemes.h"
#include "filesystem/virtual_paths.h"
#include "platform/popup.h"
#include "windows_backends/platform_calls/edit_dialogs.h"
#include "windows_backends/platform_calls/windows_platform_call.h"

namespace {

// Input state indices under which ReadMouseDelta leaves its result.
constexpr int kMouseDeltaX = 508;
constexpr int kMouseDeltaY = 509;

// The buffers behind the text answers, static so that a returned pointer outlives the call.
// Commands that share a buffer overwrite each other's answer: GetNativeOSPath and
// ConvertStaticPathToNativeOSPath both use g_native_path, and both file dialogs use g_file_dialog.
char g_clipboard[1024];
char g_native_path[512];
char g_static_path[512];
char g_file_dialog[512];
char g_region[64];
char g_user_name[260];

// ShellExecuteA returns its result code dressed up as an HINSTANCE, so it is turned back into a
// number; a value above 32 means success.
intptr_t SystemShellOpen(const char* target) {
    return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL));
}
std::atomic<BXShellOpen> g_shell_open{SystemShellOpen};

// Defaults for the window link. They keep every member callable, so the commands below call
// through the link without testing for null.
HWND NoWindow() { return nullptr; }
HINSTANCE ExecutableModule() { return GetModuleHandleA(nullptr); }
void NoStep() {}
void NoClip(bool) {}
BXPlatformCallWindowLink g_window_link = {NoWindow, ExecutableModule, NoStep, NoStep, NoClip};

HWND MainWindow() { return g_window_link.main_window(); }

// The answer buffer with the text, or the empty text (and a log line) when it does not fit.
const char* Answer(char* buffer, size_t size, const char* text, const char* command) {
    if (!text) text = "";
    // The terminating zero needs a byte as well: a 512-byte buffer takes at most 511 characters.
    if (std::strlen(text) >= size) {
        BXI_Print(BX_LOG_WARNING, "%s: the answer of %zu characters does not fit its %zu.", command, std::strlen(text),
                  size - 1);
        buffer[0] = '\0';
        return buffer;
    }
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

// Hands the waiting mouse moves of this thread to their window procedures at once and leaves
// messages of other kinds in the queue. The peek does not remove anything; it only makes sure that
// GetMessageA, which would otherwise wait, has something to fetch.
void ReadWindowMouseMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) {
        // Zero means a quit message and -1 an error; neither is dispatched.
        if (GetMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE) <= 0) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Measures how far the cursor is from the middle of the window and puts it back there, so each
// call reports the movement since the last one. With a window from x 100 to 900 the centre is 500,
// and a cursor at 512 gives a delta of 12. Without a window or a cursor position the input states
// keep their old values.
void ReadMouseDelta() {
    RECT rect;
    POINT cursor;
    if (!MainWindow() || !GetWindowRect(MainWindow(), &rect) || !GetCursorPos(&cursor)) return;
    const int centre_x = (rect.left + rect.right) / 2;
    const int centre_y = (rect.top + rect.bottom) / 2;
    // The cursor was read above, before this moves it; the other way round the delta would come
    // out as zero.
    SetCursorPos(centre_x, centre_y);
    BXI_SetInputState(kMouseDeltaX, cursor.x - centre_x);
    BXI_SetInputState(kMouseDeltaY, cursor.y - centre_y);
}

// Null leaves the clipboard as it is, while an empty text empties it.
void SetClipboardText(const char* text) {
    if (!text || !OpenClipboard(MainWindow())) return;
    EmptyClipboard();
    if (text[0]) {
        const size_t size = std::strlen(text) + 1;
        // The clipboard takes only movable global memory, which has to be locked to get an address
        // to write to.
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size)) {
            if (void* bytes = GlobalLock(memory)) {
                std::memcpy(bytes, text, size);
                GlobalUnlock(memory);
                // After a successful SetClipboardData the block belongs to the system and must not
                // be freed here; only a refused block is still ours.
                if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
            } else {
                GlobalFree(memory);
            }
        }
    }
    CloseClipboard();
}

// Answers the empty text when the clipboard holds no text, cannot be opened or holds too much. The
// block from GetClipboardData stays the clipboard's: it is unlocked but never freed, and it is
// read before CloseClipboard.
const char* GetClipboardText() {
    g_clipboard[0] = '\0';
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(MainWindow())) return g_clipboard;
    if (HANDLE memory = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(memory))) {
            // Bounded by the block, in case another program left its text unterminated.
            const size_t length = strnlen(bytes, GlobalSize(memory));
            // A longer text is dropped whole, not cut: up to 1022 characters are copied, and from
            // 1023 on the answer stays empty.
            if (length < sizeof(g_clipboard) - 1) {
                std::memcpy(g_clipboard, bytes, length);
                g_clipboard[length] = '\0';
            }
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return g_clipboard;
}

// The mail flag picks the rule the link has to pass; a null link fails both rules and is logged as
// "(null)".
void OpenLink(const char* command, const char* link, bool mail) {
    const bool allowed = mail ? BXI_IsOpenableMailLink(link) : BXI_IsOpenableUrl(link);
    if (!allowed) {
        BXI_Print(BX_LOG_WARNING, "%s refused '%s': only %s links are opened.", command, link ? link : "(null)",
                  mail ? "mailto:" : "http://, https:// and steam: store");
        return;
    }
    const intptr_t result = g_shell_open.load()(link);
    BXI_PrintDebug("ShellExecute open '%s' returned %x", link, static_cast<unsigned>(result));
}

// A folder for ugc://: a valid virtual path, or an absolute native folder ("X:/..." or
// "X:\...") without parent references, stored with '/' separators and no trailing '/'.
bool SetUGCBasePath(const char* path) {
    if (!path) return false;
    BXString root(path);
    const bool native = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                        path[1] == ':' && (path[2] == '/' || path[2] == '\\');
    if (native) {
        BXI_ReplaceChar(root.text, '\\', '/');
        // The added slashes let one search find a parent reference anywhere, also at the end:
        // "C:/mods/.." becomes "/C:/mods/../". A name that merely contains dots, such as "a..b",
        // does not match.
        const BXString padded = BXString("/") + root + "/";
        if (std::strstr(padded.text, "/../") || std::strstr(padded.text, "/./")) return false;
    } else if (!BX_FileSystem_IsPathValid(path)) {
        return false;
    }
    // Stopping at three characters keeps the slash of a drive root: "C:/mods//" becomes "C:/mods",
    // but "C:/" stays whole.
    int length = BXI_GetStringLength(root.text);
    while (length > 3 && root.text[length - 1] == '/') root.text[--length] = '\0';
    BXFileSystemState& state = BXI_FileSystemState();
    state.base_paths[SCHEME_UGC] = root;
    state.roots[SCHEME_UGC] = root;
    return true;
}

// The common dialogs library is loaded when a file dialog is first asked for, not at start: it
// and what it brings in (common controls, the print spooler) are only ever needed here.
using FileDialogFunction = BOOL(WINAPI*)(OPENFILENAMEA*);
FileDialogFunction FindFileDialog(bool open) {
    // Loaded once and kept for the life of the process; a failed load is remembered too and not
    // tried again.
    static HMODULE library = LoadLibraryA("comdlg32.dll");
    if (!library) return nullptr;
    return reinterpret_cast<FileDialogFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, open ? "GetOpenFileNameA" : "GetSaveFileNameA")));
}

// Shows the open or save dialog and answers the chosen path in static form, or null after Cancel,
// for an unusable argument or when the dialog function cannot be found. The filter points into the
// argument, so the argument must stay valid until the dialog has closed.
const char* RunFileDialog(const char* command, const char* argument) {
    BXFileDialogSetup setup;
    if (!BXI_PrepareFileDialog(argument, &setup)) return nullptr;
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = MainWindow();
    dialog.lpstrFilter = setup.filter;
    dialog.nFilterIndex = 1;
    // Used both ways: it holds the suggested name going in, and the dialog writes the chosen
    // native path over it.
    dialog.lpstrFile = setup.file_name;
    dialog.nMaxFile = sizeof(setup.file_name);
    dialog.lpstrInitialDir = setup.folder[0] ? setup.folder : nullptr;
    dialog.Flags = OFN_PATHMUSTEXIST;
    // Tells "OpenFileDialog" from "SaveFileDialog". Only opening demands an existing file, since
    // saving may name a new one.
    const bool open = std::strstr(command, "Open") != nullptr;
    if (open) dialog.Flags |= OFN_FILEMUSTEXIST;
    // Done before the dialog takes the focus, because the release of a key held now would go to
    // the dialog and not to the main window.
    BXI_ReleaseAllKeys();
    g_window_link.modal_dialog_opening();
    const FileDialogFunction show = FindFileDialog(open);
    const BOOL chosen_file = show ? show(&dialog) : FALSE;
    // Runs after Cancel and after a missing dialog function too, so each opening step is matched
    // by a closing one.
    g_window_link.modal_dialog_closed();
    if (!chosen_file) return nullptr;
    BXString chosen;
    BX_ConvertNativeOSPathToStaticPath(chosen, setup.file_name);
    return Answer(g_file_dialog, sizeof(g_file_dialog), chosen.text, command);
}

// The argument is "buttons,text" and must not be null. "YES_NO_CANCEL,Save, then quit?" gives
// button set 3 and the text "Save, then quit?", as only the first comma separates. An unknown
// button name of two or more characters gives set 0; a shorter one shows no box.
const char* ShowPopup(const char* argument) {
    const char* buttons = BXI_GetTokenTemp(argument, ",", 0);
    if (!buttons || std::strlen(buttons) < 2) return nullptr;
    // The popup switch silences every engine box, these included.
    if (BXI_ArePopupsDisabled()) return nullptr;
    const char* comma = std::strchr(argument, ',');
    const char* text = comma ? comma + 1 : "";
    const int set = std::strcmp(buttons, "OK") == 0                    ? 1
                    : std::strcmp(buttons, "OK_CANCEL") == 0           ? 2
                    : std::strcmp(buttons, "YES_NO_CANCEL") == 0       ? 3
                    : std::strcmp(buttons, "CANCEL_TRY_CONTINUE") == 0 ? 4
                                                                       : 0;
    switch (BXI_ShowMessageBox(BX_LOG_INFO, set, text)) {
        case BX_POPUP_ANSWER_OK: return "OK";
        case BX_POPUP_ANSWER_TRY_AGAIN: return "TRY_AGAIN";
        case BX_POPUP_ANSWER_CONTINUE: return "CONTINUE";
        case BX_POPUP_ANSWER_YES: return "YES";
        case BX_POPUP_ANSWER_NO: return "NO";
        // Cancel has no text of its own and ends here, so it looks the same to the caller as a box
        // that was not shown.
        default: return nullptr;
    }
}

// Only the first comma-separated field counts; an unknown field posts nothing.
void Accounts(const char* argument) {
    if (!argument || !argument[0]) return;
    const char* field = BXI_GetTokenTemp(argument, ",", 0);
    if (!field) return;
    if (std::strcmp(field, "PairGamepad") == 0) BXI_PostAccountsEvent(1);
    else if (std::strcmp(field, "Logout") == 0) BXI_PostAccountsEvent(0);
}

bool Is(const char* command, const char* keyword) { return std::strcmp(command, keyword) == 0; }

}  // namespace

// The swap is atomic and hands back the previous function, so a caller can restore it later.
BXShellOpen BXI_SetShellOpen(BXShellOpen open) { return g_shell_open.exchange(open ? open : SystemShellOpen); }

void BXI_PostAccountsEvent(int32_t value) {
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_ACCOUNT);
    event.payload.account.value = value;
    BXI_QueueEvent(&event);
}

// Each null member is replaced by its default here, which is what lets the commands call the
// members unchecked.
void BXI_SetPlatformCallWindowLink(const BXPlatformCallWindowLink& link) {
    g_window_link.main_window = link.main_window ? link.main_window : NoWindow;
    g_window_link.instance = link.instance ? link.instance : ExecutableModule;
    g_window_link.modal_dialog_opening = link.modal_dialog_opening ? link.modal_dialog_opening : NoStep;
    g_window_link.modal_dialog_closed = link.modal_dialog_closed ? link.modal_dialog_closed : NoStep;
    g_window_link.clip_cursor = link.clip_cursor ? link.clip_cursor : NoClip;
}

const BXPlatformCallWindowLink& BXI_GetPlatformCallWindowLink() { return g_window_link; }

// Compares the command with each keyword in turn, by exact letter case, and runs the first match.
// Commands that only do something answer null even when they succeed, just like an unknown
// command.
const char* BXI_WindowsPlatformCall(const char* command, const char* argument) {
    if (!command) return nullptr;
    if (Is(command, "ReadWindowMouseMessages")) {
        ReadWindowMouseMessages();
        return nullptr;
    }
    if (Is(command, "ClipCursor")) {
        g_window_link.clip_cursor(BXI_IsClipRequest(argument));
        return nullptr;
    }
    if (Is(command, "ReadMouseDelta")) {
        ReadMouseDelta();
        return nullptr;
    }
    if (Is(command, "Clipboard_SetText")) {
        SetClipboardText(argument);
        return nullptr;
    }
    if (Is(command, "Clipboard_GetText")) return GetClipboardText();
    if (Is(command, "OpenURL") || Is(command, "IPHONE_OpenURL")) {
        OpenLink(command, argument, false);
        // Answered for a refused link as well; the refusal shows only in the log.
        return "OK";
    }
    if (Is(command, "GetNativeOSPath") || Is(command, "ConvertStaticPathToNativeOSPath")) {
        BXString native;
        BX_ConvertStaticPathToNativeOSPath(native, argument);
        return Answer(g_native_path, sizeof(g_native_path), native.text, command);
    }
    if (Is(command, "ConvertNativeOSPathToStaticPath")) {
        BXString path;
        BX_ConvertNativeOSPathToStaticPath(path, argument);
        return Answer(g_static_path, sizeof(g_static_path), path.text, command);
    }
    if (Is(command, "SetUGCBasePath")) {
        if (SetUGCBasePath(argument)) return "OK";
        BXI_Print(BX_LOG_WARNING, "SetUGCBasePath new path is invalid.");
        return nullptr;
    }
    if (Is(command, "ComposeMail")) {
        OpenLink(command, argument, true);
        return nullptr;
    }
    if (Is(command, "GetRegion")) {
        // Cleared first, so a failed query answers the empty text; the call is given 60 of the 64
        // bytes, which leaves zeros at the end.
        std::memset(g_region, 0, sizeof(g_region));
        GetGeoInfoA(GetUserGeoID(GEOCLASS_NATION), GEO_ISO2, g_region, 60, 0);
        return g_region;
    }
    if (Is(command, "GetUserName")) {
        // Counts the terminating zero and stays within the 260-byte buffer.
        DWORD size = 257;
        if (!GetUserNameA(g_user_name, &size)) g_user_name[0] = '\0';
        return g_user_name;
    }
    if (Is(command, "SystemInfo")) return "DEPRECATED";
    if (Is(command, "OpenFileDialog") || Is(command, "SaveFileDialog")) return RunFileDialog(command, argument);
    // Edit commands are recognised from both command and argument, not by one keyword; a template
    // of 0 means it is none of them and the search goes on.
    if (BXI_GetEditDialogTemplate(command, argument)) return BXI_RunEditCommand(command, argument);
    if (Is(command, "Accounts")) {
        Accounts(argument);
        return nullptr;
    }
    if (Is(command, "ShowPopup")) return argument ? ShowPopup(argument) : nullptr;
    return nullptr;
}
