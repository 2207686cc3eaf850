// Input names, both ways.
#include <cstdint>
#include <set>
#include <string>

#include "core/input/input_names.h"
#include <gtest/gtest.h>

namespace {

// Several names may share one code (BACK and BACKSPACE are both 8), so the table is a list of
// pairs and not a map in either direction.
struct Named {
    const char* name;
    // Pad codes repeat every 64: button Y is 829 on pad 0, so on pad 3 it is 829 + 3 * 64 = 1021.
    uint32_t code;
};

// The documented names, written out independently of the engine's tables.
const Named kNames[] = {
    {"BACK", 8}, {"BACKSPACE", 8}, {"TAB", 9}, {"CLEAR", 12}, {"RETURN", 13}, {"SHIFT", 16}, {"CONTROL", 17},
    {"ALT", 18}, {"ESCAPE", 27}, {"SPACE", 32}, {"PAGEUP", 33}, {"PAGEDOWN", 34}, {"END", 35}, {"HOME", 36},
    {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39}, {"DOWN", 40}, {"SELECT", 41}, {"INSERT", 45}, {"DELETE", 46},
    {"HELP", 47}, {"NUMPAD0", 96}, {"NUMPAD5", 101}, {"NUMPAD9", 105}, {"MULTIPLY", 106}, {"ADD", 107},
    {"SEPARATOR", 108}, {"SUBTRACT", 109}, {"DECIMAL", 110}, {"DIVIDE", 111}, {"0", 48}, {"7", 55}, {"9", 57},
    {"A", 65}, {"Q", 81}, {"Z", 90}, {"q", 81}, {"a", 65}, {"z", 90}, {"MENU", 300}, {"LEFT_SHIFT", 160},
    {"RIGHT_SHIFT", 161}, {"LEFT_CONTROL", 162}, {"RIGHT_CONTROL", 163}, {"LEFT_ALT", 164}, {"RIGHT_ALT", 165},
    {"MOUSE_X", 504}, {"MOUSE_Y", 505}, {"MOUSE_Z", 506}, {"MOUSE_WHEEL", 507}, {"MOUSE_BUTTON_0", 510},
    {"MOUSE_BUTTON_LEFT", 510}, {"MOUSE_BUTTON_1", 511}, {"MOUSE_BUTTON_RIGHT", 511}, {"MOUSE_BUTTON_2", 512},
    {"MOUSE_BUTTON_7", 517}, {"ACCELEROMETER_X", 1610}, {"ACCELEROMETER_Y", 1611}, {"ACCELEROMETER_Z", 1612},
    {"VOLUME_UP", 1632}, {"VOLUME_DOWN", 1633},
    {"GAMEPAD_0_LEFT_TRIGGER", 801}, {"GAMEPAD_0_RIGHT_TRIGGER", 802}, {"GAMEPAD_0_LEFT_THUMB_X", 804},
    {"GAMEPAD_1_LEFT_THUMB_Y", 869}, {"GAMEPAD_1_RIGHT_THUMB_X", 870}, {"GAMEPAD_1_RIGHT_THUMB_Y", 871},
    {"GAMEPAD_2_DPAD_UP", 938}, {"GAMEPAD_2_DPAD_DOWN", 939}, {"GAMEPAD_2_DPAD_LEFT", 940},
    {"GAMEPAD_2_DPAD_RIGHT", 941}, {"GAMEPAD_3_BUTTON_START", 1012}, {"GAMEPAD_3_BUTTON_BACK", 1013},
    {"GAMEPAD_0_BUTTON_LEFT_THUMB", 822}, {"GAMEPAD_0_BUTTON_RIGHT_THUMB", 823},
    {"GAMEPAD_1_BUTTON_LEFT_SHOULDER", 888}, {"GAMEPAD_1_BUTTON_RIGHT_SHOULDER", 889}, {"GAMEPAD_2_BUTTON_A", 954},
    {"GAMEPAD_3_BUTTON_B", 1019}, {"GAMEPAD_3_BUTTON_X", 1020}, {"GAMEPAD_3_BUTTON_Y", 1021},
};

TEST(InputNames, DocumentedNamesGiveTheirCodes) {
    for (const Named& n : kNames) EXPECT_EQ(BXI_GetInputCodeFromName(n.name), n.code) << n.name;
}

// Matching is exact: case, spaces and trailing characters count, so "return" and "RETURN " both
// fail. Only single letters are accepted in lower case. A pad number must be one digit from 0 to
// 3, with an underscore on both sides. Null and empty texts give 0 as well, so 0 can never be a
// real input code.
TEST(InputNames, OtherTextsGiveZero) {
    const char* texts[] = {
        nullptr, "", "return", "Return", "RETURN ", " RETURN", "F1", "F12", "#", "ä", "NUMPAD10", "MOUSE_BUTTON_8",
        "GAMEPAD_4_BUTTON_A", "GAMEPAD_9_BUTTON_A", "GAMEPAD_", "GAMEPAD_0", "GAMEPAD_0_", "GAMEPAD_0BUTTON_A",
        "GAMEPAD_00_BUTTON_A", "GAMEPAD_x_BUTTON_A", "GAMEPAD_-1_BUTTON_A", "GAMEPAD_0_button_a",
        "GAMEPAD_0_BUTTON_Z", "GAMEPAD_0_BUTTON_A_", "gamepad_0_BUTTON_A", "MOUSE_X2", "BACKSPACE2",
    };
    for (const char* text : texts) EXPECT_EQ(BXI_GetInputCodeFromName(text), 0u) << (text ? text : "(null)");
}

TEST(InputNames, EveryNamedCodeRoundTripsAndAliasesNameTheirFirstName) {
    std::set<uint32_t> named;
    // The scan runs well past 1633, the highest code in kNames, so a stray name on a higher code
    // would upset the count below.
    for (uint32_t code = 0; code < 2100; ++code) {
        const char* name = BXI_GetInputNameFromCode(code);
        if (!name) continue;
        named.insert(code);
        // Two codes cannot share a name, since the name leads back to only one of them.
        EXPECT_EQ(BXI_GetInputCodeFromName(name), code) << name;
    }
    // 37 key codes, 36 characters, 24 further codes and 20 controls on each of 4 pads.
    EXPECT_EQ(named.size(), 37u + 36u + 24u + 80u);
    // This checks only that the code has some name. BACKSPACE passes because 8 is named, although
    // the name given back is BACK.
    for (const Named& n : kNames) EXPECT_TRUE(named.count(n.code)) << n.name;

    // Where a code has several names, the reverse lookup must settle on this one.
    const Named first_names[] = {
        {"BACK", 8}, {"MOUSE_BUTTON_0", 510}, {"MOUSE_BUTTON_1", 511}, {"Q", 81},
        {"NUMPAD1", 97},  // the code of 'a' is a numpad key
        {"GAMEPAD_3_BUTTON_Y", 1021},
    };
    for (const Named& n : first_names) EXPECT_STREQ(BXI_GetInputNameFromCode(n.code), n.name);
    // Gaps and ends of the ranges: 803 lies between the triggers and the thumb axes, 830 is one
    // past button Y of pad 0, and the largest value must not be used as an index.
    for (uint32_t code : {0u, 1u, 112u, 803u, 830u, 2047u, 2048u, 0xFFFFFFFFu})
        EXPECT_EQ(BXI_GetInputNameFromCode(code), nullptr) << code;
}

}  // namespace
