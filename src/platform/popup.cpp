// Whether, where and how a popup is shown; the box itself is the sink's.
#include "platform/popup.h"

#include <atomic>
#include <cstdio>

#include "base/report.h"
#include "base/threading/thread_context.h"
#include "platform/process.h"

namespace {

constexpr int kCaptionSize = 512;

std::atomic<bool> g_disabled{false};
std::atomic<BXPopupTitleSource> g_title_source{nullptr};
std::atomic<BXPopupSink> g_sink{BXI_NativePopup};

BXPopupButtons ButtonsForKind(int kind) {
    if (kind == BX_LOG_WARNING || kind == BX_LOG_ERROR) return BX_POPUP_BUTTONS_OK_CANCEL;
    if (kind == BX_LOG_SYSTEM) return BX_POPUP_BUTTONS_YES_NO_CANCEL;
    return BX_POPUP_BUTTONS_OK;
}

}  // namespace

void BXI_SetPopupsDisabled(bool disabled) { g_disabled.store(disabled); }
bool BXI_ArePopupsDisabled() { return g_disabled.load(); }

void BXI_SetPopupTitleSource(BXPopupTitleSource source) { g_title_source.store(source); }

void BXI_MakePopupCaption(int kind, char* out, int out_size) {
    if (!out || out_size < 1) return;
    BXPopupTitleSource source = g_title_source.load();
    const char* title = source ? source() : nullptr;
    const char* suffix = kind == BX_LOG_WARNING ? " - Warning"
                         : (kind == BX_LOG_ERROR || kind == BX_LOG_SYSTEM) ? " - Error"
                                                                           : "";
    std::snprintf(out, static_cast<size_t>(out_size), "%s%s", title && *title ? title : "BRAXO", suffix);
}

BXPopupSink BXI_SetPopupSink(BXPopupSink sink) { return g_sink.exchange(sink ? sink : BXI_NativePopup); }

int BXI_ShowPopup(int kind, const char* text) {
    if (g_disabled.load()) return BX_POPUP_ANSWER_NOT_SHOWN;
    if (!text) text = "";
    if (BXI_GetThreadContext().thread_id != BX_MAIN_THREAD_ID) {
        BXI_Print(kind, "%s", text);
        return BX_POPUP_ANSWER_NOT_SHOWN;
    }
    char caption[kCaptionSize];
    BXI_MakePopupCaption(kind, caption, kCaptionSize);
    switch (g_sink.load()(ButtonsForKind(kind), caption, text)) {
        case BX_POPUP_OK: return BX_POPUP_ANSWER_OK;
        case BX_POPUP_YES: return BX_POPUP_ANSWER_YES;
        case BX_POPUP_NO: return BX_POPUP_ANSWER_NO;
        case BX_POPUP_CANCEL: BXI_ExitProcess(-1); return BX_POPUP_ANSWER_NONE;
        default: return BX_POPUP_ANSWER_NONE;
    }
}
