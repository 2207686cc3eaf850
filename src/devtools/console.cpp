// The developer console: toggle, input line, history, completion, suggestion, clipboard and
// the console's events. The drawing is in console_draw.cpp.
//
// Rules:
// - The console listens only while logging runs in developer mode; otherwise it stays shut
//   and takes no event.
// - The input line holds at most 510 characters; every change of it rebuilds the suggestion.
// - A line that begins with "#" is the console's own (scroll to a line number); every other
//   entered line reaches the program as BX_EVENT_CONSOLE_COMMAND, on this thread, with the
//   console's own text valid during the call only.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "devtools/console_state.h"
#include "devtools/devtools_internal.h"
#include "filesystem/file_api.h"

namespace {

// Two bytes of the buffer stay out of use for characters: one holds the terminating zero and one
// is spare.
constexpr int kMaxLine = BX_CONSOLE_INPUT_SIZE - 2;  // 510 characters
constexpr int kCompareSize = 4096;
constexpr const char* kHighlight = "|#ffaa55|";
constexpr const char* kPlain = "|#ffffff|";

// The command list here and the entry store and scroll offset in BXConsole are used under
// BXConsoleLock. The input line, history and suggestion are changed without it, so key handling
// and editing belong on one thread.
BXConsoleState g_state;

// Folds only ASCII A to Z, independent of the locale; other bytes come back unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The prefix must have at least length readable characters. A length of 0 matches every text.
bool StartsWithIgnoreCase(const std::string& text, const char* prefix, size_t length) {
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

int LineLength() { return static_cast<int>(std::strlen(BXI_GetConsole().input_line)); }

// Leaves the suggestion stale so that a paste can insert many characters and rebuild once; the
// caller must call Rebuild afterwards. A full line drops the character.
void InsertAtCursor(char c) {
    BXConsole& console = BXI_GetConsole();
    const int length = LineLength();
    if (length >= kMaxLine) return;
    if (console.cursor < 0) console.cursor = 0;
    if (console.cursor > length) console.cursor = length;
    // The count includes the terminating zero. With "ac" and the cursor at 1, two bytes ("c" and
    // the zero) move right, "b" fills the gap and the cursor ends at 2.
    std::memmove(console.input_line + console.cursor + 1, console.input_line + console.cursor,
                 static_cast<size_t>(length - console.cursor + 1));
    console.input_line[console.cursor++] = c;
}

// Closes the gap by moving the tail and its terminating zero one place left. Neither the cursor
// nor the suggestion is updated, so the caller does both. A position at the end of the line
// deletes nothing.
void DeleteAt(int position) {
    BXConsole& console = BXI_GetConsole();
    const int length = LineLength();
    if (position < 0 || position >= length) return;
    std::memmove(console.input_line + position, console.input_line + position + 1,
                 static_cast<size_t>(length - position));
}

void Rebuild() { BXI_UpdateConsoleSuggestion(BXI_GetConsole().input_line); }

int StoredEntries() {
    BXConsoleLock lock;
    return BXI_GetConsole().store.Count();
}

void ScrollBy(int amount) {
    BXConsoleLock lock;
    BXI_GetConsole().scroll_offset += amount;
}

// The offset counts back from the newest entry: Ctrl+End sets 0 and Ctrl+Home sets the number of
// stored entries. No limit is applied here or in ScrollBy.
void ScrollTo(int offset) {
    BXConsoleLock lock;
    BXI_GetConsole().scroll_offset = offset;
}

void Submit() {
    BXConsole& console = BXI_GetConsole();
    BXConsoleState& s = g_state;
    const std::string line = console.input_line;
    BXI_WriteLog(BX_LOG_INFO, (line + "\n").c_str());
    // While browsing, the last history entry is the unfinished line that HistoryUp parked there.
    // It is removed first, so that only the submitted line is kept.
    if (s.browsing) {
        if (!s.history.empty()) s.history.pop_back();
        s.browsing = false;
    }
    s.history.push_back(line);
    // One past the newest entry means that nothing is being browsed; the next HistoryUp steps back
    // from here.
    s.history_index = static_cast<int>(s.history.size());
    if (!line.empty() && line[0] == '#') {
        // Turns a line number into an offset from the newest entry: with 200 stored entries,
        // "#150" scrolls to 50. Text that is not a number reads as 0. The line is then taken out
        // of the history again.
        ScrollTo(StoredEntries() - std::atoi(line.c_str() + 1));
        s.history.pop_back();
        s.history_index = static_cast<int>(s.history.size());
    } else {
        BX_Event event;
        BXI_InitEvent(&event, BX_EVENT_CONSOLE_COMMAND);
        event.payload.console_command.line = console.input_line;
        BXI_DispatchEvent(&event);
    }
    // The event carries a pointer to this buffer, so it may be cleared only after the dispatch has
    // returned.
    console.input_line[0] = '\0';
    console.cursor = 0;
    Rebuild();
}

// The first press parks the current line at the end of the history, so browsing can return to it.
// With entries a, b and index 2, the list becomes a, b, draft; this press shows b and leaves the
// index at 0, and the next shows a.
void HistoryUp() {
    BXConsoleState& s = g_state;
    if (s.history.empty()) return;
    if (!s.browsing) {
        s.history.push_back(BXI_GetConsole().input_line);
        s.browsing = true;
        if (s.history_index > 0) --s.history_index;
    }
    const int count = static_cast<int>(s.history.size());
    if (s.history_index >= count) s.history_index = count - 1;
    const std::string entry = s.history[static_cast<size_t>(s.history_index)];
    BXI_SetConsoleInputLine(entry.c_str());
    if (s.history_index > 0) --s.history_index;
}

void HistoryDown() {
    BXConsoleState& s = g_state;
    const int count = static_cast<int>(s.history.size());
    // When nothing is being browsed the index equals the count, so Down does nothing.
    if (count == 0 || s.history_index >= count) return;
    const std::string entry = s.history[static_cast<size_t>(s.history_index)];
    BXI_SetConsoleInputLine(entry.c_str());
    // After the last entry, which is the parked line, the index wraps to 0 and the next press
    // shows the oldest entry.
    s.history_index = (s.history_index + 1) % count;
}

void Paste() {
    const char* text = BX_CallFunction("Clipboard_GetText", nullptr);
    if (text && *text) {
        // Only the first line of the clipboard is taken, so a paste can never submit. The length
        // is measured again for each character, which stops the paste when the line is full.
        for (const char* c = text; *c && *c != '\n' && *c != '\r' && LineLength() < kMaxLine; ++c) InsertAtCursor(*c);
    }
    Rebuild();
}

// A line being typed takes precedence; only with an empty input line is the whole stored log
// copied. The log is gathered under the lock, and the clipboard is called after its release.
void Copy() {
    const BXConsole& console = BXI_GetConsole();
    if (console.input_line[0]) {
        BX_CallFunction("Clipboard_SetText", console.input_line);
        return;
    }
    std::string all;
    {
        BXConsoleLock lock;
        for (int i = 0; i < console.store.Count(); ++i)
            if (console.store[i].text) all += console.store[i].text;
    }
    BX_CallFunction("Clipboard_SetText", all.c_str());
}

// Key-down while the console is open: 1 when the console keeps the key from the program.
int KeyDown(int code) {
    BXConsole& console = BXI_GetConsole();
    BXConsoleState& s = g_state;
    const bool ctrl = s.ctrl_held;
    const int length = LineLength();
    switch (code) {
    case BX_INPUT_CONTROL:
        s.ctrl_held = true;
        return 1;
    case BX_INPUT_DELETE:
        DeleteAt(console.cursor);
        Rebuild();
        break;
    case BX_INPUT_HOME:
        if (ctrl) ScrollTo(StoredEntries());
        else console.cursor = 0;
        break;
    case BX_INPUT_END:
        if (ctrl) ScrollTo(0);
        else console.cursor = length;
        break;
    case BX_INPUT_LEFT:
        if (console.cursor > 0) --console.cursor;
        break;
    case BX_INPUT_RIGHT:
        if (console.cursor < length) ++console.cursor;
        break;
    case BX_INPUT_PAGEUP:
        ScrollBy(10);
        break;
    case BX_INPUT_PAGEDOWN:
        ScrollBy(-10);
        break;
    case BX_INPUT_TAB:
        // With Tab as the toggle key, Tab only toggles.
        if (console.toggle_key != BX_INPUT_TAB) {
            if (const char* completion = BXI_FindConsoleCompletion(console.input_line)) {
                // The completion points into the command list, so it is copied before the input
                // line and the suggestion are changed.
                const std::string copy = completion;
                BXI_SetConsoleInputLine(copy.c_str());
            }
        }
        break;
    case BX_INPUT_UP:
        if (ctrl) ScrollBy(1);
        else HistoryUp();
        break;
    case BX_INPUT_DOWN:
        if (ctrl) ScrollBy(-1);
        else HistoryDown();
        break;
    case 'V':
        if (ctrl) {
            Paste();
            return 1;
        }
        break;
    case 'C':
        if (ctrl) {
            Copy();
            return 1;
        }
        break;
    default:
        break;
    }
    // Plain keys act on the console but are still passed on to the program; with Ctrl held, every
    // key is kept from it.
    return ctrl ? 1 : 0;
}

}  // namespace

BXConsoleState& BXI_GetConsoleState() { return g_state; }

bool BXI_IsConsoleActive() { return BXI_GetConsole().started.load() && BXI_GetEngineState().developer_mode; }

// Without a mutex the lock does nothing. BXI_RegisterConsoleCommand calls
// BXI_FindConsoleCompletion while holding it, so the mutex must allow its owner to lock it again.
BXConsoleLock::BXConsoleLock() : mutex_(BXI_GetConsole().mutex) {
    if (mutex_) BX_Threading_LockMutex(mutex_);
}
BXConsoleLock::~BXConsoleLock() {
    if (mutex_) BX_Threading_UnlockMutex(mutex_);
}

void BXI_ToggleConsole() {
    BXConsole& console = BXI_GetConsole();
    BraxoState& state = BXI_GetEngineState();
    // A release of Ctrl that never reached the console would otherwise make later keys act as Ctrl
    // combinations.
    g_state.ctrl_held = false;
    if (BXI_IsConsoleActive()) {
        console.open = !console.open;
        if (state.program) state.program->video.console_open = console.open ? 1 : 0;
    } else {
        console.open = false;
    }
}

int BXI_HandleConsoleEvent(const BX_Event* event) {
    if (!event || !BXI_IsConsoleActive()) return 0;
    switch (event->type) {
    case BX_EVENT_CHARACTER: {
        const int c = static_cast<int>(event->payload.character.character & 0xFF);
        BXConsole& console = BXI_GetConsole();
        // Code 8 is Backspace and 13 is Enter. Other control codes, such as the one Ctrl+V
        // produces, change nothing but are still kept from the program.
        if (c == 8) {
            if (console.cursor > 0) {
                DeleteAt(console.cursor - 1);
                --console.cursor;
                Rebuild();
            }
        } else if (c == 13) {
            Submit();
        } else if (c >= 32 && c <= 127 && LineLength() < kMaxLine) {
            InsertAtCursor(static_cast<char>(c));
            Rebuild();
        }
        return 1;
    }
    case BX_EVENT_KEY_DOWN:
        return KeyDown(event->payload.key.code);
    case BX_EVENT_KEY_UP:
        if (event->payload.key.code == BX_INPUT_CONTROL) g_state.ctrl_held = false;
        return 0;
    case BX_EVENT_POINTER_WHEEL:
        // One wheel notch is 120 units, so a delta of 240 scrolls by two; the integer division
        // drops anything smaller than a notch.
        ScrollBy(event->payload.pointer.wheel_delta / 120);
        return 1;
    case BX_EVENT_POINTER_DOWN:
        // A click acts only once the console is practically fully open, but it is consumed at any
        // stage.
        if (g_state.open_amount >= 0.99f) BXI_CopyConsoleLineAt(event->payload.pointer.y);
        return 1;
    case BX_EVENT_POINTER_MOVE:
    case BX_EVENT_POINTER_UP:
        return 1;
    default:
        return 0;
    }
}

// Null clears the line; otherwise the cursor goes to the end. Text above 510 characters is refused
// whole, leaving the old line and suggestion in place. The text must not overlap the input buffer.
void BXI_SetConsoleInputLine(const char* text) {
    BXConsole& console = BXI_GetConsole();
    if (!text) {
        console.input_line[0] = '\0';
        console.cursor = 0;
    } else {
        const size_t length = std::strlen(text);
        if (length >= static_cast<size_t>(kMaxLine + 1)) return;
        std::memcpy(console.input_line, text, length + 1);
        console.cursor = static_cast<int>(length);
    }
    Rebuild();
}

// A command that starts with the text, ignoring case, wins over one that merely contains it in
// exact case, whatever their order. With "set fps" and "fps" registered, "fps" gives "fps" and
// "ps" gives "set fps". Empty text gives the first command. The result stays owned by the list and
// is invalid after BXI_ResetConsole.
const char* BXI_FindConsoleCompletion(const char* text) {
    if (!text) text = "";
    const size_t length = std::strlen(text);
    BXConsoleLock lock;
    const char* containing = nullptr;
    for (const auto& command : g_state.commands) {
        if (command->text.size() < length) continue;
        if (StartsWithIgnoreCase(command->text, text, length)) return command->text.c_str();
        if (!containing && command->text.find(text) != std::string::npos) containing = command->text.c_str();
    }
    return containing;
}

void BXI_UpdateConsoleSuggestion(const char* line) {
    BXConsoleState& s = g_state;
    s.has_suggestion = false;
    s.suggestion.clear();
    // This also guarantees a non-empty needle, without which the highlighting loop below would
    // find the same position forever.
    if (!line || !*line) return;
    const size_t length = std::strlen(line);
    const std::string needle = line;
    std::string highlighted = kHighlight;
    highlighted += needle;
    highlighted += kPlain;

    int matches = 0;
    bool exact = false;
    const BXConsoleCommand* selected = nullptr;
    std::string pieces;
    {
        BXConsoleLock lock;
        for (const auto& command : s.commands) {
            const std::string& text = command->text;
            if (text.size() < length) continue;
            const bool contains = text.find(needle) != std::string::npos;
            // Below three characters only a prefix counts, which keeps short input from matching
            // nearly everything: "fp" does not offer "set fps", but "fps" does.
            if (!StartsWithIgnoreCase(text, line, length) && !(length >= 3 && contains)) continue;
            ++matches;
            if (!selected) selected = command.get();
            if (text == needle) {
                selected = command.get();
                exact = true;
            }
            if (contains) {
                std::string piece;
                size_t from = 0;
                // Copies the text between hits and puts the highlighted needle in place of each
                // hit. For "aXbXc" and "X" this gives a, X, b, X, c with both X coloured; the
                // append after the loop adds the final c.
                for (size_t at; (at = text.find(needle, from)) != std::string::npos; from = at + length) {
                    piece.append(text, from, at - from);
                    piece += highlighted;
                }
                piece.append(text, from, std::string::npos);
                pieces += piece;
            } else {
                // Reached when the prefix matches only by ignoring case. The command's own
                // spelling is coloured, so "SET" highlights "set" in "set fps".
                pieces += kHighlight;
                pieces.append(text, 0, length);
                pieces += kPlain;
                pieces.append(text, length, std::string::npos);
            }
            pieces += ' ';
        }
        if (pieces.empty()) return;
        s.suggestion = "Autocomplete (tab): " + pieces;
        // The description is shown only when it is clear which command is meant: a single match,
        // or an exact one among several.
        if ((matches == 1 || exact) && selected && !selected->description.empty())
            s.suggestion += "\n\n" + selected->description;
    }
    s.has_suggestion = true;
}

void BXI_RegisterConsoleCommand(const char* text, const char* description) {
    if (!text) return;
    if (!BX_FileSystem_IsPathValid(text)) {
        BXI_Popup(BX_LOG_WARNING, "Invalid autocompletion string registered: '%s' is not allowed.", text);
        return;
    }
    // One hold of the lock for the lookup and the append, so two threads registering the same
    // text cannot both append it.
    BXConsoleLock lock;
    if (BXI_FindConsoleCompletion(text)) return;
    // Each command has its own allocation, so text pointers handed out earlier survive growth of
    // the list.
    auto command = std::make_unique<BXConsoleCommand>();
    command->text = text;
    if (description) command->description = description;
    g_state.commands.push_back(std::move(command));
}

// Null counts as empty, and an empty part is found in any text. Both strings are compared only up
// to their first 4095 characters.
bool BXI_ContainsTextIgnoreCase(const char* text, const char* part) {
    char a[kCompareSize], b[kCompareSize];
    auto copy = [](char* out, const char* in) {
        size_t n = 0;
        if (in)
            for (; in[n] && n < kCompareSize - 1; ++n) out[n] = Lower(in[n]);
        out[n] = '\0';
    };
    copy(a, text);
    copy(b, part);
    return std::strstr(a, b) != nullptr;
}

void BXI_AdvanceConsole(float seconds) {
    BXConsole& console = BXI_GetConsole();
    BXConsoleState& s = g_state;
    // A full opening or closing takes a quarter of a second: a 0.05 second frame moves the amount
    // by 0.2.
    const float step = 4.0f * seconds;
    s.open_amount += (console.open || console.overlay) ? step : -step;
    if (s.open_amount < 0.0f) s.open_amount = 0.0f;
    if (s.open_amount > 1.0f) s.open_amount = 1.0f;
    s.blink += seconds;
    // Subtracting instead of zeroing keeps the remainder, so 0.98 plus 0.05 continues at about
    // 0.03 and the blink rhythm holds.
    if (s.blink > 1.0f) s.blink -= 1.0f;
}

// The suggestion is borrowed, not copied, and is valid only until the next rebuild or reset; it is
// null when there is none.
BXConsoleView BXI_GetConsoleView() {
    const BXConsoleState& s = g_state;
    BXConsoleView view{};
    view.open_amount = s.open_amount;
    view.blink = s.blink;
    view.ctrl_held = s.ctrl_held;
    view.suggestion = s.has_suggestion ? s.suggestion.c_str() : nullptr;
    view.history_count = static_cast<int>(s.history.size());
    BXConsoleLock lock;
    view.command_count = static_cast<int>(s.commands.size());
    return view;
}

void BXI_SetConsoleOpenAmount(float amount) { g_state.open_amount = amount; }

// Resets only the state held here; the input line, the open flag and the stored entries in
// BXConsole are left alone. The lock covers the command list, which other threads may be
// registering into.
void BXI_ResetConsole() {
    BXConsoleLock lock;
    g_state.open_amount = 0.0f;
    g_state.blink = 0.0f;
    g_state.ctrl_held = false;
    g_state.font_fetched = false;
    g_state.font = nullptr;
    g_state.history.clear();
    g_state.history_index = 0;
    g_state.browsing = false;
    g_state.commands.clear();
    g_state.has_suggestion = false;
    g_state.suggestion.clear();
}
