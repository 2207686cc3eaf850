// The edit dialogs: the commands that run them and their dialog procedures.
#include "windows_backends/platform_calls/edit_dialogs.h"

#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/input/input_states.h"
#include "windows_backends/platform_calls/windows_platform_call.h"

namespace {

// Runs modal Windows dialogs in which a user edits a value, edits code or picks from a list, and
// hands back the resulting text. BXI_RunEditCommand chooses the template by the command's prefix,
// loads the argument into g_text with Windows line ends and blocks in BXI_RunDialog; the dialog
// procedures fill their controls from g_text and write the answer back to it on OK. The answer
// then gets "\n" line ends in place. The dialogs share g_text and g_caption, so one command must
// finish before the next starts, and the next one overwrites the returned text.
char g_text[BX_DIALOG_TEXT_SIZE] = "";
char g_caption[BX_DIALOG_CAPTION_SIZE] = "Edit value";
// The edit control's own window procedure, saved when the code dialog first replaces it; null
// until then.
WNDPROC g_system_edit_procedure = nullptr;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The button's id becomes the result of DialogBoxParamA, which is how BXI_RunDialog tells IDOK
// from IDCANCEL.
void EndWithButton(HWND dialog, WPARAM wparam) { EndDialog(dialog, LOWORD(wparam)); }

void ShowTextAndTitle(HWND dialog) {
    SetDlgItemTextA(dialog, BX_DIALOG_EDIT_CONTROL, g_text);
    SetWindowTextA(dialog, g_caption);
    SetFocus(GetDlgItem(dialog, BX_DIALOG_EDIT_CONTROL));
}

// A count of 0 means an empty control or a failed read; clearing the buffer keeps the text loaded
// earlier from passing as the answer.
void ReadText(HWND dialog) {
    // At most 4094 characters and the terminating zero.
    if (GetDlgItemTextA(dialog, BX_DIALOG_EDIT_CONTROL, g_text, BX_DIALOG_TEXT_SIZE - 1) == 0) g_text[0] = '\0';
}

// Both edit dialogs answer OK and Cancel alike.
bool HandleButtons(HWND dialog, WPARAM wparam) {
    switch (LOWORD(wparam)) {
        case IDOK:
            ReadText(dialog);
            EndWithButton(dialog, wparam);
            return true;
        case IDCANCEL:
            EndWithButton(dialog, wparam);
            return true;
        default: return false;
    }
}

// The converted argument ("\n" as "\r\n") into the text buffer; false when it does not fit.
bool LoadText(const char* argument) {
    if (!argument) {
        g_text[0] = '\0';
        return true;
    }
    size_t needed = 0;
    for (const char* c = argument; *c; ++c) needed += *c == '\n' ? 2 : 1;
    // needed leaves out the terminating zero, hence >= and not >. For example, "a\nb" counts 1 + 2
    // + 1 = 4 and takes 5 bytes.
    if (needed >= sizeof(g_text)) {
        BXI_Print(BX_LOG_WARNING, "Edit dialog: the text of %zu characters does not fit the dialog's %d.", needed,
                  BX_DIALOG_TEXT_SIZE - 1);
        return false;
    }
    return BXI_ReplaceString(argument, "\n", "\r\n", g_text, sizeof(g_text)) != nullptr;
}

}  // namespace

