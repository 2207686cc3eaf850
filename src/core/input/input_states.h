// Input state tables: an int32 state and a float analog value per input code, kept in the
// engine state (BraxoState::input_states, input_analog_values).
//
// Rules:
// - Only codes 1 to 2047 are read or written; others read as 0 and writes to them are
//   ignored.
// - A key state is 3 when it went down (bit 0 down, bit 1 pressed since last read) and 0 when
//   up; reading a code up to 255 clears its bit 1.
// - No locking: the program's reads and writes are single 32-bit accesses, and the event
//   dispatcher writes on the main thread.
#pragma once

#include <cstdint>

constexpr int BX_INPUT_STATE_DOWN = 1;
constexpr int BX_INPUT_STATE_PRESSED = 2;

inline bool BXI_IsInputCode(int64_t code) { return code >= 1 && code < 2048; }

// The bodies of the root table's input slots.
int BXI_GetInputState(int code);
void BXI_SetInputState(int code, int state);
float BXI_GetInputAnalogValue(int code);
void BXI_SetInputAnalogValue(int code, float value);

// Focus loss: every key (codes 1 to 254) and game-pad input goes up. Mouse buttons and
// pointer states are kept. While events are queued the release also takes its place in the
// queue: key-downs queued before it were pressed before it, and when the frame dispatches them
// the release follows, so a key reads down after a focus change only after a fresh key-down.
void BXI_ReleaseAllKeys();
// The release of the states alone, at once.
void BXI_ReleaseKeyStates();
