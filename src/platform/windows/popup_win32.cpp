// The system message box. No owner window: the box must work before the main window exists
// and while it is fullscreen.
#include <windows.h>

#include "platform/popup.h"

BXPopupButton BXI_NativePopup(BXPopupButtons buttons, const char* caption, const char* text) {
    UINT style = buttons == BX_POPUP_BUTTONS_OK_CANCEL       ? MB_OKCANCEL
                 : buttons == BX_POPUP_BUTTONS_YES_NO_CANCEL ? MB_YESNOCANCEL
                                                             : MB_OK;
    switch (MessageBoxA(nullptr, text, caption, style)) {
        case IDOK: return BX_POPUP_OK;
        case IDCANCEL: return BX_POPUP_CANCEL;
        case IDYES: return BX_POPUP_YES;
        case IDNO: return BX_POPUP_NO;
        default: return BX_POPUP_CLOSED;
    }
}
