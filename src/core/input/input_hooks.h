// Hooks through which event dispatch reaches the developer console and the autoscale
// mapping. Both live in other modules, which install their functions here at start-up; until
// they do, no console listens (nothing toggles, nothing is consumed) and pointer positions
// pass unmapped.
//
// Rules: hooks are installed and called on the main thread only.
#pragma once

#include "braxo/braxo.h"

struct BXInputHooks {
    // The low byte of the console toggle key (0 to 255), or -1 while no console listens.
    int (*console_toggle_byte)();
    // Opens or closes the console as the toggle key asks.
    void (*toggle_console)();
    bool (*is_console_open)();
    // Offered every event but console commands while the console is open: non-zero means
    // the console took the event, and that answer ends its dispatch.
    int (*handle_console_event)(const BX_Event* event);
    // Window to program coordinates, in place, before the overlay zoom is applied.
    void (*autoscale_pointer)(int* x, int* y);
};

// Installs the non-null hooks of the set (copied); null members keep the hook installed
// before. A null set restores the defaults.
void BXI_SetInputHooks(const BXInputHooks* hooks);
const BXInputHooks& BXI_GetInputHooks();
