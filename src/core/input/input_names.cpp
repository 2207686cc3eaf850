/*
 * Translates between input names and input codes in both directions from the same tables. Name to
 * code is a search through the keys, then single characters, then the other names and finally the
 * pad controls, with 0 for no match. Code to name is one array lookup in a table built on the
 * first request, which adds the names in that same order. A control added to one of the tables is
 * therefore picked up in both directions.
 */
#include "core/input/input_names.h"

#include <cstdio>
#include <cstring>

#include "braxo/braxo.h"
#include "base/util/strings.h"

namespace {

struct NamedCode {
    const char* name;
    uint32_t code;
};

// Tested in this order; a single character is tested between the two tables.
constexpr NamedCode kKeys[] = {
    {"BACK", BX_INPUT_BACK},         {"BACKSPACE", BX_INPUT_BACK},      {"TAB", BX_INPUT_TAB},
    {"CLEAR", BX_INPUT_CLEAR},       {"RETURN", BX_INPUT_RETURN},       {"SHIFT", BX_INPUT_SHIFT},
    {"CONTROL", BX_INPUT_CONTROL},   {"ALT", BX_INPUT_ALT},             {"ESCAPE", BX_INPUT_ESCAPE},
    {"SPACE", BX_INPUT_SPACE},       {"PAGEUP", BX_INPUT_PAGEUP},       {"PAGEDOWN", BX_INPUT_PAGEDOWN},
    {"END", BX_INPUT_END},           {"HOME", BX_INPUT_HOME},           {"LEFT", BX_INPUT_LEFT},
    {"UP", BX_INPUT_UP},             {"RIGHT", BX_INPUT_RIGHT},         {"DOWN", BX_INPUT_DOWN},
    {"SELECT", BX_INPUT_SELECT},     {"INSERT", BX_INPUT_INSERT},       {"DELETE", BX_INPUT_DELETE},
    {"HELP", BX_INPUT_HELP},         {"NUMPAD0", BX_INPUT_NUMPAD0},     {"NUMPAD1", BX_INPUT_NUMPAD0 + 1},
    {"NUMPAD2", BX_INPUT_NUMPAD0 + 2}, {"NUMPAD3", BX_INPUT_NUMPAD0 + 3}, {"NUMPAD4", BX_INPUT_NUMPAD0 + 4},
    {"NUMPAD5", BX_INPUT_NUMPAD0 + 5}, {"NUMPAD6", BX_INPUT_NUMPAD0 + 6}, {"NUMPAD7", BX_INPUT_NUMPAD0 + 7},
    {"NUMPAD8", BX_INPUT_NUMPAD0 + 8}, {"NUMPAD9", BX_INPUT_NUMPAD0 + 9}, {"MULTIPLY", BX_INPUT_MULTIPLY},
    {"ADD", BX_INPUT_ADD},           {"SEPARATOR", BX_INPUT_SEPARATOR}, {"SUBTRACT", BX_INPUT_SUBTRACT},
    {"DECIMAL", BX_INPUT_DECIMAL},   {"DIVIDE", BX_INPUT_DIVIDE},
};

// Several names may share a code. All of them are found by name, but the one listed first is the
// name reported for the code, so the order of entries matters.
constexpr NamedCode kOthers[] = {
    {"MENU", BX_INPUT_MENU},
    {"LEFT_SHIFT", BX_INPUT_LEFT_SHIFT},
    {"RIGHT_SHIFT", BX_INPUT_RIGHT_SHIFT},
    {"LEFT_CONTROL", BX_INPUT_LEFT_CONTROL},
    {"RIGHT_CONTROL", BX_INPUT_RIGHT_CONTROL},
    {"LEFT_ALT", BX_INPUT_LEFT_ALT},
    {"RIGHT_ALT", BX_INPUT_RIGHT_ALT},
    {"MOUSE_X", BX_INPUT_MOUSE_X},
    {"MOUSE_Y", BX_INPUT_MOUSE_Y},
    {"MOUSE_Z", BX_INPUT_MOUSE_Z},
    {"MOUSE_WHEEL", BX_INPUT_MOUSE_WHEEL},
    {"MOUSE_BUTTON_0", BX_INPUT_MOUSE_BUTTON_0},
    {"MOUSE_BUTTON_LEFT", BX_INPUT_MOUSE_BUTTON_LEFT},
    {"MOUSE_BUTTON_1", BX_INPUT_MOUSE_BUTTON_0 + 1},
    {"MOUSE_BUTTON_RIGHT", BX_INPUT_MOUSE_BUTTON_RIGHT},
    {"MOUSE_BUTTON_2", BX_INPUT_MOUSE_BUTTON_0 + 2},
    {"MOUSE_BUTTON_3", BX_INPUT_MOUSE_BUTTON_0 + 3},
    {"MOUSE_BUTTON_4", BX_INPUT_MOUSE_BUTTON_0 + 4},
    {"MOUSE_BUTTON_5", BX_INPUT_MOUSE_BUTTON_0 + 5},
    {"MOUSE_BUTTON_6", BX_INPUT_MOUSE_BUTTON_0 + 6},
    {"MOUSE_BUTTON_7", BX_INPUT_MOUSE_BUTTON_0 + 7},
    {"ACCELEROMETER_X", BX_INPUT_ACCELEROMETER_X},
    {"ACCELEROMETER_Y", BX_INPUT_ACCELEROMETER_Y},
    {"ACCELEROMETER_Z", BX_INPUT_ACCELEROMETER_Z},
    {"VOLUME_UP", BX_INPUT_VOLUME_UP},
    {"VOLUME_DOWN", BX_INPUT_VOLUME_DOWN},
};

// Game-pad controls of pad 0; pad n adds BX_INPUT_GAMEPAD_STRIDE * n.
constexpr NamedCode kPadControls[] = {
    {"LEFT_TRIGGER", BX_INPUT_GAMEPAD_LEFT_TRIGGER},
    {"RIGHT_TRIGGER", BX_INPUT_GAMEPAD_RIGHT_TRIGGER},
    {"LEFT_THUMB_X", BX_INPUT_GAMEPAD_LEFT_THUMB_X},
    {"LEFT_THUMB_Y", BX_INPUT_GAMEPAD_LEFT_THUMB_Y},
    {"RIGHT_THUMB_X", BX_INPUT_GAMEPAD_RIGHT_THUMB_X},
    {"RIGHT_THUMB_Y", BX_INPUT_GAMEPAD_RIGHT_THUMB_Y},
    {"DPAD_UP", BX_INPUT_GAMEPAD_DPAD_UP},
    {"DPAD_DOWN", BX_INPUT_GAMEPAD_DPAD_DOWN},
    {"DPAD_LEFT", BX_INPUT_GAMEPAD_DPAD_LEFT},
    {"DPAD_RIGHT", BX_INPUT_GAMEPAD_DPAD_RIGHT},
    {"BUTTON_START", BX_INPUT_GAMEPAD_BUTTON_START},
    {"BUTTON_BACK", BX_INPUT_GAMEPAD_BUTTON_BACK},
    {"BUTTON_LEFT_THUMB", BX_INPUT_GAMEPAD_BUTTON_LEFT_THUMB},
    {"BUTTON_RIGHT_THUMB", BX_INPUT_GAMEPAD_BUTTON_RIGHT_THUMB},
    {"BUTTON_LEFT_SHOULDER", BX_INPUT_GAMEPAD_BUTTON_LEFT_SHOULDER},
    {"BUTTON_RIGHT_SHOULDER", BX_INPUT_GAMEPAD_BUTTON_RIGHT_SHOULDER},
    {"BUTTON_A", BX_INPUT_GAMEPAD_BUTTON_A},
    {"BUTTON_B", BX_INPUT_GAMEPAD_BUTTON_B},
    {"BUTTON_X", BX_INPUT_GAMEPAD_BUTTON_X},
    {"BUTTON_Y", BX_INPUT_GAMEPAD_BUTTON_Y},
};

constexpr char kPadPrefix[] = "GAMEPAD_";
// sizeof counts the terminator, so 9 - 1 gives the 8 characters compared and skipped.
constexpr int kPadPrefixLength = sizeof(kPadPrefix) - 1;

// Linear search of one table, whose length is deduced from the array. 0 doubles as "not found", so
// no entry may use it as its code.
template <size_t N>
uint32_t FindCode(const NamedCode (&table)[N], const char* name) {
    for (const NamedCode& entry : table)
        if (BXI_IsSameString(entry.name, name)) return entry.code;
    return 0;
}

// Digits and letters use their upper-case ASCII value as code: 'a' and 'A' both give 65. Other
// characters give 0.
uint32_t CharacterCode(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return static_cast<unsigned char>(c);
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 'A');
    return 0;
}

