// Sleeping and yielding of the calling thread.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

void BX_CALL BX_Threading_Sleep(int milliseconds);
// Sleeps until that many nanoseconds after now; 0 or less returns at once.
void BX_CALL BX_Threading_SleepNanoseconds(int64_t nanoseconds);
void BX_CALL BX_Threading_Yield(void);
