// Engine locks. The named-mutex list is only touched under GET_MUTEX; the core-lock table is
// written only by pre-initialisation and shutdown, while no other engine thread runs.
#include "base/threading/mutex.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/report.h"
#include "base/util/array.h"
#include "base/util/strings.h"

namespace {

// In index order.
const char* const kCoreMutexNames[CORE_MUTEX_COUNT] = {
    "PRINT",     "GET_MUTEX",  "CREATE_DIR", "GET_PATH",       "GET_BITMAP",    "GET_SOUND",
    "GET_FONT",  "GET_SHADER", "MAIN_LOOP",  "RESOURCE_QUEUE", "SHARED_BITMAP", "CORE_IMP",
    "CORE_VARIABLE"};

BXMutex* g_core_mutexes[CORE_MUTEX_COUNT] = {};
BXArray<BXMutex*> g_named_mutexes;

}  // namespace

// The name is copied first, so a failed copy throws before a record exists. The new lock goes into
// no list here; the caller stores it and later destroys it.
BXMutex* BXI_CreateMutex(const char* name) {
    char* copy = BXI_DuplicateString(name);
    if (!copy) throw std::bad_alloc();
    BXMutex* mutex = new BXMutex;
    mutex->name = copy;
    mutex->section = new std::recursive_mutex;
    mutex->held.store(false);
    return mutex;
}

void BXI_DestroyMutex(BXMutex* mutex) {
    if (!mutex) return;
    delete mutex->section;
    std::free(mutex->name);
    delete mutex;
}

void BXI_CreateCoreMutexes() {
    // Filled slots are skipped, so a repeated call keeps the existing locks and the pointers to
    // them stay valid.
    for (int i = 0; i < CORE_MUTEX_COUNT; ++i)
        if (!g_core_mutexes[i]) g_core_mutexes[i] = BXI_CreateMutex(kCoreMutexNames[i]);
}

void BXI_DestroyCoreMutexes() {
    for (int i = 0; i < CORE_MUTEX_COUNT; ++i) {
        BXI_DestroyMutex(g_core_mutexes[i]);
        g_core_mutexes[i] = nullptr;
    }
}

BXMutex* BXI_GetCoreMutex(int index) {
    // An index such as -1 or 13 gives null, which the lock and unlock functions ignore.
    if (index < 0 || index >= CORE_MUTEX_COUNT) return nullptr;
    return g_core_mutexes[index];
}

void BXI_LockCoreMutex(int index) { BX_Threading_LockMutex(BXI_GetCoreMutex(index)); }

void BXI_UnlockCoreMutex(int index) { BX_Threading_UnlockMutex(BXI_GetCoreMutex(index)); }

void BXI_DestroyNamedMutexes() {
    BXI_LockCoreMutex(CORE_MUTEX_GET_MUTEX);
    for (int i = 0; i < g_named_mutexes.Count(); ++i) BXI_DestroyMutex(g_named_mutexes[i]);
    g_named_mutexes.Clear();
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_MUTEX);
}

// Search and insertion share one hold of GET_MUTEX, so two threads asking for the same new name
// get the same lock.
BXMutex* BX_CALL BX_Threading_GetMutex(const char* name) {
    if (!name) name = "";
    BXI_LockCoreMutex(CORE_MUTEX_GET_MUTEX);
    // Unnamed locks never match: each request for one is a lock of its own.
    if (name[0]) {
        for (int i = 0; i < g_named_mutexes.Count(); ++i) {
            if (std::strcmp(g_named_mutexes[i]->name, name) == 0) {
                BXMutex* found = g_named_mutexes[i];
                BXI_UnlockCoreMutex(CORE_MUTEX_GET_MUTEX);
                return found;
            }
        }
    }
    BXMutex* mutex = BXI_CreateMutex(name);
    // Unnamed locks are listed too, so shutdown can free those that were not released.
    g_named_mutexes.Push(mutex);
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_MUTEX);
    // Printed after GET_MUTEX is left, so it is not held while logging.
    BXI_PrintDebug("Created Mutex '%s'..", name);
    return mutex;
}

void BX_CALL BX_Threading_LockMutex(BXMutex* mutex) {
    if (!mutex) return;
    mutex->section->lock();
    mutex->held.store(true);
}

void BX_CALL BX_Threading_UnlockMutex(BXMutex* mutex) {
    if (!mutex) return;
    // Cleared while the lock is still held: after the unlock another thread may have entered and
    // set the flag, and a late clear would wipe it.
    mutex->held.store(false);
    mutex->section->unlock();
}

// There is no reference count: callers that asked for the same name share one record, and one
// release frees it for all of them. Release it only when no thread holds it or will use it again.
// Removal and destruction happen in one hold of GET_MUTEX, so a search by name cannot meet a freed
// record.
void BX_CALL BX_Threading_ReleaseMutex(BXMutex* mutex) {
    if (!mutex) return;
    BXI_LockCoreMutex(CORE_MUTEX_GET_MUTEX);
    g_named_mutexes.Remove(mutex);
    BXI_DestroyMutex(mutex);
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_MUTEX);
}
