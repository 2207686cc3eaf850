// The developer console: toggle, editing keys, history, completion and suggestion, clipboard,
// and its drawing (through the recording graphics sub-table).
#include <cstring>

#include "core/input/events.h"
#include "devtools_test_env.h"

using namespace devtools_test;

namespace {

class ConsoleTest : public DevToolsTest {
protected:
    // Finds the parts of the console by their colour, compared exactly and without the alpha, in
    // the order they were drawn.
    static std::vector<Drawn> RectsIn(float r, float g, float b) {
        std::vector<Drawn> out;
        for (const Drawn& d : RecordingGraphics::Of("rect"))
            if (d.r == r && d.g == g && d.b == b) out.push_back(d);
        return out;
    }
    // Clearing first means that the checks see the calls of a single frame.
    static void Draw() {
        RecordingGraphics::Clear();
        BXI_DrawConsole();
    }
};

TEST_F(ConsoleTest, ToggleOpensOnlyInDeveloperModeAndNeverReachesTheProgram) {
    // The helpers return 0 when the console keeps an event and 1 when it goes on to the program.
    // Opening and closing are also mirrored into the state the program sees.
    EXPECT_EQ(Character(0xA7), 0);
    EXPECT_TRUE(BXI_GetConsole().open);
    EXPECT_EQ(State().host_program.video.console_open, 1);
    EXPECT_EQ(Character(0xA7), 0);
    EXPECT_FALSE(BXI_GetConsole().open);
    EXPECT_EQ(State().host_program.video.console_open, 0);

    // Outside developer mode the toggle character is still swallowed, although nothing opens.
    State().developer_mode = false;
    EXPECT_EQ(Character(0xA7), 0);
    EXPECT_FALSE(BXI_GetConsole().open);
    EXPECT_EQ(Character('a'), 1);  // a closed console takes nothing
}

TEST_F(ConsoleTest, TabAsToggleOpensOncePerPressAndNeverCompletes) {
    // A press of Tab arrives as two events, and if both toggled, the console would open and close
    // again at once. The first press here sends the key-down before the character, the second the
    // other way round. The registered command gives completion something to insert, so the empty
    // line proves that Tab did not complete.
    BXI_GetConsole().toggle_key = BX_INPUT_TAB;
    BXI_RegisterConsoleCommand("spawn", nullptr);
    // One press of Tab: a key-down, then its character (either order reaches the dispatcher).
    EXPECT_EQ(KeyDown(BX_INPUT_TAB), 0);
    EXPECT_EQ(Character('\t'), 0);
    EXPECT_TRUE(BXI_GetConsole().open);
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(Character('\t'), 0);
    EXPECT_EQ(KeyDown(BX_INPUT_TAB), 0);
    EXPECT_FALSE(BXI_GetConsole().open);
    // The console's own Tab handling leaves the line alone too.
    OpenConsole();
    BX_Event tab;
    BXI_InitEvent(&tab, BX_EVENT_KEY_DOWN);
    tab.payload.key.code = BX_INPUT_TAB;
    // Hands the event straight to the console, past the helpers used above, to check its own
    // handling of Tab.
    BXI_HandleConsoleEvent(&tab);
    EXPECT_EQ(Line(), "");
}

TEST_F(ConsoleTest, EnteredLinesReachTheProgramAndHashLinesScroll) {
    OpenConsole();
    Type("spawn 3");
    EXPECT_TRUE(heard_events.empty());  // typed characters stay with the console
    Character('\r');
    EXPECT_EQ(heard_commands, std::vector<std::string>{"spawn 3"});
    EXPECT_EQ(StoredTexts().back(), "spawn 3\n");
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(BXI_GetConsoleView().history_count, 1);

    for (int i = 0; i < 5; ++i) Log(0, "line " + std::to_string(i));
    // "#n" is an instruction to the console: it reaches neither the program nor the history. The
    // offset becomes the number of stored lines less n, so "#0" goes to the very oldest and "#2"
    // stops two lines short of that.
    Type("#0");
    Character('\r');
    EXPECT_EQ(heard_commands.size(), 1u);
    EXPECT_EQ(BXI_GetConsoleView().history_count, 1);
    EXPECT_EQ(BXI_GetConsole().scroll_offset, BXI_GetConsole().store.Count());  // the oldest lines
    Type("#2");
    Character('\r');
    EXPECT_EQ(BXI_GetConsole().scroll_offset, BXI_GetConsole().store.Count() - 2);
}

TEST_F(ConsoleTest, EditingKeysAndWhatReachesTheProgram) {
    OpenConsole();
    // Left puts the cursor before the 'o', so the typed 'l' makes "hello". At the start of the
    // line Backspace has nothing to remove and Delete takes the 'h'. At the end Backspace takes
    // the 'o', leaving "ell".
    Type("helo");
    EXPECT_EQ(KeyDown(BX_INPUT_LEFT), 1);  // without Ctrl the key edits and reaches the program
    Type("l");
    EXPECT_EQ(Line(), "hello");
    EXPECT_EQ(KeyDown(BX_INPUT_HOME), 1);
    Character(8);  // backspace at the start does nothing
    EXPECT_EQ(KeyDown(BX_INPUT_DELETE), 1);
    EXPECT_EQ(Line(), "ello");
    EXPECT_EQ(KeyDown(BX_INPUT_END), 1);
    Character(8);
    EXPECT_EQ(Line(), "ell");
    Character(7);  // control characters are not typed
    EXPECT_EQ(Line(), "ell");

    // Ctrl is remembered between events. Its key-down and the keys pressed while it is held stay
    // with the console; its release goes through to the program, and from then on 'X' does too.
    EXPECT_EQ(KeyDown(BX_INPUT_CONTROL), 0);
    EXPECT_EQ(KeyDown(BX_INPUT_LEFT), 0);  // with Ctrl the console keeps every key
    EXPECT_EQ(KeyDown('X'), 0);
    EXPECT_EQ(KeyUp(BX_INPUT_CONTROL), 1);
    EXPECT_EQ(KeyDown('X'), 1);

    // The line holds at most 510 characters.
    BXI_SetConsoleInputLine(std::string(510, 'a').c_str());
    Character('b');
    EXPECT_EQ(Line(), std::string(510, 'a'));
    BXI_SetConsoleInputLine(std::string(511, 'c').c_str());  // refused
    EXPECT_EQ(Line(), std::string(510, 'a'));
    BXI_SetConsoleInputLine(nullptr);
    EXPECT_EQ(Line(), "");
}

TEST_F(ConsoleTest, HistoryWalksBackAndForth) {
    OpenConsole();
    KeyDown(BX_INPUT_UP);  // an empty history does nothing
    EXPECT_EQ(Line(), "");
    for (const char* line : {"one", "two", "three"}) {
        Type(line);
        Character('\r');
    }
    // The unfinished line is put aside as a temporary entry when Up is first pressed. Going up
    // past the oldest entry keeps showing "one".
    Type("draft");
    KeyDown(BX_INPUT_UP);
    EXPECT_EQ(Line(), "three");
    KeyDown(BX_INPUT_UP);
    EXPECT_EQ(Line(), "two");
    KeyDown(BX_INPUT_UP);
    EXPECT_EQ(Line(), "one");
    KeyDown(BX_INPUT_UP);
    EXPECT_EQ(Line(), "one");
    // The first Down after overshooting the oldest entry still shows "one"; the second moves on to
    // "two".
    KeyDown(BX_INPUT_DOWN);
    EXPECT_EQ(Line(), "one");
    KeyDown(BX_INPUT_DOWN);
    EXPECT_EQ(Line(), "two");
    // Submitting drops the temporary entry of the draft.
    Character('\r');
    // The three lines and the resubmitted "two" make four. With the draft still in the history it
    // would be five.
    EXPECT_EQ(BXI_GetConsoleView().history_count, 4);
}

TEST_F(ConsoleTest, CompletionRegistrationAndSuggestion) {
    // The longer commands have to come first: "spawn" and "item" are refused because they are
    // already part of one that is registered. Of the refused entries, the invalid path is the one
    // that raises the popup checked below.
    BXI_RegisterConsoleCommand("spawn/enemy", "Spawns an enemy.");
    BXI_RegisterConsoleCommand("spawn/item", nullptr);
    BXI_RegisterConsoleCommand("godmode", "No damage.");
    BXI_RegisterConsoleCommand("spawn", nullptr);    // the beginning of a command: not registered
    BXI_RegisterConsoleCommand("item", nullptr);     // contained in one: not registered
    BXI_RegisterConsoleCommand("bad:name", nullptr);  // not a valid virtual path
    BXI_RegisterConsoleCommand(nullptr, nullptr);
    EXPECT_EQ(BXI_GetConsoleView().command_count, 3);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "Invalid autocompletion string registered: 'bad:name' is not allowed."), 1);

    const struct {
        const char* text;
        // Matching ignores case and also finds text inside a command, so "mode" leads to
        // "godmode". Of several matches the one registered first wins, and empty text matches the
        // very first command.
        const char* completion;
    } completions[] = {{"", "spawn/enemy"}, {"GOD", "godmode"}, {"item", "spawn/item"}, {"zzz", nullptr}, {"mode", "godmode"}};
    for (const auto& c : completions) {
        const char* found = BXI_FindConsoleCompletion(c.text);
        EXPECT_STREQ(found, c.completion) << c.text;
    }

    // The matching part is coloured and spelled as in the command, so "SP" still shows "sp".
    // Several matches list the names alone; a single match adds its description below. Text inside
    // a command is found from three characters on: "ene" matches, "en" does not.
    const struct {
        const char* line;
        const char* suggestion;
    } suggestions[] = {
        {"sp", "Autocomplete (tab): |#ffaa55|sp|#ffffff|awn/enemy |#ffaa55|sp|#ffffff|awn/item "},
        {"SP", "Autocomplete (tab): |#ffaa55|sp|#ffffff|awn/enemy |#ffaa55|sp|#ffffff|awn/item "},
        {"ene", "Autocomplete (tab): spawn/|#ffaa55|ene|#ffffff|my \n\nSpawns an enemy."},
        {"en", nullptr},  // two characters only match beginnings
        {"godmode", "Autocomplete (tab): |#ffaa55|godmode|#ffffff| \n\nNo damage."},
        {"", nullptr},
    };
    for (const auto& s : suggestions) {
        BXI_UpdateConsoleSuggestion(s.line);
        const char* got = BXI_GetConsoleView().suggestion;
        if (s.suggestion)
            EXPECT_STREQ(got, s.suggestion) << s.line;
        else
            EXPECT_EQ(got, nullptr) << s.line;
    }

    OpenConsole();
    KeyDown(BX_INPUT_TAB);  // Tab on an empty line: the first command
    EXPECT_EQ(Line(), "spawn/enemy");
    // The cursor ends up behind the inserted text, which has 11 characters.
    EXPECT_EQ(BXI_GetConsole().cursor, 11);
}

