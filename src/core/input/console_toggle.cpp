// The console toggle key in event dispatch.
//
// The toggle byte matches a character event by the character's low byte and a key-down by
// its input code read as a signed 8-bit number (so a toggle byte of 128 or above matches
// characters only). A key such as Tab or a digit sends both a key-down (queued for the next
// frame) and a character (dispatched at once), in either order: the first of the pair
// toggles and the matching event of the other kind is swallowed, so that one key press
// toggles once. Neither event reaches the program.
#include "core/input/events_internal.h"
#include "core/input/input_hooks.h"

namespace {

// Counterparts still expected, per kind; bounded so that a toggle byte which only one kind
// can match never piles up.
constexpr int kMaxExpected = 8;
int g_expected_characters = 0;
int g_expected_keys = 0;

}  // namespace

bool BXI_TakeConsoleToggle(const BX_Event& event) {
    const BXInputHooks& hooks = BXI_GetInputHooks();
    const int toggle = hooks.console_toggle_byte();
    if (toggle < 0 || toggle > 255) return false;
    const bool character =
        event.type == BX_EVENT_CHARACTER && static_cast<int>(event.payload.character.character & 0xFF) == toggle;
    const bool key =
        event.type == BX_EVENT_KEY_DOWN && event.payload.key.code == static_cast<int>(static_cast<int8_t>(toggle));
    if (!character && !key) return false;

    int& expected = character ? g_expected_characters : g_expected_keys;
    int& counterpart = character ? g_expected_keys : g_expected_characters;
    if (expected > 0) {
        --expected;
        return true;
    }
    hooks.toggle_console();
    if (counterpart < kMaxExpected) ++counterpart;
    return true;
}

void BXI_ForgetConsoleToggle() {
    g_expected_characters = 0;
    g_expected_keys = 0;
}
