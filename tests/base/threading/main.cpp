// Test entry: brings the threading layer up the way pre-initialisation does and down the way
// shutdown does, and starts the first engine threads of the process before any test runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "threading_test_util.h"

namespace {

// Holds the ids that SetUp takes from the first two engine threads and FirstEngineThreadIds hands
// to the tests. The environment frames the whole run, and its teardown destroys the locks only
// after WaitForEngineThreadsToEnd has seen the last thread go. That wait polls through WaitUntil,
// whereas RunWithDeadline guards a call that may never return with a second thread.
std::vector<int> g_first_ids;

void BX_CALL OpenGate(void* gate) { static_cast<Gate*>(gate)->Open(); }

class ThreadingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        BXI_InitializeMainThread();
        BXI_CreateThreadRegistryLock();
        BXI_CreateCoreMutexes();
        // A repeated run can set the environment up again in the same process, when the first ids
        // are long gone, so they are taken once.
        if (g_first_ids.empty()) {
            Gate first, second;
            g_first_ids.push_back(BX_Threading_CreateThread("First", OpenGate, &first, 0));
            g_first_ids.push_back(BX_Threading_CreateThread("Second", OpenGate, &second, 0));
            first.Wait();
            second.Wait();
            // Wait can return while Open is still notifying, so the threads must have ended before
            // the gates on this stack are destroyed.
            WaitForEngineThreadsToEnd();
        }
    }

    void TearDown() override {
        // A time-out returns from here, so locks that a running thread may still use are not
        // destroyed.
        ASSERT_TRUE(WaitForEngineThreadsToEnd());
        BXI_DestroyCoreMutexes();
        BXI_DestroyNamedMutexes();
        BXI_DestroyThreadRegistryLock();
        BXI_FreeThreadRegistry();
        for (int i = 0; i < CORE_MUTEX_COUNT; ++i) EXPECT_EQ(BXI_GetCoreMutex(i), nullptr) << i;
        EXPECT_TRUE(BXI_ListRegisteredThreads().empty());
    }
};

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool WaitForEngineThreadsToEnd() {
    return WaitUntil([] {
        if (BXI_GetLiveThreadCount() != 0) return false;
        // Entries 0 (threads outside the engine) and 1 (the main thread) may stay; another id
        // belongs to an engine thread that has not left yet.
        for (const ThreadListing& entry : BXI_ListRegisteredThreads())
            if (entry.thread_id != 0 && entry.thread_id != 1) return false;
        return true;
    });
}

void RunWithDeadline(std::chrono::seconds deadline, const char* what, const std::function<void()>& fn) {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers both a spurious wake-up and an fn that finished before this wait
        // began.
        if (!condition.wait_for(lock, deadline, [&] { return done; })) {
            std::fprintf(stderr, "%s did not finish within %lld s\n", what, static_cast<long long>(deadline.count()));
            std::fflush(stderr);
            std::abort();
        }
    });
    fn();
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // watchdog's check and its sleep.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    condition.notify_all();
    watchdog.join();
}

const std::vector<int>& FirstEngineThreadIds() { return g_first_ids; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ThreadingEnvironment);
    return RUN_ALL_TESTS();
}