TEST_F(ConsoleTest, ContainsIgnoresCaseWithinTheFirst4095Characters) {
    // "Needle" starts at character 4500, past the part that is searched. Skipping the first 1000
    // characters in the last case brings it to 3500, where it is found. A null part counts as
    // empty and is contained in anything, even in a null text.
    const std::string tail = std::string(4500, 'x') + "Needle";
    const struct {
        const char* text;
        const char* part;
        bool contains;
    } cases[] = {{"Hello World", "wORLD", true}, {"abc", "", true}, {nullptr, "", true}, {"abc", "abcd", false},
                 {nullptr, "a", false},        {"abc", nullptr, true}, {tail.c_str(), "needle", false},
                 {tail.c_str() + 1000, "needle", true}};
    for (const auto& c : cases)
        EXPECT_EQ(BXI_ContainsTextIgnoreCase(c.text, c.part), c.contains) << (c.text ? c.text : "<null>") << " / " << (c.part ? c.part : "<null>");
}

TEST_F(ConsoleTest, ClipboardPasteStopsAtALineBreakAndCopyTakesLineOrLog) {
    OpenConsole();
    clipboard_text = "abc\ndef";
    // Ctrl is not released in this test, so the later 'C' and 'V' are shortcuts as well.
    KeyDown(BX_INPUT_CONTROL);
    EXPECT_EQ(KeyDown('V'), 0);
    EXPECT_EQ(Line(), "abc");
    EXPECT_EQ(KeyDown('C'), 0);
    EXPECT_EQ(clipboard_text, "abc");

    BXI_SetConsoleInputLine(nullptr);
    Log(0, "first");
    Log(1, "second");
    // With an empty line Ctrl+C copies the log instead. The stored lines are joined as they are,
    // with no separator added, and the warning gets its label.
    KeyDown('C');
    EXPECT_EQ(clipboard_text, "first[WARNING] second");

    // A full line takes no more of the clipboard.
    BXI_SetConsoleInputLine(std::string(508, 'a').c_str());
    // With 508 characters in the line there is room for two more, so the 'z' is left out.
    clipboard_text = "xyz";
    KeyDown('V');
    EXPECT_EQ(Line(), std::string(508, 'a') + "xy");
}

