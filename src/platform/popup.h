// Popups: the message boxes through which the engine tells the user about start-up failures
// and errors.
//
// Rules:
// - A popup has a kind, which is a log level (0 plain, 1 warning, 2 and 3 error), and a text.
// - With the popup switch off (the feature NO_POPUPS) nothing is shown and nothing is logged.
// - Boxes are shown only on the main thread (engine thread id 1). On any other thread the text
//   is only logged at the kind's level.
// - The caption is the program title ("BRAXO" before there is a program record), followed by
//   " - Warning" for kind 1 and " - Error" for kinds 2 and 3. Kind 0 offers OK, kinds 1 and 2
//   OK and Cancel, kind 3 Yes, No and Cancel.
// - Cancel ends the process with exit code -1 (BXI_ExitProcess).
// - The box itself comes from the popup sink: the system message box unless a test installs a
//   recording sink. The caller keeps its own locks while the sink runs.
#pragma once

// What BXI_ShowPopup answers.
constexpr int BX_POPUP_ANSWER_NONE = 0;        // an unmapped button
constexpr int BX_POPUP_ANSWER_OK = 1;
constexpr int BX_POPUP_ANSWER_NOT_SHOWN = 4;   // popups off, or not the main thread
constexpr int BX_POPUP_ANSWER_YES = 5;
constexpr int BX_POPUP_ANSWER_NO = 6;

// The buttons a box offers, and the one that was pressed.
enum BXPopupButtons : int {
    BX_POPUP_BUTTONS_OK = 1,
    BX_POPUP_BUTTONS_OK_CANCEL = 2,
    BX_POPUP_BUTTONS_YES_NO_CANCEL = 3
};
enum BXPopupButton : int { BX_POPUP_CLOSED = 0, BX_POPUP_OK = 1, BX_POPUP_CANCEL = 2, BX_POPUP_YES = 3, BX_POPUP_NO = 4 };

int BXI_ShowPopup(int kind, const char* text);

// The popup switch: true turns every popup off.
void BXI_SetPopupsDisabled(bool disabled);
bool BXI_ArePopupsDisabled();

// Where the caption's title comes from: the current program record's title, or null while
// there is no record. Null restores "no record yet".
using BXPopupTitleSource = const char* (*)();
void BXI_SetPopupTitleSource(BXPopupTitleSource source);
// The caption of a popup of that kind, at most out_size - 1 characters.
void BXI_MakePopupCaption(int kind, char* out, int out_size);

// Shows one box and answers the pressed button. Null restores the system message box;
// returns the previous sink.
using BXPopupSink = BXPopupButton (*)(BXPopupButtons buttons, const char* caption, const char* text);
BXPopupSink BXI_SetPopupSink(BXPopupSink sink);

// The system's message box (the platform form). Answers BX_POPUP_OK where no one can answer.
BXPopupButton BXI_NativePopup(BXPopupButtons buttons, const char* caption, const char* text);
