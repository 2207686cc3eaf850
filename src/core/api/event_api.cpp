// The event and input-state slots of the root table, over the input module.
#include "core/api/api_guard.h"
#include "core/api/root_services.h"
#include "core/input/events.h"
#include "core/input/input_states.h"

// An exception from BXI_QueueEvent ends here as an ERROR line; the slot returns nothing, so the
// caller is not told.
void BX_CALL BX_PostEvent(const BX_Event* event) {
    BXI_GuardApiCall("BX_PostEvent", [&] { BXI_QueueEvent(event); });
}

// Arguments pass on unchanged, so a null event or an unknown type is for BXI_InitEvent to deal
// with.
void BX_CALL BX_InitEvent(BX_Event* event, int type) { BXI_InitEvent(event, type); }

int BX_CALL BX_GetInputState(int code) { return BXI_GetInputState(code); }

void BX_CALL BX_SetInputState(int code, int state) { BXI_SetInputState(code, state); }

float BX_CALL BX_GetInputAnalogValue(int code) { return BXI_GetInputAnalogValue(code); }

void BX_CALL BX_SetInputAnalogValue(int code, float value) { BXI_SetInputAnalogValue(code, value); }