TEST_F(ConsoleTest, PointerCopiesTheLineDrawnUnderIt) {
    OpenConsole();
    Log(0, "older");
    Log(0, "newest");
    // 720 high: panel 576, line height 20, input line at 556, the newest line at 534.
    BX_Event down;
    BXI_InitEvent(&down, BX_EVENT_POINTER_DOWN);
    // Only the height is set, since it decides which line is meant: 540 lies in the row from 534
    // to 554, and 520 in the one above it. The event still goes on to the program, hence the
    // result 1.
    down.payload.pointer.y = 540;
    EXPECT_EQ(BXI_HandleConsoleEvent(&down), 1);
    EXPECT_EQ(clipboard_text, "newest");
    down.payload.pointer.y = 520;
    BXI_HandleConsoleEvent(&down);
    EXPECT_EQ(clipboard_text, "older");
    // While the console still slides open, a click copies nothing.
    BXI_SetConsoleOpenAmount(0.5f);
    down.payload.pointer.y = 540;
    clipboard_text.clear();
    BXI_HandleConsoleEvent(&down);
    EXPECT_EQ(clipboard_text, "");
}

TEST_F(ConsoleTest, EmptyStoreDrawsPanelInputLineAndCaretButNoThumb) {
    OpenConsole();
    Draw();
    const std::vector<Drawn> panel = RectsIn(0.2f, 0.3f, 0.5f);
    ASSERT_FALSE(panel.empty());
    // The first rectangle in this colour is the panel itself, as wide as the screen and four
    // fifths of its height: 720 times 0.8 is 576.
    EXPECT_EQ(panel[0].x, 0.0f);
    EXPECT_EQ(panel[0].y, 0.0f);
    EXPECT_EQ(panel[0].w, 1280.0f);
    EXPECT_EQ(panel[0].h, 576.0f);
    EXPECT_FLOAT_EQ(panel[0].a, 0.6f);
    EXPECT_TRUE(RectsIn(0.5f, 0.6f, 0.9f).empty());  // no thumb
    const std::vector<Drawn> texts = RecordingGraphics::Of("text");
    ASSERT_EQ(texts.size(), 1u);  // the input line
    EXPECT_EQ(texts[0].x, 10.0f);
    EXPECT_EQ(texts[0].y, 557.0f);
    bool caret = false;
    // The caret is recognised by its place and size: it stands at the left edge of the text, one
    // pixel above it, and is 2 wide and 13 high.
    for (const Drawn& d : RecordingGraphics::Of("rect")) caret = caret || (d.x == 10.0f && d.y == 556.0f && d.w == 2.0f && d.h == 13.0f);
    EXPECT_TRUE(caret);

    // Closed or outside developer mode nothing is drawn.
    BXI_SetConsoleOpenAmount(0.0f);
    Draw();
    EXPECT_TRUE(RecordingGraphics::Calls().empty());
    BXI_SetConsoleOpenAmount(1.0f);
    State().developer_mode = false;
    Draw();
    EXPECT_TRUE(RecordingGraphics::Calls().empty());
}

