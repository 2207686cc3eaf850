// The root slots that forward to other areas through api_hooks.h.
#include "core/api/api_guard.h"
#include "core/api/api_hooks.h"
#include "core/api/root_services.h"

namespace {

void NoConsoleCommand(const char*, const char*) {}
void NoCursor(const char*) {}
bool NoReinitialization(const BX_VideoParameters*) { return false; }
const char* NoPlatformCall(const char*, const char*) { return nullptr; }

const BXApiHooks kDefaults = {NoConsoleCommand, NoCursor, NoReinitialization, NoPlatformCall};
// No member is ever null: the set starts as the defaults and BXI_SetApiHooks skips null members.
// The slots below therefore call through it without a test.
BXApiHooks g_hooks = kDefaults;

}  // namespace

// Merges member by member: a set that holds just set_mouse_cursor replaces that hook and leaves
// the other three as they were.
void BXI_SetApiHooks(const BXApiHooks* hooks) {
    if (!hooks) {
        g_hooks = kDefaults;
        return;
    }
    if (hooks->add_console_command) g_hooks.add_console_command = hooks->add_console_command;
    if (hooks->set_mouse_cursor) g_hooks.set_mouse_cursor = hooks->set_mouse_cursor;
    if (hooks->reinitialize_with_parameters) g_hooks.reinitialize_with_parameters = hooks->reinitialize_with_parameters;
    if (hooks->call_function) g_hooks.call_function = hooks->call_function;
}

// The reference is to the live set, so hooks installed later show through it.
const BXApiHooks& BXI_GetApiHooks() { return g_hooks; }

void BX_CALL BX_AddConsoleCommand(const char* text, const char* description) {
    BXI_GuardApiCall("BX_AddConsoleCommand", [&] { g_hooks.add_console_command(text, description); });
}

void BX_CALL BX_SetMouseCursor(const char* name) {
    BXI_GuardApiCall("BX_SetMouseCursor", [&] { g_hooks.set_mouse_cursor(name); });
}

// The parameters arrive by value and the hook gets a pointer to this local copy, which is gone
// once the call returns.
bool BX_CALL BX_ReinitializeWithParameters(BX_VideoParameters parameters) {
    return BXI_GuardApiCall("BX_ReinitializeWithParameters", false,
                            [&] { return g_hooks.reinitialize_with_parameters(&parameters); });
}

// A throwing hook answers null, the same as the default hook, so the caller sees one kind of
// failure.
const char* BX_CALL BX_CallFunction(const char* command, const char* argument) {
    return BXI_GuardApiCall("BX_CallFunction", static_cast<const char*>(nullptr),
                            [&] { return g_hooks.call_function(command, argument); });
}
