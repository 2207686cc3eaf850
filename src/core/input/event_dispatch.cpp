// BXI_DispatchEvent: a queued key release, console, key states, pointer states, then the program.
#include <cmath>
#include <limits>

#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/events_internal.h"
#include "core/input/input_hooks.h"
#include "core/input/input_states.h"
#include "base/report.h"

namespace {

void ReportOutOfRange(const BX_Event& event, const char* what, int value) {
    BXI_Print(BX_LOG_WARNING, "Event %d: %s %d is out of range; input states unchanged.", event.type, what, value);
}

void UpdateKeyState(BX_Event& event) {
    BX_EventKey& key = event.payload.key;
    // Cleared ahead of the range check, so an event with a bad code still reaches the program with
    // a defined value.
    key.changed = 0;
    if (!BXI_IsInputCode(key.code)) {
        ReportOutOfRange(event, "input code", key.code);
        return;
    }
    int32_t& state = BXI_GetEngineState().input_states[key.code];
    if (event.type == BX_EVENT_KEY_DOWN) {
        // Compared before the state is overwritten: the first key-down finds 0 and sets changed to
        // 1, a repeated one finds the key already held and leaves it 0.
        key.changed = state == 0;
        state = BX_INPUT_STATE_DOWN | BX_INPUT_STATE_PRESSED;
    } else {
        key.changed = state != 0;
        state = 0;
    }
}

void UpdatePointerState(BX_Event& event) {
    BX_EventPointer& pointer = event.payload.pointer;
    if (pointer.pointer >= BX_MAX_POINTERS) {
        ReportOutOfRange(event, "pointer index", pointer.pointer);
        return;
    }
    // A move has no button, so its button field is neither checked nor reported.
    const bool has_button = event.type != BX_EVENT_POINTER_MOVE;
    const int value = event.type == BX_EVENT_POINTER_DOWN ? BX_INPUT_STATE_DOWN | BX_INPUT_STATE_PRESSED : 0;
    const bool button_valid = has_button && BXI_IsInputCode(pointer.button);
    // A bad button code costs only the button update; the position below is still recorded.
    if (has_button && !button_valid) ReportOutOfRange(event, "button code", pointer.button);

    BraxoState& s = BXI_GetEngineState();
    const int offset = BX_INPUT_POINTER_STRIDE * pointer.pointer;
    float& analog_x = s.input_analog_values[BX_INPUT_POINTER_X + offset];
    float& analog_y = s.input_analog_values[BX_INPUT_POINTER_Y + offset];
    // The previous position comes from this pointer's own slots, so it has to be read before the
    // new position replaces it.
    pointer.previous_x = BXI_TruncateToInt(analog_x);
    pointer.previous_y = BXI_TruncateToInt(analog_y);
    analog_x = static_cast<float>(pointer.x);
    analog_y = static_cast<float>(pointer.y);
    if (button_valid && pointer.button == BX_INPUT_MOUSE_BUTTON_LEFT) s.input_states[BX_INPUT_POINTER_LEFT + offset] = value;
    if (button_valid && pointer.button == BX_INPUT_MOUSE_BUTTON_RIGHT) s.input_states[BX_INPUT_POINTER_RIGHT + offset] = value;

    // Pointer 0 doubles as the mouse. Its buttons are also stored under their own codes, while the
    // other pointers record left and right only.
    if (pointer.pointer == 0) {
        s.input_states[BX_INPUT_MOUSE_X] = pointer.x;
        s.input_states[BX_INPUT_MOUSE_Y] = pointer.y;
        s.input_analog_values[BX_INPUT_MOUSE_X] = static_cast<float>(pointer.x);
        s.input_analog_values[BX_INPUT_MOUSE_Y] = static_cast<float>(pointer.y);
        if (button_valid) s.input_states[pointer.button] = value;
    }
}

}  // namespace

int BXI_TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // 2147483648.0f is exactly 2^31, one past the largest int, hence >= here. -2^31 is itself a
    // valid int, hence < below. In between the cast drops the fraction: -3.7 gives -3.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int BXI_DispatchEvent(BX_Event* event) {
    if (!event) return 0;
    // Handled before the toggle and console steps, so an open console cannot consume the marker.
    if (event->type == BXI_EVENT_RELEASE_KEYS) {
        BXI_ReleaseKeyStates();
        return 0;
    }
    if (BXI_TakeConsoleToggle(*event)) return 0;

    const BXInputHooks& hooks = BXI_GetInputHooks();
    if (event->type != BX_EVENT_CONSOLE_COMMAND && hooks.is_console_open()) {
        // A non-zero answer ends dispatch before the state tables are touched, so keys typed into
        // the console do not register as pressed. With 0 the event carries on as usual.
        if (const int answer = hooks.handle_console_event(event)) return answer;
    }

    switch (event->type) {
    case BX_EVENT_KEY_DOWN:
    case BX_EVENT_KEY_UP:
        UpdateKeyState(*event);
        break;
    case BX_EVENT_POINTER_MOVE:
    case BX_EVENT_POINTER_UP:
    case BX_EVENT_POINTER_DOWN:
        UpdatePointerState(*event);
        break;
    default:
        break;
    }

    const BraxoState& s = BXI_GetEngineState();
    // Tested after the state updates: input that arrives before core initialisation still updates
    // the tables, though the program is not called.
    if (!s.core_initialized || !s.program || !s.program->event) return 0;
    return s.program->event(*event);
}
