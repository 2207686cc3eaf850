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
constexpr int BX_POPUP_ANSWER_TRY_AGAIN = 3;
constexpr int BX_POPUP_ANSWER_NOT_SHOWN = 4;   // popups off, or not the main thread
constexpr int BX_POPUP_ANSWER_CONTINUE = 4;
constexpr int BX_POPUP_ANSWER_YES = 5;
constexpr int BX_POPUP_ANSWER_NO = 6;

// The buttons a box offers, and the one that was pressed.
enum BXPopupButtons : int {
    BX_POPUP_BUTTONS_OK = 1,
    BX_POPUP_BUTTONS_OK_CANCEL = 2,
    BX_POPUP_BUTTONS_YES_NO_CANCEL = 3,
    BX_POPUP_BUTTONS_CANCEL_TRY_CONTINUE = 4
};
enum BXPopupButton : int {
    BX_POPUP_CLOSED = 0,
    BX_POPUP_OK = 1,
    BX_POPUP_CANCEL = 2,
    BX_POPUP_YES = 3,
    BX_POPUP_NO = 4,
    BX_POPUP_TRY_AGAIN = 5,
    BX_POPUP_CONTINUE = 6
};

int BXI_ShowPopup(int kind, const char* text);

// One box with an explicit button set (0 chooses by kind, 1 to 4 as BXPopupButtons). With the
// popup switch off the answer is 0 without a box. A set other than 0 is shown only where the policy allows it for the kind (the host: logging
// started, developer mode, kind at or above the minimum log level); otherwise, and for a set
// outside 0 to 4, the answer is 0 without a box. Cancel ends the process with exit code -1.
int BXI_ShowMessageBox(int kind, int buttons, const char* text);

// What the running host decides about popups. Until it installs its policy (and for a null
// member): boxes block the main thread, explicit button sets are never shown, and the owner
// is the main window.
struct BXPopupPolicy {
    // True: a main-thread popup goes to a thread named "Popup" and BXI_ShowPopup answers 1.
    bool (*use_popup_thread)();
    bool (*allow_explicit_buttons)(int kind);
    // True: the box is owned by the desktop rather than the main window.
    bool (*owned_by_desktop)();
};
void BXI_SetPopupPolicy(const BXPopupPolicy* policy);
const BXPopupPolicy& BXI_GetPopupPolicy();
bool BXI_IsPopupOwnedByDesktop();
// The main window, owner of boxes (an opaque system handle; null while there is none).
void BXI_SetPopupOwnerWindow(void* window);
void* BXI_GetPopupOwnerWindow();

// The popup switch: true turns every popup off.
void BXI_SetPopupsDisabled(bool disabled);
bool BXI_ArePopupsDisabled();

// Where the caption's title comes from: the current program record's title, or null while
// there is no record. Null restores "no record yet".
using BXPopupTitleSource = const char* (*)();
void BXI_SetPopupTitleSource(BXPopupTitleSource source);
BXPopupTitleSource BXI_GetPopupTitleSource();
// The caption of a popup of that kind, at most out_size - 1 characters.
void BXI_MakePopupCaption(int kind, char* out, int out_size);

// Shows one box and answers the pressed button. Null restores the system message box;
// returns the previous sink.
using BXPopupSink = BXPopupButton (*)(BXPopupButtons buttons, const char* caption, const char* text);
BXPopupSink BXI_SetPopupSink(BXPopupSink sink);

// The system's message box (the platform form). Answers BX_POPUP_OK where no one can answer.
BXPopupButton BXI_NativePopup(BXPopupButtons buttons, const char* caption, const char* text);