// Works in place because out never gets ahead of in. Both "\r\n" and a lone "\r" become "\n":
// "a\r\nb\r" turns into "a\nb\n". Looking at in[1] stays within the text, as at worst it is the
// terminating zero.
void BXI_ToUnixLineEnds(char* text) {
    if (!text) return;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '\r') {
            if (in[1] == '\n') ++in;
            *out++ = '\n';
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

// Only the start of the command is compared, so further text may follow the prefix. Returns 0 for
// a null or unknown command.
WORD BXI_GetEditDialogTemplate(const char* command, const char* argument) {
    if (!command) return 0;
    if (StartsWith(command, "EditValue")) {
        // A line break in the argument selects the multiline template even for a plain "EditValue"
        // command.
        const bool multiline = (argument && std::strchr(argument, '\n')) || StartsWith(command, "EditValueMultiline");
        return multiline ? BX_DIALOG_EDIT_VALUE_MULTILINE : BX_DIALOG_EDIT_VALUE;
    }
    if (StartsWith(command, "EditCode")) return BX_DIALOG_CODE_EDIT;
    if (StartsWith(command, "SelectValue")) return BX_DIALOG_SELECT_VALUE;
    return 0;
}

// Returns null for an unknown command, a text that does not fit, a cancelled dialog or one that
// could not be shown. An empty string is a valid answer, so callers must tell it from null.
const char* BXI_RunEditCommand(const char* command, const char* argument) {
    const WORD dialog = BXI_GetEditDialogTemplate(command, argument);
    if (!dialog) return nullptr;
    if (!LoadText(argument)) return nullptr;
    std::snprintf(g_caption, sizeof(g_caption), "%s", command);
    // While the dialog has the focus, key-up messages go to it and not to the main window.
    BXI_ReleaseAllKeys();
    DLGPROC procedure = dialog == BX_DIALOG_CODE_EDIT       ? BXI_CodeEditDialogProc
                        : dialog == BX_DIALOG_SELECT_VALUE ? BXI_SelectValueDialogProc
                                                           : BXI_EditValueDialogProc;
    if (!BXI_RunDialog(dialog, procedure)) return nullptr;
    BXI_ToUnixLineEnds(g_text);
    return g_text;
}

// Blocks until a dialog procedure calls EndDialog. The closed call follows on every path, also
// when the dialog fails to open, so the two window notifications stay paired.
bool BXI_RunDialog(WORD template_id, DLGPROC procedure) {
    const BXPlatformCallWindowLink& window = BXI_GetPlatformCallWindowLink();
    window.modal_dialog_opening();
    const INT_PTR result =
        DialogBoxParamA(window.instance(), MAKEINTRESOURCEA(template_id), window.main_window(), procedure, 0);
    window.modal_dialog_closed();
    if (result == -1) BXI_Print(BX_LOG_ERROR, "Edit dialog %u could not be shown (error %lu).", template_id, GetLastError());
    return result == IDOK;
}

INT_PTR CALLBACK BXI_EditValueDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            ShowTextAndTitle(dialog);
            return TRUE;
        case WM_COMMAND: return HandleButtons(dialog, wparam) ? TRUE : FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK BXI_CodeEditDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    constexpr LONG_PTR kWantsEverything = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    switch (message) {
        case WM_INITDIALOG: {
            ShowTextAndTitle(dialog);
            HWND edit = GetDlgItem(dialog, BX_DIALOG_EDIT_CONTROL);
            const auto previous = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BXI_CodeEditControlProc)));
            // Must be set before the messages below, which already pass through
            // BXI_CodeEditControlProc and are forwarded to this procedure. Keeping the first value
            // also rules out saving BXI_CodeEditControlProc itself, which would then call itself
            // without end.
            if (!g_system_edit_procedure) g_system_edit_procedure = previous;
            SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), FALSE);
            // In dialog units, of which four make one average character width, so 16 is a tab of
            // about four characters. A single value applies to all tab stops.
            const DWORD tab_stop = 16;
            SendMessageA(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab_stop));
            return TRUE;
        }
        case WM_GETDLGCODE:
            // A dialog procedure's return value only says whether the message was handled; the
            // actual answer travels in DWLP_MSGRESULT.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, kWantsEverything);
            return TRUE;
        case WM_KEYDOWN:
        case WM_CHAR:
            return wparam == VK_RETURN || wparam == VK_TAB ? TRUE : FALSE;
        case WM_COMMAND: return HandleButtons(dialog, wparam) ? TRUE : FALSE;
        default: return FALSE;
    }
}

// Claiming these keys keeps the dialog manager from using them for navigation, so Tab and Enter
// reach the text instead of moving the focus or pressing the default button.
LRESULT CALLBACK BXI_CodeEditControlProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    return CallWindowProcA(g_system_edit_procedure, control, message, wparam, lparam);
}

INT_PTR CALLBACK BXI_SelectValueDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(dialog, BX_DIALOG_LIST_CONTROL);
            BXTokenList items(g_text, ",");
            const int count = items.Count();
            for (int i = 0; i < count; ++i) {
                // Items longer than a token buffer (511 characters) are not listed.
                const char* item = items.GetToken(i);
                if (!item) continue;
                const LRESULT entry = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
                // Each entry remembers its token number, since its list position can differ: if
                // token 1 of three is skipped, token 2 sits at position 1. IDOK splits g_text
                // again and relies on these numbers, so the buffer must stay unchanged while the
                // dialog is open.
                if (entry >= 0) SendMessageA(list, LB_SETITEMDATA, entry, i);
            }
            SetWindowTextA(dialog, g_caption);
            SetFocus(list);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDOK: {
                    HWND list = GetDlgItem(dialog, BX_DIALOG_LIST_CONTROL);
                    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
                    const char* item = nullptr;
                    BXTokenList items(g_text, ",");
                    // With nothing selected item stays null, and OK answers with an empty text.
                    if (selected != LB_ERR) {
                        const LRESULT number = SendMessageA(list, LB_GETITEMDATA, selected, 0);
                        if (number != LB_ERR) item = items.GetToken(static_cast<int>(number));
                    }
                    // Every item fits: the token buffers are smaller than the text buffer.
                    std::snprintf(g_text, sizeof(g_text), "%s", item ? item : "");
                    EndWithButton(dialog, wparam);
                    return TRUE;
                }
                // g_text still holds the whole list here, but BXI_RunEditCommand returns null and
                // does not pass it on.
                case IDCANCEL: EndWithButton(dialog, wparam); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}
