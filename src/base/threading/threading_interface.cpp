// Fills the threading sub-table in its fixed slot order.
#include "base/threading/threading.h"

// Stores the addresses of the threading functions in a table supplied by the caller, so that a
// program can call them through pointers; a null table is ignored.
void BXI_FillThreadingInterface(BX_ThreadingInterface* table) {
    if (!table) return;
    // Each slot is assigned by member name, so the order of these lines does not affect the
    // layout, which the struct's declaration decides. A slot added there needs its own line here,
    // or it keeps whatever value the caller's table held.
    table->BX_Threading_CreateThread = BX_Threading_CreateThread;
    table->BX_Threading_GetCurrentThreadId = BX_Threading_GetCurrentThreadId;
    table->BX_Threading_GetMutex = BX_Threading_GetMutex;
    table->BX_Threading_InitializeThreadPool = BX_Threading_InitializeThreadPool;
    table->BX_Threading_IsMainThread = BX_Threading_IsMainThread;
    table->BX_Threading_IsMainThreadOrSynchronized = BX_Threading_IsMainThreadOrSynchronized;
    table->BX_Threading_LockMutex = BX_Threading_LockMutex;
    table->BX_Threading_ReleaseMutex = BX_Threading_ReleaseMutex;
    table->BX_Threading_ScheduleJob = BX_Threading_ScheduleJob;
    table->BX_Threading_Sleep = BX_Threading_Sleep;
    table->BX_Threading_SleepNanoseconds = BX_Threading_SleepNanoseconds;
    table->BX_Threading_SynchronizeBegin = BX_Threading_SynchronizeBegin;
    table->BX_Threading_SynchronizeEnd = BX_Threading_SynchronizeEnd;
    table->BX_Threading_UnlockMutex = BX_Threading_UnlockMutex;
    table->BX_Threading_WaitForThreadPool = BX_Threading_WaitForThreadPool;
    table->BX_Threading_Yield = BX_Threading_Yield;
}
