// Pieces of event dispatch shared by the input module's files.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

// Step 1 of dispatch: true when the event is the console toggle (the console was toggled, or
// the event was the second half of a key press that already toggled it).
bool BXI_TakeConsoleToggle(const BX_Event& event);
void BXI_ForgetConsoleToggle();

// The key release's place in the pending queue (never a program's event type: those are
// positive). Dispatch releases the keys again when it reaches it and passes it to nobody.
constexpr int32_t BXI_EVENT_RELEASE_KEYS = -1;

// Float to int32 as a C cast truncates, with NaN as 0 and values beyond the range clamped.
int BXI_TruncateToInt(float value);
