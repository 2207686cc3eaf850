// The modal edit dialogs of the developer tools: one-line and multi-line "Edit Value", "Select
// Value" (a list) and "Code edit" (fixed-pitch font, Tab and Enter go into the text), built
// from the program's dialog templates 104 to 107 and owned by the main window.
//
// Rules:
// - Main thread only; one dialog at a time. One 4096-byte text buffer serves all of them: it
//   holds the text shown ("\r\n" line ends) and, after OK, the answer ("\n" line ends), valid
//   until the next edit command.
// - The dialog's title is the command text (at most 511 characters).
// - A text that would not fit the buffer after its line ends became "\r\n" is refused with a
//   log line (null answer) rather than cut or overrun.
#pragma once

#include <windows.h>

constexpr int BX_DIALOG_TEXT_SIZE = 4096;
constexpr int BX_DIALOG_CAPTION_SIZE = 512;
constexpr int BX_DIALOG_EDIT_CONTROL = 1001;
constexpr int BX_DIALOG_LIST_CONTROL = 1002;
constexpr WORD BX_DIALOG_EDIT_VALUE = 104;
constexpr WORD BX_DIALOG_EDIT_VALUE_MULTILINE = 105;
constexpr WORD BX_DIALOG_SELECT_VALUE = 106;
constexpr WORD BX_DIALOG_CODE_EDIT = 107;

// What the edit command's text makes of it: 0 not an edit command, else the template.
WORD BXI_GetEditDialogTemplate(const char* command, const char* argument);
// Runs the dialog for an edit command ("EditValue...", "EditCode...", "SelectValue...");
// answers the text buffer after OK, null after Cancel or for a command that is not one.
const char* BXI_RunEditCommand(const char* command, const char* argument);

// True when the dialog ended with OK.
bool BXI_RunDialog(WORD template_id, DLGPROC procedure);
INT_PTR CALLBACK BXI_EditValueDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK BXI_CodeEditDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK BXI_SelectValueDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK BXI_CodeEditControlProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam);

// "\r\n" and then every lone "\r" become "\n", in place.
void BXI_ToUnixLineEnds(char* text);
