// Engine threads: ids, the start routine, the thread registry and the live-thread count.
//
// Rules:
// - The next-id counter, the live-thread count and the registry change only under the lock
//   "BXT_TIM", which is held for short updates only and never while logging (the log writer
//   takes "BXT_TIM" last, after PRINT and "BX_CONSOLE").
// - Ids are 2 and up; after the 32-bit wrap the ids -1, 0 and 1 are never given.
// - Engine threads are detached; the live count rises when a thread starts running and falls
//   when its entry function has returned. Shutdown polls it.
// - A registry entry is keyed by engine id. An engine thread's own entry is removed when it
//   ends; the entries that BXI_GetThreadInfo adds for the main thread (id 1) and for all
//   non-engine threads (id 0, one shared entry) stay until BXI_FreeThreadRegistry.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "braxo/braxo.h"
#include "base/util/strings.h"

// Handed to the new OS thread, which deletes it.
struct ThreadStartRecord {
    BX_ThreadFunction entry;
    char* name;  // malloc'd; the empty text when no name was given
    void* user_data;
    int32_t thread_id;
    bool started;  // set by the new thread when it begins
};

struct ThreadInfo {
    void* reserved;  // always null; freed with the entry
    char* name;      // malloc'd; null for threads that were never named
    std::thread::id handle;
    int32_t thread_id;
};

// A registry entry copied out, so that it can be logged after "BXT_TIM" is left.
struct ThreadListing {
    BXString name;  // null text for threads that were never named
    int32_t thread_id;
};

// Starts the OS thread that runs BXI_ThreadStart(record). Throws std::system_error when the
// system refuses; the record then still belongs to the caller.
using BXThreadLauncher = void (*)(ThreadStartRecord* record);
// Replaces how OS threads are started (null restores the default); returns the previous one.
BXThreadLauncher BXI_SetThreadLauncher(BXThreadLauncher launcher);

// Pre-initialisation, second step.
void BXI_CreateThreadRegistryLock();
// Shutdown, after the named mutexes.
void BXI_DestroyThreadRegistryLock();
// Shutdown, last: frees every registry entry. Only once no engine thread is live: a running
// thread still uses its entry (after a shutdown time-out, leave the registry alone).
void BXI_FreeThreadRegistry();

// Takes the next id from a counter: -1 (0xFFFFFFFF) is read as 2, so the counter never
// hands out -1, 0 or 1.
int32_t BXI_TakeThreadId(uint32_t* counter);

int BXI_ThreadStart(ThreadStartRecord* record);
// The calling thread's registry entry, added when missing. Its name may be read after the
// call: an engine thread's entry lives until that thread ends, the others until shutdown.
ThreadInfo* BXI_GetThreadInfo();
int BXI_GetLiveThreadCount();
// Threads made by BX_Threading_CreateThread whose start routine has not run yet.
int BXI_GetStartingThreadCount();
std::vector<ThreadListing> BXI_ListRegisteredThreads();

int BX_CALL BX_Threading_CreateThread(const char* name, BX_ThreadFunction entry, void* user_data, int flags);
int BX_CALL BX_Threading_GetCurrentThreadId(void);
bool BX_CALL BX_Threading_IsMainThread(void);
