// Root slots whose work belongs to areas that install it here: the console (command
// completions), the window layer (mouse cursor), re-initialisation and the platform-call
// dispatcher. Until an area installs its function, its slot answers the "nothing handled"
// default: no completion is registered, the cursor stays, a re-initialisation is refused
// (false) and every platform call answers null, so callers take their fallback paths.
//
// Rules: hooks are installed on the main thread during start-up, before the program runs.
#pragma once

#include "braxo/braxo.h"

struct BXApiHooks {
    void (*add_console_command)(const char* text, const char* description);
    void (*set_mouse_cursor)(const char* name);
    bool (*reinitialize_with_parameters)(const BX_VideoParameters* parameters);
    const char* (*call_function)(const char* command, const char* argument);
};

// Installs the non-null hooks of the set (copied); null members keep the hook installed
// before. A null set restores the defaults.
void BXI_SetApiHooks(const BXApiHooks* hooks);
const BXApiHooks& BXI_GetApiHooks();
