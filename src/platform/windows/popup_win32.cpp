// The system message box. Its owner is the main window, or the desktop where the host's policy
// says so (boxes on a "Popup" thread, a fullscreen display); none before the main window exists.
#include <windows.h>

#include "platform/popup.h"

BXPopupButton BXI_NativePopup(BXPopupButtons buttons, const char* caption, const char* text) {
    UINT style = buttons == BX_POPUP_BUTTONS_OK_CANCEL              ? MB_OKCANCEL
                 : buttons == BX_POPUP_BUTTONS_YES_NO_CANCEL        ? MB_YESNOCANCEL
                 : buttons == BX_POPUP_BUTTONS_CANCEL_TRY_CONTINUE ? MB_CANCELTRYCONTINUE
                                                                    : MB_OK;
    HWND owner = BXI_IsPopupOwnedByDesktop() ? GetDesktopWindow() : static_cast<HWND>(BXI_GetPopupOwnerWindow());
    switch (MessageBoxA(owner, text, caption, style)) {
        case IDOK: return BX_POPUP_OK;
        case IDCANCEL: return BX_POPUP_CANCEL;
        case IDYES: return BX_POPUP_YES;
        case IDNO: return BX_POPUP_NO;
        case IDTRYAGAIN: return BX_POPUP_TRY_AGAIN;
        case IDCONTINUE: return BX_POPUP_CONTINUE;
        default: return BX_POPUP_CLOSED;
    }
}