TEST_F(ConsoleTest, LinesAreLabelledColouredAndScrolled) {
    OpenConsole();
    // The levels cycle through 0 to 3, so entry 97 has level 1, a warning, and entry 99 has level
    // 3, a system line.
    for (int i = 0; i < 100; ++i) Log(i % 4, "entry " + std::to_string(i));
    Draw();
    EXPECT_TRUE(RecordingGraphics::DrewText("#0100: "));
    EXPECT_TRUE(RecordingGraphics::DrewText("[MAIN]>"));
    for (const Drawn& d : RecordingGraphics::Of("text")) {
        if (d.text == "[SYSTEM] entry 99") {
            EXPECT_EQ(d.g, 1.0f);
            EXPECT_EQ(d.r, 0.0f);
            EXPECT_EQ(d.y, 534.0f);
            // 56 times 0.9 plus 110 is 160.4, cut to 160, and with the margin of 10 the text
            // starts at 170.
            EXPECT_EQ(d.x, static_cast<float>(static_cast<int>(56.0f * 0.9f + 110.0f) + 10));  // "[MAIN]>" is 56 wide
        }
        if (d.text == "[WARNING] entry 97") EXPECT_EQ(d.b, 0.0f);
        // The topmost row may be partly hidden, but no row is drawn more than one line height
        // above the screen.
        EXPECT_GE(d.y, -20.0f);
    }
    // 558 pixels of log area show 34 rows of 100: a thumb of 189 at the bottom.
    std::vector<Drawn> thumb = RectsIn(0.5f, 0.6f, 0.9f);
    ASSERT_EQ(thumb.size(), 1u);
    EXPECT_EQ(thumb[0].x, 1273.0f);
    EXPECT_EQ(thumb[0].y, 368.0f);
    EXPECT_EQ(thumb[0].h, 190.0f);

    // The offset counts lines hidden below the view, and drawing writes the clamped value back.
    // With 66 of 100 hidden, the newest line in view is the 34th, which is entry 33.
    BXI_GetConsole().scroll_offset = 1000;  // clamped to 100 - 34
    Draw();
    EXPECT_EQ(BXI_GetConsole().scroll_offset, 66);
    EXPECT_TRUE(RecordingGraphics::DrewText("entry 33"));
    EXPECT_FALSE(RecordingGraphics::DrewText("entry 34"));
}

