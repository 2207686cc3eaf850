// Engine locks: named mutexes, core locks, recursion.
#include <gtest/gtest.h>

#include <string>

#include "base/threading/mutex.h"
#include "support/report_recorder.h"
#include "threading_test_util.h"

// Covers locks fetched by name and the fixed core locks. The recorded creation lines tell a newly
// made lock from one that was found, which pointers alone cannot always do. Named locks outlast
// the call that fetched them, so each test releases its own and the next one starts with unused
// names. The last test takes both kinds of lock through the same steps against a second thread.
TEST(NamedMutexes, SameNameSharesOneLockAndEmptyNamesNever) {
    const struct {
        const char* first;
        const char* second;
        bool same;
        const char* created_line;
        // The second case expects two lines although the first already used TestLockX, because the
        // release there removed that name. Its text stops before the last letter so that it fits
        // both names.
        int created_lines;
    } cases[] = {
        {"TestLockX", "TestLockX", true, "Created Mutex 'TestLockX'..", 1},
        {"TestLockX", "TestLockY", false, "Created Mutex 'TestLock", 2},
        {"", "", false, "Created Mutex ''..", 2},
        {nullptr, nullptr, false, "Created Mutex ''..", 2},
        {nullptr, "", false, "Created Mutex ''..", 2},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the creation lines of earlier cases out of the count.
        ReportRecorder recorder(true);
        BXMutex* a = BX_Threading_GetMutex(c.first);
        BXMutex* b = BX_Threading_GetMutex(c.second);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a == b, c.same) << (c.first ? c.first : "(null)");
        EXPECT_EQ(recorder.Count(ReportRecorder::kDebug, c.created_line), c.created_lines) << c.created_line;
        // A null name is stored as an empty string, so the name can be read without a null check.
        EXPECT_STREQ(a->name, c.first ? c.first : "");
        BX_Threading_ReleaseMutex(a);
        // With a shared lock a and b are the same pointer, which must be released only once.
        if (b != a) BX_Threading_ReleaseMutex(b);
    }
}

TEST(NamedMutexes, ReleasedNameIsCreatedAnew) {
    ReportRecorder recorder(true);
    BX_Threading_GetMutex("TestLockR");
    BXMutex* lock = BX_Threading_GetMutex("TestLockR");
    // One release after two fetches is enough to drop the name: fetches are not counted.
    BX_Threading_ReleaseMutex(lock);
    BXMutex* again = BX_Threading_GetMutex("TestLockR");
    EXPECT_EQ(BX_Threading_GetMutex("TestLockR"), again);
    // Counting lines is firmer than comparing pointers, since a new lock may land at the old one's
    // address. A counted release would leave the first lock in place and give 1 here.
    EXPECT_EQ(recorder.Count(ReportRecorder::kDebug, "Created Mutex 'TestLockR'.."), 2);
    BX_Threading_ReleaseMutex(again);
}

TEST(CoreMutexes, ExistInIndexOrderAndAreNotReachableByName) {
    const char* const names[CORE_MUTEX_COUNT] = {"PRINT",     "GET_MUTEX",      "CREATE_DIR",    "GET_PATH",
                                                 "GET_BITMAP", "GET_SOUND",     "GET_FONT",      "GET_SHADER",
                                                 "MAIN_LOOP", "RESOURCE_QUEUE", "SHARED_BITMAP", "CORE_IMP",
                                                 "CORE_VARIABLE"};
    for (int i = 0; i < CORE_MUTEX_COUNT; ++i) {
        BXMutex* core = BXI_GetCoreMutex(i);
        ASSERT_NE(core, nullptr) << i;
        EXPECT_STREQ(core->name, names[i]);
        // Asking for a core lock's name yields a separate named lock, so holding that one does not
        // block the engine's own.
        BXMutex* named = BX_Threading_GetMutex(names[i]);
        EXPECT_NE(named, core) << names[i];
        BX_Threading_ReleaseMutex(named);
    }
    // The valid range is 0 to CORE_MUTEX_COUNT - 1; the index on either side of it gives null.
    EXPECT_EQ(BXI_GetCoreMutex(-1), nullptr);
    EXPECT_EQ(BXI_GetCoreMutex(CORE_MUTEX_COUNT), nullptr);
}

// The lock is re-entrant for its holder and stays closed to others until every entry is left.
TEST(EngineLocks, AreRecursiveAndExcludeOtherThreadsUntilFullyLeft) {
    BXMutex* named = BX_Threading_GetMutex("TestLockRecursive");
    const struct {
        const char* what;
        BXMutex* lock;
    } cases[] = {{"named", named}, {"core", BXI_GetCoreMutex(CORE_MUTEX_RESOURCE_QUEUE)}};
    for (const auto& c : cases) {
        BX_Threading_LockMutex(c.lock);
        BX_Threading_LockMutex(c.lock);
        EXPECT_TRUE(c.lock->held.load()) << c.what;

        Gate entered;
        std::thread other([&] {
            BX_Threading_LockMutex(c.lock);
            entered.Open();
            BX_Threading_UnlockMutex(c.lock);
        });
        BX_Threading_UnlockMutex(c.lock);
        // One of two entries is left, so the other thread must still be shut out. A slow start of
        // that thread cannot make this check fail.
        EXPECT_FALSE(entered.WaitFor(std::chrono::milliseconds(50))) << c.what;
        BX_Threading_UnlockMutex(c.lock);
        EXPECT_TRUE(entered.WaitFor(kHangLimit)) << c.what;
        // The gate opens while the other thread still holds the lock, so held can be read as final
        // only after the join.
        other.join();
        EXPECT_FALSE(c.lock->held.load()) << c.what;
    }
    BX_Threading_ReleaseMutex(named);
}
