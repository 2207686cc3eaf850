/*
 * Formats the engine's log lines, debug lines and popups and passes each text to the handler
 * installed for it. A report loads the handler set once, formats its arguments, then calls one
 * function of that set. Installing builds a complete new set first and publishes it with a single
 * atomic store, so reporting takes no lock.
 */
#include "base/report.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "base/util/strings.h"

namespace {

void DefaultPrint(int level, const char* text) {
    // Levels run from INFO 0 to SYSTEM 3, so this drops INFO but prints SYSTEM lines along with
    // warnings and errors.
    if (level >= BX_LOG_WARNING) std::fprintf(stderr, "[%s] %s\n", BXI_GetLogLevelName(level), text);
}
void DefaultPrintDebug(const char*) {}
void DefaultPopup(int level, const char* text) { std::fprintf(stderr, "[POPUP] %s\n", text); }
bool DefaultIsDeveloperMode() { return false; }

const BXReportHandlers kDefaults = {DefaultPrint, DefaultPrintDebug, DefaultPopup, DefaultIsDeveloperMode};

// Handlers are swapped as a whole so that a reporting thread never sees half a set.
std::atomic<const BXReportHandlers*> g_handlers{&kDefaults};
// Two slots used in turn: the set being filled is not the one currently published.
BXReportHandlers g_installed[2];
int g_next_slot = 0;

// Formats into a stack buffer, or the heap for long texts, and hands the text on.
template <typename Sink>
void FormatAndSend(const char* format, va_list args, Sink sink) {
    char buffer[4096];
    char* text = BXI_FormatTextV(buffer, format, args);
    sink(text);
    // The text ends with this call on either path, so a handler that keeps it must copy it.
    if (text != buffer) delete[] text;
}

}  // namespace

const char* BXI_GetLogLevelName(int level) {
    switch (level) {
        case BX_LOG_INFO: return "INFO";
        case BX_LOG_WARNING: return "WARNING";
        case BX_LOG_ERROR: return "ERROR";
        case BX_LOG_SYSTEM: return "SYSTEM";
        default: return "UNKNOWN";
    }
}

const BXReportHandlers& BXI_GetReportHandlers() { return *g_handlers.load(); }

void BXI_SetReportHandlers(const BXReportHandlers* handlers) {
    if (!handlers) {
        // Handlers installed earlier are forgotten here: a partial set installed next is completed
        // from the defaults.
        g_handlers.store(&kDefaults);
        return;
    }
    const BXReportHandlers* current = g_handlers.load();
    BXReportHandlers& slot = g_installed[g_next_slot];
    g_next_slot ^= 1;
    // Gaps are filled from the current set: installing only print, then only popup, leaves slot 1
    // with both.
    slot.print = handlers->print ? handlers->print : current->print;
    slot.print_debug = handlers->print_debug ? handlers->print_debug : current->print_debug;
    slot.popup = handlers->popup ? handlers->popup : current->popup;
    slot.is_developer_mode = handlers->is_developer_mode ? handlers->is_developer_mode : current->is_developer_mode;
    g_handlers.store(&slot);
}

void BXI_Print(int level, const char* format, ...) {
    const BXReportHandlers* h = g_handlers.load();
    va_list args;
    va_start(args, format);
    FormatAndSend(format, args, [&](const char* text) { h->print(level, text); });
    va_end(args);
}

void BXI_PrintDebug(const char* format, ...) {
    // The text is formatted even when the handler discards it, as the default one does.
    const BXReportHandlers* h = g_handlers.load();
    va_list args;
    va_start(args, format);
    FormatAndSend(format, args, [&](const char* text) { h->print_debug(text); });
    va_end(args);
}

void BXI_Popup(int level, const char* format, ...) {
    const BXReportHandlers* h = g_handlers.load();
    va_list args;
    va_start(args, format);
    FormatAndSend(format, args, [&](const char* text) { h->popup(level, text); });
    va_end(args);
}

bool BXI_IsDeveloperMode() { return g_handlers.load()->is_developer_mode(); }
