// The pending event queue and the frame's hand-over: two arrays whose roles swap each frame.
#include <new>

#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/events_internal.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/util/array.h"

namespace {

BXArray<BX_Event> g_arrays[2];
BXArray<BX_Event>* g_pending = &g_arrays[0];  // guarded by RESOURCE_QUEUE
bool g_dispatching = false;                   // main thread only

// Hands over the array filled so far and points posters at the other one. If g_arrays[0] is taken,
// new events go to g_arrays[1] until the next frame takes that.
BXArray<BX_Event>* TakePending() {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    BXArray<BX_Event>* taken = g_pending;
    g_pending = taken == &g_arrays[0] ? &g_arrays[1] : &g_arrays[0];
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    return taken;
}

}  // namespace

bool BXI_QueueEvent(const BX_Event* event) {
    if (!event) return false;
    BX_Event copy = *event;
    bool queued = true;
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    try {
        g_pending->Push(copy);
    } catch (const std::bad_alloc&) {
        // Caught here so that control still reaches the unlock; the report and the freeing wait
        // until the lock is released.
        queued = false;
    }
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    if (!queued) {
        BXI_Print(BX_LOG_ERROR, "Event %d dropped: out of memory for the event queue.", copy.type);
        // Freed through the copy since the caller's event is const. Its pointers are left
        // dangling, so the poster must not use those blocks after a failed call.
        BXI_FreeEventPayload(&copy);
    }
    return queued;
}

void BXI_QueueOrDispatchEvent(BX_Event* event) {
    if (!event) return;
    if (BXI_GetEngineState().event_queueing) {
        BXI_QueueEvent(event);
        return;
    }
    BXI_DispatchEvent(event);
    BXI_FreeEventPayload(event);
}

int BXI_DispatchPendingEvents() {
    // A nested call would swap again and make the batch being walked the pending array.
    if (g_dispatching) return 0;
    g_dispatching = true;
    BXArray<BX_Event>& batch = *TakePending();
    const int count = batch.Count();
    int dispatched = 0;
    for (int i = 0; i < count; ++i) {
        // The key-release marker is dispatched but not counted: two key events and one marker give
        // 2.
        dispatched += batch[i].type != BXI_EVENT_RELEASE_KEYS;
        BXI_DispatchEvent(&batch[i]);
        BXI_FreeEventPayload(&batch[i]);
    }
    // The array must be empty before the next swap makes it pending, or its old events would be
    // dispatched again.
    batch.Clear();
    g_dispatching = false;
    return dispatched;
}

void BXI_ShutdownEvents() {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    BXArray<BX_Event>& dropped = *g_pending;
    for (int i = 0; i < dropped.Count(); ++i) BXI_FreeEventPayload(&dropped[i]);
    dropped.Clear();
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    BXI_ForgetConsoleToggle();
}
