// The developer tools' test set-up: the engine files environment (temporary scheme roots,
// popups and exits recorded, reports recorded), logging started in developer mode with the
// minimum level INFO, a program record of 1280x720 whose event callback records what it
// hears, the developer tools installed, and a recording graphics sub-table in place of the
// engine's: every drawing call is recorded with the colour, alpha and text settings it was
// made under. Texts measure 8 pixels a character.
#pragma once

#include <string>
#include <vector>

#include "support/engine_files_env.h"
#include "core/log/log.h"
#include "devtools/devtools_internal.h"
#include "graphics/fonts/font_record.h"

namespace devtools_test {

struct Drawn {
    std::string kind;   // "rect", "line", "text", "clear" (its colour in r, g, b)
    float x = 0, y = 0, w = 0, h = 0;  // a line's end point in w, h
    float r = 1, g = 1, b = 1, a = 1;
    float scale = 1, wrap = 0;
    std::string text;
    FontRecord* font = nullptr;
};

class RecordingGraphics {
public:
    static void Install();
    static void Restore();
    static std::vector<Drawn>& Calls();
    static std::vector<Drawn> Of(const std::string& kind);
    static std::vector<std::string> Texts();
    // Whether a text containing the fragment was drawn.
    static bool DrewText(const std::string& fragment);
    static void Clear();
    // GetFont answers this record (null: no font).
    static FontRecord* font_answer;
    // The names GetFont was asked for.
    static std::vector<std::string> font_requests;
    static std::vector<std::string> refreshed_fonts;
    static std::vector<std::pair<std::string, int>> cache_modes;
};

class DevToolsTest : public EngineFilesTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a log line into the console's store.
    static void Log(int level, const std::string& text);
    static std::vector<std::string> StoredTexts();
    // Events through the engine's dispatcher; 1 when the program heard the event.
    static int Character(int c);
    static int KeyDown(int code);
    static int KeyUp(int code);
    static void Type(const std::string& text);
    static std::string Line() { return BXI_GetConsole().input_line; }
    static void OpenConsole();

    FontRecord console_font_{};
};

// What the program heard: every event type, and the lines of console commands.
extern std::vector<int> heard_events;
extern std::vector<std::string> heard_commands;
extern std::vector<std::string> heard_dialog_texts;
// The Windows layer's stand-in answers the clipboard calls: "Clipboard_GetText" answers
// clipboard_text, "Clipboard_SetText" stores its argument there. Every call is listed.
extern std::string clipboard_text;
extern std::vector<std::string> windows_calls;


}  // namespace devtools_test
