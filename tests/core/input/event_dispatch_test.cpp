// BXI_DispatchEvent: key and pointer states, checked indices, the console's share, the
// program's callback.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/input/events.h"
#include "core/input/input_hooks.h"
#include "core/input/input_states.h"
#include "input_test_env.h"

namespace {

using EventDispatch = EventTest;

// The steps share one state table, so each expects what the step before it left. The second
// key-down of 'A' finds 3 already stored and therefore reports no change.
TEST_F(EventDispatch, KeyEventsSetTheStateAndTellWhetherItChanged) {
    struct Step {
        int type;
        int code;
        int changed;  // byte 8 as the program sees it
        int state;    // afterwards
    };
    const Step steps[] = {
        {BX_EVENT_KEY_DOWN, 'A', 1, 3},
        {BX_EVENT_KEY_DOWN, 'A', 0, 3},  // auto-repeat
        {BX_EVENT_KEY_UP, 'A', 1, 0},
        {BX_EVENT_KEY_UP, 'A', 0, 0},
        {BX_EVENT_KEY_DOWN, 2047, 1, 3},
        {BX_EVENT_KEY_DOWN, 1, 1, 3},
        {BX_EVENT_KEY_UP, 1, 1, 0},
    };
    // Until this has run, the program's callback is not called and received would stay empty.
    FinishCoreInitialization();
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "type " << step.type << " code " << step.code);
        received.clear();
        BX_Event e = KeyEvent(step.type, step.code);
        e.payload.key.changed = 7;  // whatever the poster left there
        BXI_DispatchEvent(&e);
        ASSERT_EQ(received.size(), 1u);
        // No step expects the 7 set above, so a dispatch that left the field untouched would fail
        // here.
        EXPECT_EQ(received[0].payload.key.changed, step.changed);
        // Reads the table directly, because BXI_GetInputState would clear the pressed bit of 'A'
        // and so alter what the next step finds.
        EXPECT_EQ(State().input_states[step.code], step.state);
    }
}

