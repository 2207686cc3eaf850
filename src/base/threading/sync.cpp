// Synchronised state is per thread (a nesting depth), set only while MAIN_LOOP is held, so
// another thread never mistakes a mid-frame moment for a synchronised one.
#include "base/threading/sync.h"

#include <atomic>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"

namespace {
thread_local int t_synchronize_depth = 0;
std::atomic<int> g_waiting_to_synchronize{0};
}  // namespace

int BXI_GetSynchronizeWaitingCount() { return g_waiting_to_synchronize.load(); }

bool BX_CALL BX_Threading_IsMainThreadOrSynchronized(void) {
    return BXI_GetThreadContext().thread_id == BX_MAIN_THREAD_ID || t_synchronize_depth > 0;
}

void BX_CALL BX_Threading_SynchronizeBegin(void) {
    if (BXI_GetThreadContext().thread_id == BX_MAIN_THREAD_ID) return;
    g_waiting_to_synchronize.fetch_add(1);
    BXI_LockCoreMutex(CORE_MUTEX_MAIN_LOOP);
    g_waiting_to_synchronize.fetch_sub(1);
    ++t_synchronize_depth;
}

void BX_CALL BX_Threading_SynchronizeEnd(void) {
    if (BXI_GetThreadContext().thread_id == BX_MAIN_THREAD_ID) return;
    // An End without its Begin must not leave a lock this thread does not hold.
    if (t_synchronize_depth == 0) return;
    --t_synchronize_depth;
    BXI_UnlockCoreMutex(CORE_MUTEX_MAIN_LOOP);
}
