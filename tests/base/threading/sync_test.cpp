// Running a thread in step with the main loop.
#include <gtest/gtest.h>

#include <atomic>

#include "base/threading/mutex.h"
#include "base/threading/sync.h"
#include "base/threading/threads.h"
#include "threading_test_util.h"

namespace {

// Carries the state between a test, which plays the main thread, and an engine thread that
// synchronises once. SynchroniseOnce records its answers before, inside and after the synchronised
// stretch, opens entered once it is in, and stays there until the test opens release. The flags
// start as the opposite of what is expected, so a thread that never ran cannot pass. The object
// lives on the test's stack, so the engine threads must end before the test returns.
struct Syncer {
    std::atomic<bool> before{true};
    std::atomic<bool> inside{false};
    std::atomic<bool> after{true};
    Gate entered;
    Gate release;
};

void BX_CALL SynchroniseOnce(void* p) {
    auto* s = static_cast<Syncer*>(p);
    s->before = BX_Threading_IsMainThreadOrSynchronized();
    BX_Threading_SynchronizeBegin();
    s->inside = BX_Threading_IsMainThreadOrSynchronized();
    s->entered.Open();
    // Staying inside gives the test time to look at the lock and the waiting count while the
    // thread is synchronised.
    s->release.Wait();
    BX_Threading_SynchronizeEnd();
    s->after = BX_Threading_IsMainThreadOrSynchronized();
}

// Asks from a thread that is neither the main one nor synchronised, for which the answer must be
// false whoever holds the lock.
bool SynchronisedOnPlainThread() { return RunOnPlainThread(BX_Threading_IsMainThreadOrSynchronized); }

}  // namespace

TEST(MainLoopSync, ThreadWaitsForTheFrameAndOnlyItCountsAsSynchronised) {
    BXMutex* main_loop = BXI_GetCoreMutex(CORE_MUTEX_MAIN_LOOP);
    Syncer syncer;

    BXI_LockCoreMutex(CORE_MUTEX_MAIN_LOOP);  // a frame runs
    ASSERT_GE(BX_Threading_CreateThread("Syncer", SynchroniseOnce, &syncer, 0), 2);
    // The count shows that the thread has reached the lock; without this wait, the closed gate
    // below could just mean that it had not started.
    ASSERT_TRUE(WaitUntil([] { return BXI_GetSynchronizeWaitingCount() == 1; }));
    EXPECT_FALSE(syncer.entered.WaitFor(std::chrono::milliseconds(50)));
    EXPECT_FALSE(SynchronisedOnPlainThread());
    EXPECT_TRUE(BX_Threading_IsMainThreadOrSynchronized());
    BXI_UnlockCoreMutex(CORE_MUTEX_MAIN_LOOP);  // the frame ends

    ASSERT_TRUE(syncer.entered.WaitFor(kHangLimit));
    EXPECT_EQ(BXI_GetSynchronizeWaitingCount(), 0);
    EXPECT_TRUE(main_loop->held.load());
    // The lock is held now, yet the answer is false: it depends on which thread asks, not on the
    // lock being taken.
    EXPECT_FALSE(SynchronisedOnPlainThread());

    syncer.release.Open();
    ASSERT_TRUE(WaitForEngineThreadsToEnd());
    // The three answers are final here because the thread has ended.
    EXPECT_FALSE(syncer.before);
    EXPECT_TRUE(syncer.inside);
    EXPECT_FALSE(syncer.after);
    EXPECT_FALSE(main_loop->held.load());
}

// The main thread runs the frame itself: synchronising there takes no lock, so it cannot wait
// on a thread that is synchronised.
TEST(MainLoopSync, MainThreadDoesNotWaitForASynchronisedThread) {
    Syncer syncer;
    ASSERT_GE(BX_Threading_CreateThread("Syncer", SynchroniseOnce, &syncer, 0), 2);
    ASSERT_TRUE(syncer.entered.WaitFor(kHangLimit));

    // The other thread is synchronised and release opens only after this call, so a
    // SynchronizeBegin that took the lock would block here.
    RunWithDeadline(kHangLimit, "SynchronizeBegin on the main thread", [&] {
        BX_Threading_SynchronizeBegin();
        EXPECT_TRUE(BX_Threading_IsMainThreadOrSynchronized());
        BX_Threading_SynchronizeEnd();
    });
    syncer.release.Open();
    ASSERT_TRUE(WaitForEngineThreadsToEnd());
}
