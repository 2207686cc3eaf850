// Engine threads and their registry. Nothing is logged while "BXT_TIM" is held.
#include "base/threading/threads.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>
#ifdef _WIN32
#include <process.h>
#endif

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/util/array.h"

namespace {

BXMutex* g_registry_lock = nullptr;  // "BXT_TIM"
BXArray<ThreadInfo*> g_registry;
int32_t g_live_threads = 0;
// Threads made but not yet running: they will call into the code that made them, so shutdown
// waits for them as for live threads.
int32_t g_starting_threads = 0;
uint32_t g_next_thread_id = 2;

#ifdef _WIN32
// Under Windows the threads start through the C runtime, which closes their handles itself:
// detached std::threads of the mingw thread library lose short-lived threads under load (one
// in a few thousand never runs its start routine, or runs it without its argument).
void __cdecl RunStartRecord(void* record) { BXI_ThreadStart(static_cast<ThreadStartRecord*>(record)); }

void LaunchStdThread(ThreadStartRecord* record) {
    if (_beginthread(RunStartRecord, 0, record) == static_cast<uintptr_t>(-1))
        throw std::system_error(errno, std::generic_category(), "_beginthread");
}
#else
void LaunchStdThread(ThreadStartRecord* record) { std::thread(BXI_ThreadStart, record).detach(); }
#endif

std::atomic<BXThreadLauncher> g_launcher{LaunchStdThread};

class RegistryLock {
public:
    RegistryLock() { BX_Threading_LockMutex(g_registry_lock); }
    ~RegistryLock() { BX_Threading_UnlockMutex(g_registry_lock); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

void FreeThreadInfo(ThreadInfo* info) {
    std::free(info->name);
    std::free(info->reserved);
    delete info;
}

}  // namespace

BXThreadLauncher BXI_SetThreadLauncher(BXThreadLauncher launcher) {
    return g_launcher.exchange(launcher ? launcher : LaunchStdThread);
}

void BXI_CreateThreadRegistryLock() {
    if (!g_registry_lock) g_registry_lock = BXI_CreateMutex("BXT_TIM");
}

void BXI_DestroyThreadRegistryLock() {
    BXI_DestroyMutex(g_registry_lock);
    g_registry_lock = nullptr;
}

void BXI_FreeThreadRegistry() {
    RegistryLock lock;
    for (int i = 0; i < g_registry.Count(); ++i) FreeThreadInfo(g_registry[i]);
    g_registry.Clear();
}

int32_t BXI_TakeThreadId(uint32_t* counter) {
    uint32_t id = *counter == UINT32_MAX ? 2u : *counter;
    *counter = id + 1;
    return static_cast<int32_t>(id);
}

int BXI_ThreadStart(ThreadStartRecord* record) {
    record->started = true;
    BXI_SetUpThreadContext(record->thread_id);
    ThreadInfo* info;
    {
        RegistryLock lock;
        ++g_live_threads;
        --g_starting_threads;
        info = BXI_GetThreadInfo();
        std::free(info->name);
        info->name = record->name;  // the entry takes over the name
        record->name = nullptr;
        info->handle = std::this_thread::get_id();
    }

    record->entry(record->user_data);

    // The thread leaves the count and the registry in one step: shutdown waits for the count
    // to reach 0 and then destroys the registry and its lock, so a thread counted out must not
    // come back to either.
    int32_t live;
    bool removed;
    {
        RegistryLock lock;
        live = --g_live_threads;
        removed = g_registry.Remove(info);
    }
    if (removed) FreeThreadInfo(info);
    if (live < 0) BXI_Print(BX_LOG_WARNING, "Thread ref counter reporting %d", live);
    std::free(record->name);
    delete record;
    return 0;
}

ThreadInfo* BXI_GetThreadInfo() {
    const int32_t id = BXI_GetThreadContext().thread_id;
    RegistryLock lock;
    for (int i = 0; i < g_registry.Count(); ++i)
        if (g_registry[i]->thread_id == id) return g_registry[i];
    ThreadInfo* info = new ThreadInfo{nullptr, nullptr, std::thread::id(), id};
    g_registry.Push(info);
    return info;
}

int BXI_GetLiveThreadCount() {
    RegistryLock lock;
    return g_live_threads;
}

int BXI_GetStartingThreadCount() {
    RegistryLock lock;
    return g_starting_threads;
}

std::vector<ThreadListing> BXI_ListRegisteredThreads() {
    RegistryLock lock;
    std::vector<ThreadListing> list;
    list.reserve(static_cast<size_t>(g_registry.Count()));
    for (int i = 0; i < g_registry.Count(); ++i)
        list.push_back(ThreadListing{BXString(g_registry[i]->name), g_registry[i]->thread_id});
    return list;
}

int BX_CALL BX_Threading_CreateThread(const char* name, BX_ThreadFunction entry, void* user_data, int flags) {
    if (!name && BXI_IsDeveloperMode())
        BXI_Popup(BX_LOG_WARNING, "BX_Threading_CreateThread: creating a thread with null name.");
    if (flags != 0) {
        BXI_Popup(BX_LOG_WARNING, "BX_Threading_CreateThread: 'flags' must be set to zero - reserved for future use.");
        return 0;
    }
    if (!entry) {
        BXI_Print(BX_LOG_ERROR, "BX_Threading_CreateThread: thread '%s' has no entry function.", name ? name : "");
        return 0;
    }

    int32_t id;
    {
        RegistryLock lock;
        id = BXI_TakeThreadId(&g_next_thread_id);
    }
    char* name_copy = BXI_DuplicateString(name);
    if (!name_copy) throw std::bad_alloc();
    ThreadStartRecord* record = new ThreadStartRecord{entry, name_copy, user_data, id, false};
    {
        RegistryLock lock;
        ++g_starting_threads;
    }
    try {
        g_launcher.load()(record);
    } catch (const std::system_error& error) {
        BXI_Print(BX_LOG_ERROR, "BX_Threading_CreateThread: could not start thread '%s' (%s).", record->name,
                  error.what());
        {
            RegistryLock lock;
            --g_starting_threads;
        }
        std::free(record->name);
        delete record;
        return 0;
    }
    return id;
}

int BX_CALL BX_Threading_GetCurrentThreadId(void) { return BXI_GetThreadContext().thread_id; }

bool BX_CALL BX_Threading_IsMainThread(void) { return BXI_GetThreadContext().thread_id == BX_MAIN_THREAD_ID; }
