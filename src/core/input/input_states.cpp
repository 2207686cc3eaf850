/*
 * Reads and writes the per-code tables of the engine state behind one range test. A release works
 * in two layers: the key and pad states are zeroed at once, and a queued marker repeats the
 * release behind key-downs that are still waiting.
 */
#include "core/input/input_states.h"

#include "braxo/braxo.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/events_internal.h"

int BXI_GetInputState(int code) {
    if (!BXI_IsInputCode(code)) return 0;
    int32_t& state = BXI_GetEngineState().input_states[code];
    const int value = state;
    // Reading consumes the pressed bit: a key set to 3 reads 3 once, then 1 until it is released.
    if (code <= 255) state = value & ~BX_INPUT_STATE_PRESSED;
    return value;
}

void BXI_SetInputState(int code, int state) {
    if (BXI_IsInputCode(code)) BXI_GetEngineState().input_states[code] = state;
}

float BXI_GetInputAnalogValue(int code) {
    return BXI_IsInputCode(code) ? BXI_GetEngineState().input_analog_values[code] : 0.0f;
}

void BXI_SetInputAnalogValue(int code, float value) {
    if (BXI_IsInputCode(code)) BXI_GetEngineState().input_analog_values[code] = value;
}

void BXI_ReleaseAllKeys() {
    BXI_ReleaseKeyStates();
    // Without queueing no key-down can be waiting, so the immediate release is enough.
    if (!BXI_GetEngineState().event_queueing) return;
    BX_Event marker;
    BXI_InitEvent(&marker, BXI_EVENT_RELEASE_KEYS);
    BXI_QueueEvent(&marker);
}

void BXI_ReleaseKeyStates() {
    for (int code = 1; code <= 254; ++code) BXI_SetInputState(code, 0);
    for (int pad = 0; pad < BX_MAX_GAMEPADS; ++pad) {
        const int base = BX_INPUT_GAMEPAD_BASE + BX_INPUT_GAMEPAD_STRIDE * pad;
        for (int offset = 1; offset <= 63; ++offset) BXI_SetInputState(base + offset, 0);
    }
}
