// Drawing the developer console, and copying the line under the pointer, which walks the
// stored lines exactly as the drawing lays them out.
//
// Rules:
// - Drawn every frame after everything else, under PRINT and then "BX_CONSOLE", held for the
//   whole drawing (log lines of other threads wait; text drawing may log on this thread).
// - A filtered line is highlighted and then cut to 511 characters (the 512-byte buffer of the
//   highlight), so a line of any length draws cut and never overruns.
// - Log lines are drawn with the text mark-up, so "|" in a stored text reads as a tag.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/threading/mutex.h"
#include "base/util/strings.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "devtools/console_state.h"
#include "devtools/devtools_internal.h"
#include "graphics/fonts/font_record.h"

namespace {

constexpr int kHighlightSize = 512;
constexpr float kHalfPi = 1.57079632679f;
constexpr int kMouseLeft = 510;

struct Layout {
    FontRecord* font = nullptr;
    bool named_font = false;
    float v = 0.0f;
    int width = 0, height = 0;
    int fh = 16, adv = 16;
    int panel = 0;  // P
    int log_height = 0;  // vh
    int yi = 0;
    const char* filter = nullptr;  // the input line while it filters
};

FontRecord* ConsoleFont() {
    BXConsoleState& s = BXI_GetConsoleState();
    if (!s.font_fetched) {
        s.font_fetched = true;
        s.font = bxdraw::GetFontIfPresent("core/console.mft");
        if (!s.font || s.font->height == 0) s.font = bxdraw::DefaultFont();
    }
    return s.font;
}

Layout MakeLayout() {
    const BraxoState& state = BXI_GetEngineState();
    const BXConsole& console = BXI_GetConsole();
    Layout l;
    l.font = ConsoleFont();
    l.named_font = l.font && l.font->name;
    l.v = std::sin(BXI_GetConsoleState().open_amount * kHalfPi);
    if (console.overlay) l.v *= 0.5f;
    l.width = state.video.width;
    l.height = state.video.height;
    l.fh = l.font && l.font->height != 0 ? l.font->height : 16;
    // A font without a line height would never advance the line walk.
    l.adv = l.font && l.font->line_height > 0 ? l.font->line_height : l.fh;
    l.panel = static_cast<int>(static_cast<float>(l.height) * 0.8f);
    l.log_height = static_cast<int>(static_cast<float>(l.panel - l.fh - 2) * l.v);
    l.yi = static_cast<int>(static_cast<float>(l.panel) * l.v) - l.adv;
    l.filter = console.input_line[0] ? console.input_line : nullptr;
    return l;
}

bool Passes(const BXLogEntry& entry, const Layout& l) {
    return !l.filter || BXI_ContainsTextIgnoreCase(entry.text, l.filter);
}

// Calls visit(entry, y) for every drawn line, newest at the bottom, until it answers false.
template <typename Visit>
void WalkLines(const Layout& l, Visit&& visit) {
    const BXConsole& console = BXI_GetConsole();
    int y = l.yi - 2 - l.adv;
    // The offset is clamped by the drawing; a scroll since the last frame may still be out of range.
    const int newest = console.store.Count() - 1;
    for (int i = std::min(newest, newest - console.scroll_offset); i >= 0; --i) {
        const BXLogEntry& entry = console.store[i];
        if (!Passes(entry, l)) continue;
        if (!visit(entry, y)) return;
        y -= l.adv;
        if (y < 0) return;
    }
}

void LevelColour(int level) {
    switch (level) {
    case 1: bxdraw::Color(1.0f, 1.0f, 0.0f); break;
    case 2: bxdraw::Color(1.0f, 0.0f, 0.0f); break;
    case 3: bxdraw::Color(0.0f, 1.0f, 0.0f); break;
    default: bxdraw::Color(1.0f, 1.0f, 1.0f); break;
    }
}

void DrawLine(const BXLogEntry& entry, const Layout& l, int y) {
    LevelColour(entry.level);
    const float fy = static_cast<float>(y);
    bxdraw::TextTransform(0.9f, 0.9f, 0.0f);
    bxdraw::TextF(l.font, 10.0f, fy + 2.0f, "#%.4d: ", static_cast<int>(entry.number));
    bxdraw::TextF(l.font, 60.0f, fy + 2.0f, "[%.2d:%.2d]", entry.time.hour, entry.time.minute);
    const float w = bxdraw::TextF(l.font, 110.0f, fy + 2.0f, "[%s]>", entry.thread_name ? entry.thread_name : "");
    bxdraw::TextTransform(1.0f, 1.0f, 0.0f);
    const float x = static_cast<float>(static_cast<int>(w * 0.9f + 110.0f) + 10);
    if (!l.filter) {
        bxdraw::Text(l.font, x, fy, entry.text);
        return;
    }
    // The highlighted text is built whole and then cut to the buffer's 511 characters.
    const std::string text = entry.text ? entry.text : "";
    const std::string needle = l.filter;
    const std::string mark = "|#1199ff|" + needle + "|#ffffff|";
    std::string highlighted;
    size_t from = 0;
    for (size_t at; highlighted.size() < kHighlightSize && (at = text.find(needle, from)) != std::string::npos;
         from = at + needle.size()) {
        highlighted.append(text, from, at - from);
        highlighted += mark;
    }
    if (highlighted.size() < kHighlightSize) highlighted.append(text, from, std::string::npos);
    if (highlighted.size() > kHighlightSize - 1) highlighted.resize(kHighlightSize - 1);
    bxdraw::Text(l.font, x, fy, highlighted.c_str());
}

}  // namespace

