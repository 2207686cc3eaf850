// Whether, where and how a popup is shown; the box itself is the sink's.
#include "platform/popup.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/report.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "base/util/strings.h"
#include "platform/process.h"

namespace {

// Decides whether a message box may appear, builds its caption and button set, and turns the
// pressed button into an answer code. BXI_ShowPopup filters by the switch and the calling thread,
// then hands the text to a new thread or goes on directly; both ways end in BXI_ShowMessageBox,
// which calls the sink. The switch, title source, sink and owner window are atomics, while the
// policy is a plain struct read without a lock.
constexpr int kCaptionSize = 512;

std::atomic<bool> g_disabled{false};
std::atomic<BXPopupTitleSource> g_title_source{nullptr};
std::atomic<BXPopupSink> g_sink{BXI_NativePopup};
std::atomic<void*> g_owner_window{nullptr};

bool Never() { return false; }
bool NeverForKind(int) { return false; }
const BXPopupPolicy kDefaultPolicy = {Never, NeverForKind, Never};
BXPopupPolicy g_policy = kDefaultPolicy;

// A box handed to a "Popup" thread; the thread owns the request and its text.
struct PopupRequest {
    int32_t kind;
    char* text;
};

void BX_CALL PopupThread(void* user_data) {
    auto* request = static_cast<PopupRequest*>(user_data);
    // Goes straight to BXI_ShowMessageBox, because BXI_ShowPopup only logs when it runs off the
    // main thread. The answer is dropped: the caller already got its OK when the thread started.
    BXI_ShowMessageBox(request->kind, 0, request->text);
    std::free(request->text);
    delete request;
}

BXPopupButtons ButtonsForKind(int kind) {
    if (kind == BX_LOG_WARNING || kind == BX_LOG_ERROR) return BX_POPUP_BUTTONS_OK_CANCEL;
    if (kind == BX_LOG_SYSTEM) return BX_POPUP_BUTTONS_YES_NO_CANCEL;
    return BX_POPUP_BUTTONS_OK;
}

}  // namespace

void BXI_SetPopupsDisabled(bool disabled) { g_disabled.store(disabled); }
bool BXI_ArePopupsDisabled() { return g_disabled.load(); }

void BXI_SetPopupTitleSource(BXPopupTitleSource source) { g_title_source.store(source); }
BXPopupTitleSource BXI_GetPopupTitleSource() { return g_title_source.load(); }

void BXI_MakePopupCaption(int kind, char* out, int out_size) {
    if (!out || out_size < 1) return;
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread swaps the source.
    BXPopupTitleSource source = g_title_source.load();
    const char* title = source ? source() : nullptr;
    const char* suffix = kind == BX_LOG_WARNING ? " - Warning"
                         : (kind == BX_LOG_ERROR || kind == BX_LOG_SYSTEM) ? " - Error"
                                                                           : "";
    // A null or empty title falls back to the fixed name, so a warning then reads "BRAXO -
    // Warning". snprintf cuts a long caption and still terminates it.
    std::snprintf(out, static_cast<size_t>(out_size), "%s%s", title && *title ? title : "BRAXO", suffix);
}

BXPopupSink BXI_SetPopupSink(BXPopupSink sink) { return g_sink.exchange(sink ? sink : BXI_NativePopup); }

const BXPopupPolicy& BXI_GetPopupPolicy() { return g_policy; }

void BXI_SetPopupPolicy(const BXPopupPolicy* policy) {
    // Starting from the defaults means that a member left null gets its default, not the function
    // installed before. The members can therefore be called without a null test.
    g_policy = kDefaultPolicy;
    if (!policy) return;
    if (policy->use_popup_thread) g_policy.use_popup_thread = policy->use_popup_thread;
    if (policy->allow_explicit_buttons) g_policy.allow_explicit_buttons = policy->allow_explicit_buttons;
    if (policy->owned_by_desktop) g_policy.owned_by_desktop = policy->owned_by_desktop;
}

bool BXI_IsPopupOwnedByDesktop() { return g_policy.owned_by_desktop(); }
void BXI_SetPopupOwnerWindow(void* window) { g_owner_window.store(window); }
void* BXI_GetPopupOwnerWindow() { return g_owner_window.load(); }

int BXI_ShowMessageBox(int kind, int buttons, const char* text) {
    // The popup switch silences every engine box, the callers' own button sets included: an
    // unattended run must never wait for a button.
    if (g_disabled.load()) return BX_POPUP_ANSWER_NONE;
    // The range test comes before the cast to BXPopupButtons below. Set 0 passes here and skips
    // the policy question, which concerns explicit sets only.
    if (buttons < 0 || buttons > BX_POPUP_BUTTONS_CANCEL_TRY_CONTINUE) return BX_POPUP_ANSWER_NONE;
    if (buttons != 0 && !g_policy.allow_explicit_buttons(kind)) return BX_POPUP_ANSWER_NONE;
    char caption[kCaptionSize];
    BXI_MakePopupCaption(kind, caption, kCaptionSize);
    const BXPopupButtons set = buttons ? static_cast<BXPopupButtons>(buttons) : ButtonsForKind(kind);
    switch (g_sink.load()(set, caption, text ? text : "")) {
        case BX_POPUP_OK: return BX_POPUP_ANSWER_OK;
        case BX_POPUP_YES: return BX_POPUP_ANSWER_YES;
        case BX_POPUP_NO: return BX_POPUP_ANSWER_NO;
        case BX_POPUP_TRY_AGAIN: return BX_POPUP_ANSWER_TRY_AGAIN;
        case BX_POPUP_CONTINUE: return BX_POPUP_ANSWER_CONTINUE;
        // The return matters only when a replaced exit handler comes back; the standard ending
        // does not.
        case BX_POPUP_CANCEL: BXI_ExitProcess(-1); return BX_POPUP_ANSWER_NONE;
        default: return BX_POPUP_ANSWER_NONE;
    }
}

int BXI_ShowPopup(int kind, const char* text) {
    if (g_disabled.load()) return BX_POPUP_ANSWER_NOT_SHOWN;
    if (!text) text = "";
    if (BXI_GetThreadContext().thread_id != BX_MAIN_THREAD_ID) {
        // The text is passed as an argument, not as the format, so a percent sign in it is printed
        // as it stands.
        BXI_Print(kind, "%s", text);
        return BX_POPUP_ANSWER_NOT_SHOWN;
    }
    if (g_policy.use_popup_thread()) {
        // The caller's text may be gone before the new thread reads it, so the request carries its
        // own copy.
        auto* request = new PopupRequest{kind, BXI_DuplicateString(text)};
        // A nonzero result hands the request to the thread, which frees it; touching it here
        // afterwards would race with that. On 0 it is freed below and the box blocks the main
        // thread instead.
        if (BX_Threading_CreateThread("Popup", PopupThread, request, 0) != 0) return BX_POPUP_ANSWER_OK;
        std::free(request->text);
        delete request;
    }
    return BXI_ShowMessageBox(kind, 0, text);
}
