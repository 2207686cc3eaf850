// Input names: the names developers write in configuration (console_toggle_key) for input
// codes, both ways.
//
// Rules: names are compared exactly (case-sensitive, whole text), except that a single
// letter a-z names the same key as A-Z. Game-pad inputs are "GAMEPAD_", the pad digit 0 to 3,
// "_" and a control name. Function keys have no names.
#pragma once

#include <cstdint>

// The input code of a name; 0 for a null or unknown name.
uint32_t BXI_GetInputCodeFromName(const char* name);

// The name of an input code (the first of its names), or null for a code without a name.
// The text is static.
const char* BXI_GetInputNameFromCode(uint32_t code);
