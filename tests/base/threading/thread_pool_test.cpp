// The worker pool: order, waiting, restarts and misuse.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/threading/thread_pool.h"
#include "support/report_recorder.h"
#include "threading_test_util.h"

namespace {

void BX_CALL CountJob(void* counter) { static_cast<std::atomic<int>*>(counter)->fetch_add(1); }

struct OrderedJob {
    std::vector<int>* order;
    int index;
};

void BX_CALL AppendIndex(void* p) {
    auto* job = static_cast<OrderedJob*>(p);
    job->order->push_back(job->index);
}

void BX_CALL SlowCountJob(void* counter) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

}  // namespace

TEST(ThreadPool, JobScheduledBeforeInitializationRunsOnceWorkersStart) {
    std::atomic<int> runs{0};
    BX_Threading_ScheduleJob(&runs, CountJob);
    BX_Threading_InitializeThreadPool(1);
    BX_Threading_WaitForThreadPool();
    EXPECT_EQ(runs.load(), 1);
}

TEST(ThreadPool, OneWorkerRunsJobsInSchedulingOrder) {
    std::vector<int> order;
    std::vector<OrderedJob> jobs;
    for (int i = 0; i < 200; ++i) jobs.push_back(OrderedJob{&order, i});
    BX_Threading_InitializeThreadPool(1);
    for (OrderedJob& job : jobs) BX_Threading_ScheduleJob(&job, AppendIndex);
    BX_Threading_WaitForThreadPool();

    ASSERT_EQ(order.size(), jobs.size());
    for (int i = 0; i < static_cast<int>(order.size()); ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, WaitReturnsOnlyAfterRunningJobsHaveEnded) {
    const struct {
        int workers;
        int jobs;
    } cases[] = {{1, 3}, {3, 9}};
    for (const auto& c : cases) {
        std::atomic<int> finished{0};
        BX_Threading_InitializeThreadPool(c.workers);
        for (int i = 0; i < c.jobs; ++i) BX_Threading_ScheduleJob(&finished, SlowCountJob);
        BX_Threading_WaitForThreadPool();
        EXPECT_EQ(finished.load(), c.jobs) << c.workers << " workers";
    }
}

// A job queued after the wait saw the queue empty is left for the next initialisation.
//
// Nothing outside the pool shows the moment its wait sees the queue empty, so the running job
// queues the late one a while after the main thread set off to wait. Should the main thread
// take longer than that to get there, the late job legitimately runs in the same cycle; the
// case is then tried again with a longer while, and must come about in one of the tries.
// A worker that took jobs after the pool was stopped would run the late job in every try.
TEST(ThreadPool, JobScheduledAfterTheQueueWasSeenEmptyWaitsForTheNextStart) {
    struct LateJob {
        Gate main_waits;
        std::chrono::milliseconds after;
        std::atomic<int> runs{0};
    };
    bool left_for_the_next_start = false;
    for (int after_ms = 50; !left_for_the_next_start && after_ms <= 12800; after_ms *= 4) {
        SCOPED_TRACE(after_ms);
        LateJob late;
        late.after = std::chrono::milliseconds(after_ms);
        BX_Threading_ScheduleJob(&late, [](void* p) {
            auto* job = static_cast<LateJob*>(p);
            job->main_waits.Wait();
            std::this_thread::sleep_for(job->after);
            BX_Threading_ScheduleJob(&job->runs, CountJob);
        });
        BX_Threading_InitializeThreadPool(1);
        late.main_waits.Open();
        BX_Threading_WaitForThreadPool();
        left_for_the_next_start = late.runs.load() == 0;

        BX_Threading_InitializeThreadPool(1);
        BX_Threading_WaitForThreadPool();
        EXPECT_EQ(late.runs.load(), 1);
    }
    EXPECT_TRUE(left_for_the_next_start) << "the late job ran in the cycle that was already stopping";
}

TEST(ThreadPool, SecondInitializationWhileWorkersRunIsRefused) {
    ReportRecorder recorder;
    std::atomic<int> runs{0};
    BX_Threading_InitializeThreadPool(2);
    BX_Threading_InitializeThreadPool(4);
    for (int i = 0; i < 10; ++i) BX_Threading_ScheduleJob(&runs, CountJob);
    BX_Threading_WaitForThreadPool();

    EXPECT_EQ(runs.load(), 10);
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, BX_LOG_ERROR);
    EXPECT_NE(entries[0].text.find("BX_Threading_InitializeThreadPool"), std::string::npos) << entries[0].text;
}

TEST(ThreadPool, WaitWithoutWorkersWarnsAndLeavesTheJobsQueued) {
    ReportRecorder recorder;
    std::atomic<int> runs{0};
    BX_Threading_ScheduleJob(&runs, CountJob);
    BX_Threading_ScheduleJob(&runs, CountJob);
    RunWithDeadline(kHangLimit, "WaitForThreadPool without workers", [] { BX_Threading_WaitForThreadPool(); });
    EXPECT_EQ(runs.load(), 0);
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, BX_LOG_WARNING);
    EXPECT_NE(entries[0].text.find("2 jobs"), std::string::npos) << entries[0].text;

    BX_Threading_InitializeThreadPool(1);
    BX_Threading_WaitForThreadPool();
    EXPECT_EQ(runs.load(), 2);
}

// Workers that start while the pool is being stopped must still see the stop.
TEST(ThreadPool, ManyStartAndStopCyclesNeverHang) {
    const int cycles = 10000;
    std::atomic<int> runs{0};
    int scheduled = 0;
    // The deadline only catches a hang: under Wine on a small, busy machine each thread start
    // costs milliseconds, and the cycles alone take minutes (the suite's time-out there is
    // longer still).
    RunWithDeadline(std::chrono::seconds(1200), "10000 pool cycles", [&] {
        for (int i = 0; i < cycles; ++i) {
            BX_Threading_InitializeThreadPool(1 + i % 2);
            if (i % 3 != 0) {
                BX_Threading_ScheduleJob(&runs, CountJob);
                ++scheduled;
            }
            BX_Threading_WaitForThreadPool();
        }
    });
    EXPECT_EQ(runs.load(), scheduled);
}