TEST_F(EventDispatch, ReadingAKeyUpTo255ClearsItsPressedBit) {
    struct Case {
        int code;
        std::vector<int> reads;
    };
    // The state 3 is two bits, 1 for held and 2 for pressed. Reading 'A' returns 3 and leaves 1
    // behind. 255 is the last code treated this way; from 256 on, reading changes nothing.
    const Case cases[] = {
        {'A', {3, 1, 1}},
        {255, {3, 1}},
        {256, {3, 3}},
        {BX_INPUT_MENU, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        BX_Event e = KeyEvent(BX_EVENT_KEY_DOWN, c.code);
        BXI_DispatchEvent(&e);
        for (int expected : c.reads) EXPECT_EQ(BXI_GetInputState(c.code), expected);
    }
}

TEST_F(EventDispatch, InputSlotsTouchOnlyCodes1To2047) {
    // Two codes lie below the range and two above it. Writes to them are dropped and reads give 0.
    for (int code : {-1, 0, 2048, 100000}) {
        SCOPED_TRACE(code);
        BXI_SetInputState(code, 5);
        BXI_SetInputAnalogValue(code, 2.5f);
        EXPECT_EQ(BXI_GetInputState(code), 0);
        EXPECT_EQ(BXI_GetInputAnalogValue(code), 0.0f);
    }
    // The array has a slot 0 although no valid code reaches it. The getter would answer 0 in any
    // case, so only the raw entry shows whether the write was dropped.
    EXPECT_EQ(State().input_states[0], 0);
    BXI_SetInputState(2047, 5);
    BXI_SetInputAnalogValue(1, -0.5f);
    EXPECT_EQ(BXI_GetInputState(2047), 5);
    EXPECT_EQ(BXI_GetInputAnalogValue(1), -0.5f);
}

// The steps run in order on shared tables: pointer 3 first goes to (-5, 7), so its next event, a
// move to (8, 9), must report -5 and 7 as the previous position.
TEST_F(EventDispatch, PointerEventsTrackPositionsAndButtons) {
    struct Step {
        BX_Event event;
        int previous_x, previous_y;  // as the program sees them
        std::vector<std::pair<int, int>> states;    // code, state afterwards
        std::vector<std::pair<int, float>> values;  // code, analog value afterwards
    };
    // Each pointer has its own block of codes, one stride apart, so adding this to a code of
    // pointer 0 gives the matching code of pointer 3.
    const int p3 = 3 * BX_INPUT_POINTER_STRIDE;
    // For pointer 0 the left button is stored twice, under its mouse code and under its pointer
    // code. The middle button has only the mouse code, so pressing it leaves the pointer's right
    // button at 0.
    const Step steps[] = {
        {PointerEvent(BX_EVENT_POINTER_MOVE, 0, 10, 20), 0, 0,
         {{BX_INPUT_MOUSE_X, 10}, {BX_INPUT_MOUSE_Y, 20}},
         {{BX_INPUT_MOUSE_X, 10.f}, {BX_INPUT_MOUSE_Y, 20.f}, {BX_INPUT_POINTER_X, 10.f}, {BX_INPUT_POINTER_Y, 20.f}}},
        {PointerEvent(BX_EVENT_POINTER_DOWN, 0, 11, 21, BX_INPUT_MOUSE_BUTTON_LEFT), 10, 20,
         {{BX_INPUT_MOUSE_BUTTON_LEFT, 3}, {BX_INPUT_POINTER_LEFT, 3}, {BX_INPUT_MOUSE_X, 11}}, {}},
        {PointerEvent(BX_EVENT_POINTER_DOWN, 0, 11, 21, BX_INPUT_MOUSE_BUTTON_MIDDLE), 11, 21,
         {{BX_INPUT_MOUSE_BUTTON_MIDDLE, 3}, {BX_INPUT_POINTER_LEFT, 3}, {BX_INPUT_POINTER_RIGHT, 0}}, {}},
        {PointerEvent(BX_EVENT_POINTER_UP, 0, 12, 22, BX_INPUT_MOUSE_BUTTON_LEFT), 11, 21,
         {{BX_INPUT_MOUSE_BUTTON_LEFT, 0}, {BX_INPUT_POINTER_LEFT, 0}, {BX_INPUT_MOUSE_BUTTON_MIDDLE, 3}}, {}},
        // Other pointers keep their own position and left/right buttons, not the mouse codes.
        {PointerEvent(BX_EVENT_POINTER_DOWN, 3, -5, 7, BX_INPUT_MOUSE_BUTTON_RIGHT), 0, 0,
         {{BX_INPUT_POINTER_RIGHT + p3, 3}, {BX_INPUT_MOUSE_BUTTON_RIGHT, 0}, {BX_INPUT_MOUSE_X, 12}},
         {{BX_INPUT_POINTER_X + p3, -5.f}, {BX_INPUT_POINTER_Y + p3, 7.f}, {BX_INPUT_MOUSE_X, 12.f}}},
        {PointerEvent(BX_EVENT_POINTER_MOVE, 3, 8, 9), -5, 7, {{BX_INPUT_POINTER_RIGHT + p3, 3}}, {}},
        {PointerEvent(BX_EVENT_POINTER_UP, 3, 8, 9, BX_INPUT_MOUSE_BUTTON_RIGHT), 8, 9,
         {{BX_INPUT_POINTER_RIGHT + p3, 0}}, {}},
    };
    FinishCoreInitialization();
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        received.clear();
        // Dispatch writes the previous position into the event, so it gets a copy of the const
        // step.
        BX_Event e = step.event;
        BXI_DispatchEvent(&e);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].payload.pointer.previous_x, step.previous_x);
        EXPECT_EQ(received[0].payload.pointer.previous_y, step.previous_y);
        for (const auto& [code, state] : step.states) EXPECT_EQ(State().input_states[code], state) << "code " << code;
        for (const auto& [code, value] : step.values)
            EXPECT_EQ(State().input_analog_values[code], value) << "code " << code;
    }
}

