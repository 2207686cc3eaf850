// The threading sub-table of the API root table: the 16 functions a program reaches through
// BX_ThreadingInterface, and the filling of that table. Engine code may include the module
// headers directly.
#pragma once

#include "braxo/braxo.h"
#include "core/threading/mutex.h"
#include "core/threading/sleep.h"
#include "core/threading/sync.h"
#include "core/threading/thread_pool.h"
#include "core/threading/threads.h"

void BXI_FillThreadingInterface(BX_ThreadingInterface* table);
