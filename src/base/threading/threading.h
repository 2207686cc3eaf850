// The threading sub-table of the API root table: the 16 functions a program reaches through
// BX_ThreadingInterface, and the filling of that table. Engine code may include the module
// headers directly.
#pragma once

#include "braxo/braxo.h"
#include "base/threading/mutex.h"
#include "base/threading/sleep.h"
#include "base/threading/sync.h"
#include "base/threading/thread_pool.h"
#include "base/threading/threads.h"

void BXI_FillThreadingInterface(BX_ThreadingInterface* table);