TEST_F(EventDispatch, PreviousPositionsOfAnyAnalogValueAreSafeToTruncate) {
    // The stored position is a float but the event carries an int, and C++ leaves converting a
    // value outside the int range undefined. Such values have to be clamped to the nearest limit,
    // NaN becomes 0, and the rest are cut toward zero, so -2.9 gives -2.
    const float values[] = {1e30f, -1e30f, std::nanf(""), 2.9f, -2.9f};
    // The lowest int is written as a subtraction because 2147483648 does not fit an int and its
    // negation would have a wider type.
    const int expected[] = {2147483647, -2147483647 - 1, 0, 2, -2};
    FinishCoreInitialization();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(values[i]);
        received.clear();
        // Plants the old position, which the move must report before it stores its own 1.
        BXI_SetInputAnalogValue(BX_INPUT_POINTER_X, values[i]);
        BX_Event e = PointerEvent(BX_EVENT_POINTER_MOVE, 0, 1, 1);
        BXI_DispatchEvent(&e);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].payload.pointer.previous_x, expected[i]);
    }
}

// A copy of both input tables in full, so that a test can show that no slot changed, whichever
// code it belongs to.
struct Tables {
    std::vector<int32_t> states;
    std::vector<float> values;
    // Compares floats with ==, so a table holding a NaN would not even equal its own copy.
    bool operator==(const Tables& other) const { return states == other.states && values == other.values; }
};

Tables Snapshot() {
    const BraxoState& s = BXI_GetEngineState();
    return {{std::begin(s.input_states), std::end(s.input_states)},
            {std::begin(s.input_analog_values), std::end(s.input_analog_values)}};
}

// Writes the arrays directly, slot 0 included, which BXI_SetInputState would refuse. The vectors
// must have the lengths Snapshot gives them, or the copy would run past the arrays.
void Restore(const Tables& tables) {
    BraxoState& s = BXI_GetEngineState();
    std::copy(tables.states.begin(), tables.states.end(), s.input_states);
    std::copy(tables.values.begin(), tables.values.end(), s.input_analog_values);
}

TEST_F(EventDispatch, OutOfRangeCodesAreLoggedAndLeaveTheTablesAlone) {
    struct Case {
        BX_Event event;
        const char* report;
    };
    // The codes lie just outside the range, such as 0 and 2048, or far outside it, such as 1 <<
    // 30. The message must name the offending number, and a bad pointer index is reported even
    // when the button is valid.
    const Case cases[] = {
        {KeyEvent(BX_EVENT_KEY_DOWN, 0), "input code 0 is out of range"},
        {KeyEvent(BX_EVENT_KEY_UP, -5), "input code -5 is out of range"},
        {KeyEvent(BX_EVENT_KEY_DOWN, 2048), "input code 2048 is out of range"},
        {KeyEvent(BX_EVENT_KEY_DOWN, 1 << 30), "input code 1073741824 is out of range"},
        {PointerEvent(BX_EVENT_POINTER_MOVE, 10, 1, 2), "pointer index 10 is out of range"},
        {PointerEvent(BX_EVENT_POINTER_DOWN, 200, 1, 2, BX_INPUT_MOUSE_BUTTON_LEFT), "pointer index 200 is out of range"},
        {PointerEvent(BX_EVENT_POINTER_DOWN, 0, 1, 2, 60000), "button code 60000 is out of range"},
        {PointerEvent(BX_EVENT_POINTER_UP, 0, 1, 2, 0), "button code 0 is out of range"},
        {PointerEvent(BX_EVENT_POINTER_DOWN, 5, 1, 2, 2048), "button code 2048 is out of range"},
    };
    FinishCoreInitialization();
    // Stores 3 in every seventh code, so that a stray release shows up as well; in tables full of
    // zeros, writing another 0 would go unnoticed.
    for (int code = 1; code < BX_INPUT_CODE_COUNT; code += 7) BXI_SetInputState(code, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const Tables before = Snapshot();
        // A bad button still moves a good pointer: expect what the same move does.
        Tables expected = before;
        const bool key = c.event.type == BX_EVENT_KEY_DOWN || c.event.type == BX_EVENT_KEY_UP;
        // Key events and bad pointer indices must change nothing, so for them expected stays equal
        // to before.
        if (!key && c.event.payload.pointer.pointer < BX_MAX_POINTERS) {
            BX_Event move = c.event;
            move.type = BX_EVENT_POINTER_MOVE;
            BXI_DispatchEvent(&move);
            expected = Snapshot();
            // Takes back the trial move, so that the real event starts from the same tables.
            Restore(before);
        }
        // The trial move reached the program too, so its record has to go before the real event is
        // counted.
        received.clear();
        reports.Clear();

        BX_Event e = c.event;
        BXI_DispatchEvent(&e);
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, c.report), 1);
        ASSERT_EQ(received.size(), 1u) << "the program still hears the event";
        EXPECT_EQ(received[0].type, c.event.type);
        EXPECT_TRUE(Snapshot() == expected);
    }
}

