// The local date and time.
#pragma once

#include <ctime>

#include "braxo/braxo.h"

// Fills out with the current local time and returns it (null for null). Any thread may call it.
BX_DateTime* BXI_GetLocalDateTime(BX_DateTime* out);
// The same for a given moment. The bytes marked unused are not written.
BX_DateTime* BXI_GetLocalDateTimeAt(std::time_t moment, BX_DateTime* out);
