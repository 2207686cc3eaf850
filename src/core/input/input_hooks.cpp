/*
 * Keeps the installed hook set, which starts out as do-nothing functions. Installing merges member
 * by member, so each pointer stays non-null and dispatch can call it unchecked.
 */
#include "core/input/input_hooks.h"

namespace {

// Fails the 0 to 255 range test of the toggle step, so no event matches.
int NoToggleByte() { return -1; }
void NoToggle() {}
bool NeverOpen() { return false; }
int TakeNothing(const BX_Event*) { return 0; }
void Unmapped(int*, int*) {}

// Positional: the order must follow the members of BXInputHooks.
constexpr BXInputHooks kDefaults = {NoToggleByte, NoToggle, NeverOpen, TakeNothing, Unmapped};

BXInputHooks g_hooks = kDefaults;

}  // namespace

void BXI_SetInputHooks(const BXInputHooks* hooks) {
    if (!hooks) {
        g_hooks = kDefaults;
        return;
    }
    if (hooks->console_toggle_byte) g_hooks.console_toggle_byte = hooks->console_toggle_byte;
    if (hooks->toggle_console) g_hooks.toggle_console = hooks->toggle_console;
    if (hooks->is_console_open) g_hooks.is_console_open = hooks->is_console_open;
    if (hooks->handle_console_event) g_hooks.handle_console_event = hooks->handle_console_event;
    if (hooks->autoscale_pointer) g_hooks.autoscale_pointer = hooks->autoscale_pointer;
}

const BXInputHooks& BXI_GetInputHooks() { return g_hooks; }