TEST_F(EventDispatch, TheProgramHearsEventsOnlyAfterCoreInitialisation) {
    // A result other than 0 shows that the callback's answer is handed back, since an event nobody
    // hears also gives 0.
    on_event = [](const BX_Event&) { return 2; };
    BX_Event e = MakeEvent(BX_EVENT_CLOSE_REQUEST);
    EXPECT_EQ(BXI_DispatchEvent(&e), 0);
    EXPECT_TRUE(received.empty());
    State().core_initialized = true;
    EXPECT_EQ(BXI_DispatchEvent(&e), 2);
    EXPECT_EQ(received.size(), 1u);
    // Takes away the callback, then the whole program, then the event itself; each time the
    // dispatch must return 0 without following a null pointer.
    State().program->event = nullptr;
    EXPECT_EQ(BXI_DispatchEvent(&e), 0);
    State().program = nullptr;
    EXPECT_EQ(BXI_DispatchEvent(&e), 0);
    EXPECT_EQ(BXI_DispatchEvent(nullptr), 0);
}

// A console stand-in behind the hooks.
struct FakeConsole {
    // The lambdas in Install capture nothing, so all they read or change has to be static. A
    // toggle byte of -1 means that no key toggles the console.
    static inline int toggle_byte = -1;
    static inline bool open = false;
    static inline int toggles = 0;
    static inline int answer = 0;
    static inline std::vector<int> offered;

    // Resets every field, so counts and offered events never carry over from an earlier case.
    static void Install(int byte) {
        toggle_byte = byte;
        open = false;
        toggles = 0;
        answer = 0;
        offered.clear();
        BXInputHooks hooks{};
        hooks.console_toggle_byte = [] { return toggle_byte; };
        hooks.toggle_console = [] {
            ++toggles;
            open = !open;
        };
        hooks.is_console_open = [] { return open; };
        // Records only the event type; the answer set by the test decides whether the event goes
        // on to the program.
        hooks.handle_console_event = [](const BX_Event* e) {
            offered.push_back(e->type);
            return answer;
        };
        BXI_SetInputHooks(&hooks);
    }
};

BX_Event CharacterEvent(unsigned character) {
    BX_Event e = MakeEvent(BX_EVENT_CHARACTER);
    e.payload.character.character = character;
    return e;
}