void BXI_DrawConsole() {
    if (!BXI_IsConsoleActive() || BXI_GetConsoleState().open_amount <= 0.0f) return;
    BXConsole& console = BXI_GetConsole();
    const BXConsoleState& s = BXI_GetConsoleState();
    const Layout l = MakeLayout();
    const float v = l.v;
    const float W = static_cast<float>(l.width), H = static_cast<float>(l.height);
    const float P = static_cast<float>(l.panel);
    const float vh = static_cast<float>(l.log_height);

    bxdraw::TextAlignment(0);
    bxdraw::TextWrapWidth(0.0f);
    bxdraw::TextTransform(1.0f, 1.0f, 0.0f);
    bxdraw::Color(1.0f, 1.0f, 1.0f);

    BXI_LockCoreMutex(CORE_MUTEX_PRINT);
    {
        BXConsoleLock lock;
        int lines = 0;
        for (int i = 0; i < console.store.Count(); ++i)
            if (Passes(console.store[i], l)) ++lines;
        const int rows = l.fh > 0 ? l.log_height / l.fh : 0;
        const int thumb =
            lines > 0 ? static_cast<int>(vh * std::min(1.0f, static_cast<float>(rows) / static_cast<float>(lines))) : 0;

        // Dragging the scroll bar; a closed log area has no bar to drag.
        if (l.log_height > 0 && BX_GetInputState(kMouseLeft) != 0 && BX_GetInputState(BX_INPUT_MOUSE_X) >= l.width - 58) {
            const float mouse_y = static_cast<float>(BX_GetInputState(BX_INPUT_MOUSE_Y));
            console.scroll_offset = static_cast<int>((1.0f - mouse_y / vh) * static_cast<float>(lines));
        }
        const int most = lines - rows;
        console.scroll_offset = most < 0 ? 0 : std::max(0, std::min(console.scroll_offset, most));

        bxdraw::BlendMode(1);
        bxdraw::Alpha(0.6f * v);
        bxdraw::Color(0.2f, 0.3f, 0.5f);
        bxdraw::Rectangle(0.0f, 0.0f, W, P * v);
        if (s.has_suggestion) {
            bxdraw::Alpha(0.6f * v);
            bxdraw::Color(0.0f, 0.0f, 0.0f);
            bxdraw::Rectangle(0.0f, P * v, W, H);
        }
        bxdraw::Color(0.2f, 0.3f, 0.5f);
        bxdraw::Alpha(0.9f * v);
        bxdraw::Rectangle(W - 8.0f, 0.0f, 8.0f, vh);
        bxdraw::Alpha(v);
        bxdraw::Color(1.0f, 1.0f, 1.0f);
        bxdraw::Rectangle(0.0f, P * v, W, 2.0f);
        bxdraw::Rectangle(W - 8.0f, 0.0f, 1.0f, vh);
        if (lines > 0) {
            bxdraw::Color(0.5f, 0.6f, 0.9f);
            const int top = l.log_height - thumb - (console.scroll_offset * l.log_height) / lines - 1;
            bxdraw::Rectangle(W - 7.0f, static_cast<float>(top), 7.0f, static_cast<float>(thumb + 1));
        }
        bxdraw::Color(1.0f, 1.0f, 1.0f);

        if (l.named_font) {
            const float yi = static_cast<float>(l.yi);
            bxdraw::Alpha(v);
            bxdraw::Text(l.font, 10.0f, yi + 1.0f, console.input_line);
            if (s.has_suggestion) {
                bxdraw::Alpha(0.95f * v);
                bxdraw::TextWrapWidth(W - 20.0f);
                bxdraw::Text(l.font, 10.0f, yi + static_cast<float>(l.adv) + 9.0f, s.suggestion.c_str());
                bxdraw::Alpha(v);
                bxdraw::TextWrapWidth(0.0f);
                bxdraw::TextTransform(1.0f, 1.0f, 0.0f);
            }
            const std::string before_cursor(console.input_line,
                                            static_cast<size_t>(std::max(0, std::min<int>(console.cursor,
                                                static_cast<int>(std::strlen(console.input_line))))));
            const int caret_x = static_cast<int>(10.0f + bxdraw::TextWidth(l.font, before_cursor.c_str()));
            bxdraw::Color(1.0f, 1.0f, 1.0f);
            bxdraw::Alpha((1.0f - s.blink) * v);
            bxdraw::Rectangle(static_cast<float>(caret_x), yi, 2.0f, static_cast<float>(l.fh - 3));
            bxdraw::Alpha(0.75f * v);
            bxdraw::Color(1.0f, 1.0f, 1.0f);
            bxdraw::Rectangle(0.0f, yi - 2.0f, W, 1.0f);
            bxdraw::Alpha(v);
            WalkLines(l, [&](const BXLogEntry& entry, int y) {
                DrawLine(entry, l, y);
                return true;
            });
        }
    }
    BXI_UnlockCoreMutex(CORE_MUTEX_PRINT);
}

void BXI_CopyConsoleLineAt(int pointer_y) {
    std::string copied;
    bool found = false;
    // The layout may fetch the font (GET_FONT) and is made before "BX_CONSOLE" is taken.
    const Layout l = MakeLayout();
    {
        BXConsoleLock lock;
        WalkLines(l, [&](const BXLogEntry& entry, int y) {
            if (y < pointer_y && pointer_y < y + l.adv) {
                copied = entry.text ? entry.text : "";
                found = true;
                return false;
            }
            return true;
        });
    }
    if (found) BX_CallFunction("Clipboard_SetText", copied.c_str());
}
