// The start of the API's clocks.
#pragma once

// Pre-initialisation: BX_GetMilliseconds and BX_GetNanoseconds count from now.
void BXI_StartClocks();