// One press of the toggle key can arrive as a character and a key-down, in either order, and must
// toggle once. Dispatch therefore pairs the two kinds: two characters followed by two key-downs
// are two presses, not four.
TEST_F(EventDispatch, TheToggleKeyTogglesOncePerPressAndIsNotSeenByTheProgram) {
    struct Case {
        const char* what;
        int toggle_byte;
        std::vector<BX_Event> events;
        int toggles;
        int seen_by_program;
    };
    // A character matches by its low byte, so 0x1A7 counts as 0xA7. A key-down matches the byte as
    // a signed value: 0xA7 is 167 unsigned but -89 signed, so code -89 toggles and code 167 goes
    // through to the program.
    const Case cases[] = {
        {"no console: nothing toggles", -1, {CharacterEvent(0xA7), KeyEvent(BX_EVENT_KEY_DOWN, 9)}, 0, 2},
        {"character by its low byte", 0xA7, {CharacterEvent(0xA7), CharacterEvent(0x1A7)}, 2, 0},
        {"a key-down matches the byte read as signed", 0xA7,
         {KeyEvent(BX_EVENT_KEY_DOWN, 0xA7), KeyEvent(BX_EVENT_KEY_DOWN, -89)}, 1, 1},
        {"a key-up is not the toggle", 9, {KeyEvent(BX_EVENT_KEY_UP, 9)}, 0, 1},
        {"character then key-down of one press", 9, {CharacterEvent(9), KeyEvent(BX_EVENT_KEY_DOWN, 9)}, 1, 0},
        {"key-down then character of one press", 9, {KeyEvent(BX_EVENT_KEY_DOWN, 9), CharacterEvent(9)}, 1, 0},
        {"two presses, characters first", 9,
         {CharacterEvent(9), CharacterEvent(9), KeyEvent(BX_EVENT_KEY_DOWN, 9), KeyEvent(BX_EVENT_KEY_DOWN, 9)}, 2, 0},
        {"two presses, interleaved", 9,
         {CharacterEvent(9), KeyEvent(BX_EVENT_KEY_DOWN, 9), KeyEvent(BX_EVENT_KEY_DOWN, 9), CharacterEvent(9)}, 2, 0},
        {"other keys pass", 9, {CharacterEvent('a'), KeyEvent(BX_EVENT_KEY_DOWN, 'A')}, 0, 2},
    };
    FinishCoreInitialization();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A press with only one half seen would otherwise swallow the matching event of the next
        // case.
        BXI_ShutdownEvents();  // forgets pairs of the case before
        FakeConsole::Install(c.toggle_byte);
        FakeConsole::answer = 0;
        received.clear();
        // A swallowed event returns 0 just as one that is passed on does, so only the counts below
        // tell them apart.
        for (BX_Event e : c.events) EXPECT_EQ(BXI_DispatchEvent(&e), 0);
        EXPECT_EQ(FakeConsole::toggles, c.toggles);
        EXPECT_EQ(static_cast<int>(received.size()), c.seen_by_program);
    }
}

TEST_F(EventDispatch, AnOpenConsoleTakesWhatItAnswersForExceptCommands) {
    FinishCoreInitialization();
    FakeConsole::Install(-1);
    FakeConsole::open = true;
    struct Case {
        BX_Event event;
        int console_answer;
        bool offered;
        bool seen_by_program;
        int key_state;  // of 'Z' afterwards
    };
    // The rows share one key table: 'Z' stays 0 while the console takes its key-down, turns 3 once
    // the console answers 0, and is still 3 after the command. The command is not even offered to
    // the open console, so the answer of 1 has no effect on it.
    const Case cases[] = {
        {CharacterEvent('x'), 1, true, false, 0},
        {KeyEvent(BX_EVENT_KEY_DOWN, 'Z'), 1, true, false, 0},  // taken before the key states
        {KeyEvent(BX_EVENT_KEY_DOWN, 'Z'), 0, true, true, 3},   // edits the console and goes on
        {MakeEvent(BX_EVENT_CONSOLE_COMMAND), 1, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.event.type << " answer " << c.console_answer);
        FakeConsole::answer = c.console_answer;
        FakeConsole::offered.clear();
        received.clear();
        BX_Event e = c.event;
        const int answer = BXI_DispatchEvent(&e);
        EXPECT_EQ(FakeConsole::offered.size(), c.offered ? 1u : 0u);
        EXPECT_EQ(received.size(), c.seen_by_program ? 1u : 0u);
        // For an event that goes on, the result is no longer the console's, so it is compared only
        // when the console took the event.
        if (!c.seen_by_program) {
            EXPECT_EQ(answer, c.console_answer);
        }
        EXPECT_EQ(State().input_states[int{'Z'}], c.key_state);
    }
}

}  // namespace