// "GAMEPAD_" n "_" control: the pad is one digit and the separator must be there, so that a
// short name is never read past its end.
uint32_t PadCode(const char* name) {
    // The caller has matched the prefix, so this reads at worst the terminator. That is no digit,
    // and the test below then stops before it looks at the next character.
    const char digit = name[kPadPrefixLength];
    if (digit < '0' || digit >= '0' + BX_MAX_GAMEPADS || name[kPadPrefixLength + 1] != '_') return 0;
    // In "GAMEPAD_1_BUTTON_A" the digit is at index 8, the separator at 9, and the control name
    // starts at 10. The result is the BUTTON_A code plus one stride.
    const uint32_t control = FindCode(kPadControls, name + kPadPrefixLength + 2);
    // An unknown control must stay 0; adding the stride to it would yield a code that looks valid.
    return control ? control + BX_INPUT_GAMEPAD_STRIDE * static_cast<uint32_t>(digit - '0') : 0;
}

// Every code's first name, built once.
class NameTable {
public:
    // Adds names in the order in which the name lookup searches, because Add keeps the first name
    // of a code.
    NameTable() {
        for (const NamedCode& entry : kKeys) Add(entry.code, entry.name);
        for (int i = 0; i < 36; ++i) {
            // 0 to 9 become '0' to '9' and 10 to 35 become 'A' to 'Z': 12 gives 'A' + 2, 'C'. The
            // second byte stays zero from the initialiser and ends the string.
            characters_[i][0] = static_cast<char>(i < 10 ? '0' + i : 'A' + i - 10);
            Add(static_cast<unsigned char>(characters_[i][0]), characters_[i]);
        }
        for (const NamedCode& entry : kOthers) Add(entry.code, entry.name);
        const int controls = static_cast<int>(sizeof(kPadControls) / sizeof(kPadControls[0]));
        for (int pad = 0; pad < BX_MAX_GAMEPADS; ++pad) {
            for (int i = 0; i < controls; ++i) {
                char* text = pad_names_[pad][i];
                // The longest name, such as GAMEPAD_0_BUTTON_RIGHT_SHOULDER, has 31 characters and
                // fits the 40 bytes with its terminator. A longer control name would be cut off.
                std::snprintf(text, sizeof(pad_names_[pad][i]), "%s%d_%s", kPadPrefix, pad, kPadControls[i].name);
                Add(kPadControls[i].code + BX_INPUT_GAMEPAD_STRIDE * pad, text);
            }
        }
    }
    // Null for a code beyond the table as well as for one without a name.
    const char* Get(uint32_t code) const { return code < BX_INPUT_CODE_COUNT ? names_[code] : nullptr; }

private:
    // The first name wins: BACK and BACKSPACE share a code, which is reported as BACK. The code is
    // not range-checked here, so table entries must stay below BX_INPUT_CODE_COUNT.
    void Add(uint32_t code, const char* name) {
        if (!names_[code]) names_[code] = name;
    }

    // Points at literals or into the two buffers below, so a copy of the table would still refer
    // to the original object's text.
    const char* names_[BX_INPUT_CODE_COUNT] = {};
    char characters_[36][2] = {};
    char pad_names_[BX_MAX_GAMEPADS][sizeof(kPadControls) / sizeof(kPadControls[0])][40] = {};
};

}  // namespace

uint32_t BXI_GetInputCodeFromName(const char* name) {
    if (!name) return 0;
    if (const uint32_t code = FindCode(kKeys, name)) return code;
    // A one-character name is settled here, even when the answer is 0.
    if (name[0] && !name[1]) return CharacterCode(name[0]);
    if (const uint32_t code = FindCode(kOthers, name)) return code;
    if (std::strncmp(name, kPadPrefix, kPadPrefixLength) == 0) return PadCode(name);
    return 0;
}

const char* BXI_GetInputNameFromCode(uint32_t code) {
    // Built on the first call and kept until exit, so callers may hold on to the returned text and
    // must not free it.
    static const NameTable table;
    return table.Get(code);
}
