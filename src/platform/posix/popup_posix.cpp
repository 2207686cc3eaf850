// The native test build has no message box: the popup goes to standard error and counts as
// answered with OK, so that nothing waits for a user.
#include <cstdio>

#include "platform/popup.h"

BXPopupButton BXI_NativePopup(BXPopupButtons buttons, const char* caption, const char* text) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return buttons == BX_POPUP_BUTTONS_YES_NO_CANCEL ? BX_POPUP_YES : BX_POPUP_OK;
}
