// BX_Popup: an error report for the developer. Outside developer mode it is only logged;
// in developer mode it is shown at once until the program's init has run, and afterwards each
// distinct text once, on the main thread once core initialisation has finished, otherwise
// through the deferred queue.
#include "core/api/popup_queue.h"

#include "core/api/api_guard.h"
#include "core/api/report_text.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/util/array.h"
#include "platform/popup.h"

namespace {

// Released at process exit, like every static of the engine.
BXArray<KeyedString> g_deferred;

// Created on first use.
BXArray<BXString>& ShownTexts() {
    static BXArray<BXString> texts;
    return texts;
}

bool WasShown(const char* text) {
    const BXArray<BXString>& texts = ShownTexts();
    for (int i = 0; i < texts.Count(); ++i)
        if (BXI_IsSameString(texts[i].text, text)) return true;
    return false;
}

class PrintLock {
public:
    PrintLock() { BXI_LockCoreMutex(CORE_MUTEX_PRINT); }
    ~PrintLock() { Unlock(); }
    void Unlock() {
        if (held_) BXI_UnlockCoreMutex(CORE_MUTEX_PRINT);
        held_ = false;
    }
    PrintLock(const PrintLock&) = delete;
    PrintLock& operator=(const PrintLock&) = delete;

private:
    bool held_ = true;
};

int PopupV(int level, const char* format, va_list args) {
    const BraxoState& state = BXI_GetEngineState();
    if (level < state.min_log_level) return 0;

    PrintLock lock;
    char text[BX_FORMAT_BUFFER_SIZE];
    if (BXI_FormatReportText(text, format, args) < 0) return -1;

    if (!state.developer_mode) {
        lock.Unlock();
        BXI_Print(level, "[POPUP] %s", text);
        return BX_POPUP_ANSWER_NOT_SHOWN;
    }
    if (!state.program_initialized) {
        BXI_ShowPopup(level, text);
        return 0;
    }
    if (WasShown(text)) {
        lock.Unlock();
        if (state.core_initialized) BXI_Print(level, "[POPUP] %s", text);
        return BX_POPUP_ANSWER_OK;
    }
    ShownTexts().Push(BXString(text));
    lock.Unlock();
    BXI_Print(level, "[POPUP] %s", text);

    if (state.core_initialized && BXI_GetThreadContext().thread_id == BX_MAIN_THREAD_ID)
        return BXI_ShowPopup(level, text);
    KeyedString entry;
    entry.kind = level;
    entry.text.Set(text);
    PrintLock queue_lock;
    g_deferred.Push(entry);
    return BX_POPUP_ANSWER_NOT_SHOWN;
}

void PopupHandler(int level, const char* text) { BX_Popup(level, "%s", text); }

}  // namespace

int BX_CALL BX_Popup(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int answer = BXI_GuardApiCall("BX_Popup", 0, [&] { return PopupV(level, format, args); });
    va_end(args);
    return answer;
}

void BXI_ShowDeferredPopups() {
    if (!BXI_GetEngineState().core_initialized) return;
    BXArray<KeyedString> pending;
    {
        PrintLock lock;
        if (g_deferred.Count() == 0) return;
        for (int i = 0; i < g_deferred.Count(); ++i) pending.Push(g_deferred[i]);
        g_deferred.Clear();
    }
    for (int i = 0; i < pending.Count(); ++i) BXI_ShowPopup(pending[i].kind, pending[i].text.text);
}

int BXI_GetDeferredPopupCount() {
    PrintLock lock;
    return g_deferred.Count();
}

void BXI_InstallPopupReportHandler() {
    BXReportHandlers handlers{};
    handlers.popup = PopupHandler;
    BXI_SetReportHandlers(&handlers);
}
