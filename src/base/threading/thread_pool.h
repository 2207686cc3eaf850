// The worker thread pool offered to the game program.
//
// Rules:
// - Jobs start in the order they were scheduled; with several workers they run in parallel.
// - Workers exist only between BX_Threading_InitializeThreadPool and
//   BX_Threading_WaitForThreadPool. Workers are not engine threads: their id is 0 and they are
//   not registered.
// - The queue and the stop flag change only under the pool mutex (not recursive), and workers
//   sleep until "stop or a job is queued", so no wake-up is lost.
// - Waiting stops the pool once the queue is seen empty: jobs scheduled later stay queued
//   until the next initialisation, which clears the stop flag.
// - Initialisation and waiting are serialised with each other.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "braxo/braxo.h"

namespace Threading {

struct ThreadPoolJob {
    void* user_data;
    BX_JobFunction job;
};

class ThreadPool {
public:
    ThreadPool() = default;
    // At process exit: drains the queue while workers run, then stops them.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Initialize(int workers);
    void Schedule(void* user_data, BX_JobFunction job);
    void WaitAndStop(bool report);

    struct Worker {
        ThreadPool* pool;
        void operator()() const;
    };

private:
    std::condition_variable condition_;
    std::mutex mutex_;
    std::condition_variable queue_emptied_;  // the waiter's wake-up: a worker took the last job
    std::vector<std::thread> workers_;
    std::deque<ThreadPoolJob> queue_;
    bool stop_ = false;
    std::mutex lifecycle_mutex_;  // serialises Initialize and WaitAndStop
};

}  // namespace Threading

void BX_CALL BX_Threading_InitializeThreadPool(int workers);
void BX_CALL BX_Threading_ScheduleJob(void* user_data, BX_JobFunction job);
void BX_CALL BX_Threading_WaitForThreadPool(void);
