// The threading sub-table: every slot holds its own function.
#include <gtest/gtest.h>

#include <cstring>

#include "base/threading/threading.h"

// Checks that the filled table holds the expected function at every position. The table is copied
// into an array of plain pointers and compared slot by slot with a list, so two swapped functions
// of the same signature, which the compiler would accept, fail here.
TEST(ThreadingInterface, SlotsHoldTheirFunctionsInTableOrder) {
    BX_ThreadingInterface table;
    // A slot that the fill skips then holds null and cannot match by leftover stack contents.
    std::memset(&table, 0, sizeof table);
    BXI_FillThreadingInterface(&table);
    const void* expected[] = {
        reinterpret_cast<const void*>(BX_Threading_CreateThread),
        reinterpret_cast<const void*>(BX_Threading_GetCurrentThreadId),
        reinterpret_cast<const void*>(BX_Threading_GetMutex),
        reinterpret_cast<const void*>(BX_Threading_InitializeThreadPool),
        reinterpret_cast<const void*>(BX_Threading_IsMainThread),
        reinterpret_cast<const void*>(BX_Threading_IsMainThreadOrSynchronized),
        reinterpret_cast<const void*>(BX_Threading_LockMutex),
        reinterpret_cast<const void*>(BX_Threading_ReleaseMutex),
        reinterpret_cast<const void*>(BX_Threading_ScheduleJob),
        reinterpret_cast<const void*>(BX_Threading_Sleep),
        reinterpret_cast<const void*>(BX_Threading_SleepNanoseconds),
        reinterpret_cast<const void*>(BX_Threading_SynchronizeBegin),
        reinterpret_cast<const void*>(BX_Threading_SynchronizeEnd),
        reinterpret_cast<const void*>(BX_Threading_UnlockMutex),
        reinterpret_cast<const void*>(BX_Threading_WaitForThreadPool),
        reinterpret_cast<const void*>(BX_Threading_Yield),
    };
    // The 16 listed pointers must take up exactly the table's size, so a slot added to the table
    // without an entry in the list stops the build.
    static_assert(sizeof(expected) / sizeof(expected[0]) * sizeof(void*) == sizeof(BX_ThreadingInterface),
                  "one function per slot");
    void* slots[16];
    // Copying the bytes gives access by index, whatever the members' types; the assertion above
    // keeps the copy within the table.
    std::memcpy(slots, &table, sizeof slots);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(slots[i], expected[i]) << "slot " << i;
}
