// Engine locks: BXMutex records, the 13 core locks and the list of named mutexes.
//
// Rules:
// - Every BXMutex is recursive. `held` is set right after each enter and cleared right
//   before each leave; it says "someone holds it", not how often.
// - The core locks live in a fixed table, are created in index order and are never in the
//   list of named mutexes: nobody can obtain or release them by name.
// - Before a core lock exists (and after it is destroyed) locking it does nothing.
// - The list of named mutexes is guarded by the core lock GET_MUTEX.
// - Lock order where locks nest: MAIN_LOOP, then RESOURCE_QUEUE or PRINT; PRINT, then
//   "BX_CONSOLE", then "BXT_TIM".
#pragma once

#include <atomic>
#include <mutex>

#include "braxo/braxo.h"

struct BXMutex {
    char* name;                      // malloc'd; the empty text for unnamed locks
    std::recursive_mutex* section;   // heap-allocated
    std::atomic<bool> held;
};

enum CoreMutex : int {
    CORE_MUTEX_PRINT = 0,
    CORE_MUTEX_GET_MUTEX = 1,
    CORE_MUTEX_CREATE_DIR = 2,
    CORE_MUTEX_GET_PATH = 3,
    CORE_MUTEX_GET_BITMAP = 4,
    CORE_MUTEX_GET_SOUND = 5,
    CORE_MUTEX_GET_FONT = 6,
    CORE_MUTEX_GET_SHADER = 7,
    CORE_MUTEX_MAIN_LOOP = 8,
    CORE_MUTEX_RESOURCE_QUEUE = 9,
    CORE_MUTEX_SHARED_BITMAP = 10,
    CORE_MUTEX_CORE_IMP = 11,
    CORE_MUTEX_CORE_VARIABLE = 12,
    CORE_MUTEX_COUNT = 13
};

// A lock outside the list of named mutexes (the core locks, "BXT_TIM").
BXMutex* BXI_CreateMutex(const char* name);
// Frees the lock, its name and the record. Null is ignored.
void BXI_DestroyMutex(BXMutex* mutex);

// Pre-initialisation: creates the missing core locks in index order.
void BXI_CreateCoreMutexes();
// Shutdown: destroys the core locks in index order; the table slots become null.
void BXI_DestroyCoreMutexes();
// Null while the lock does not exist.
BXMutex* BXI_GetCoreMutex(int index);
void BXI_LockCoreMutex(int index);
void BXI_UnlockCoreMutex(int index);

// Shutdown, after the core locks: destroys every mutex still in the list of named mutexes.
void BXI_DestroyNamedMutexes();

BXMutex* BX_CALL BX_Threading_GetMutex(const char* name);
void BX_CALL BX_Threading_LockMutex(BXMutex* mutex);
void BX_CALL BX_Threading_UnlockMutex(BXMutex* mutex);
void BX_CALL BX_Threading_ReleaseMutex(BXMutex* mutex);