TEST_F(ConsoleTest, FilterHighlightsAndCutsLongLines) {
    OpenConsole();
    // The filter looks at the whole stored line, but a drawn line is cut at 511 characters, and
    // the colour codes around the match count towards them. The second line passes because of a
    // match at character 2001, yet shows nothing but 'y' and no highlight.
    Log(0, "needle at the start " + std::string(3000, 'x'));
    Log(0, std::string(2000, 'y') + " needle late");
    Log(0, "unrelated");
    BXI_SetConsoleInputLine("needle");
    Draw();
    int filtered = 0;
    for (const Drawn& d : RecordingGraphics::Of("text")) {
        if (d.text.find("unrelated") != std::string::npos) ADD_FAILURE() << "a line the filter refuses was drawn";
        if (d.text.rfind("|#1199ff|needle|#ffffff| at the start", 0) == 0) {
            ++filtered;
            EXPECT_EQ(d.text, ("|#1199ff|needle|#ffffff| at the start " + std::string(3000, 'x')).substr(0, 511));
        }
        if (d.text.rfind("yyy", 0) == 0) {
            ++filtered;
            EXPECT_EQ(d.text, std::string(511, 'y'));  // the match lies past the cut
        }
    }
    // Makes sure that both lines were drawn; the checks in the loop would pass silently if either
    // were absent.
    EXPECT_EQ(filtered, 2);

    // A filter that no line passes: no lines, no thumb, the offset back at 0.
    BXI_GetConsole().scroll_offset = 2;
    BXI_SetConsoleInputLine("nothing matches");
    Draw();
    EXPECT_EQ(RecordingGraphics::Of("text").size(), 1u);
    EXPECT_TRUE(RectsIn(0.5f, 0.6f, 0.9f).empty());
    EXPECT_EQ(BXI_GetConsole().scroll_offset, 0);
}

TEST_F(ConsoleTest, SuggestionDarkensTheScreenAndOverlayHalvesThePanel) {
    BXI_RegisterConsoleCommand("spawn/enemy", nullptr);
    OpenConsole();
    Type("spa");
    Draw();
    const std::vector<Drawn> dark = RectsIn(0.0f, 0.0f, 0.0f);
    // The black rectangle starts where the panel ends, so it darkens the game's part of the screen
    // and not the log.
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(dark[0].y, 576.0f);
    EXPECT_TRUE(RecordingGraphics::DrewText("Autocomplete (tab): "));

    BXI_GetConsole().overlay = true;
    Draw();
    const std::vector<Drawn> panel = RectsIn(0.2f, 0.3f, 0.5f);
    ASSERT_FALSE(panel.empty());
    // The overlay halves both the height, 576 to 288, and the alpha, 0.6 to 0.3.
    EXPECT_NEAR(panel[0].h, 288.0f, 0.01f);
    EXPECT_NEAR(panel[0].a, 0.3f, 1e-6f);
}

TEST_F(ConsoleTest, AnimationSlidesInAQuarterSecond) {
    BXI_ToggleConsole();
    // Five steps of 0.05 seconds are the full quarter second, so the amount changes by 4 per
    // second. Closing for 0.1 seconds then takes away 0.4 and leaves 0.6.
    for (int i = 0; i < 5; ++i) BXI_AdvanceConsole(0.05f);
    EXPECT_FLOAT_EQ(BXI_GetConsoleView().open_amount, 1.0f);
    BXI_ToggleConsole();
    BXI_AdvanceConsole(0.1f);
    EXPECT_NEAR(BXI_GetConsoleView().open_amount, 0.6f, 1e-6f);
    // The console is toggled closed at this point, yet the overlay makes it slide open again: 0.6
    // and 0.4 give 1.
    BXI_GetConsole().overlay = true;  // the overlay console stays open
    BXI_AdvanceConsole(0.1f);
    EXPECT_NEAR(BXI_GetConsoleView().open_amount, 1.0f, 1e-6f);
}

}  // namespace
