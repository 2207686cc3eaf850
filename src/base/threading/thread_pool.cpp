// The pool's one static instance and its workers.
#include "base/threading/thread_pool.h"

#include <system_error>

#include "base/report.h"

namespace Threading {

namespace {
// Runs queued jobs on worker threads. Schedule appends a job and wakes one worker, which takes the
// front job under mutex_ and runs it unlocked. WaitAndStop sleeps until the queue is empty, sets
// stop_ and joins the workers; a later Initialize clears stop_ and starts new ones. The BX_
// functions forward to this one instance.
ThreadPool g_thread_pool;
}

ThreadPool::~ThreadPool() { WaitAndStop(false); }

void ThreadPool::Initialize(int workers) {
    std::lock_guard<std::mutex> lifecycle(lifecycle_mutex_);
    if (!workers_.empty()) {
        BXI_Print(BX_LOG_ERROR,
                  "BX_Threading_InitializeThreadPool: the pool already runs %d workers; call "
                  "BX_Threading_WaitForThreadPool first.",
                  static_cast<int>(workers_.size()));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared before the first worker starts, because a worker that sees stop_ set returns
        // without taking a job.
        stop_ = false;
    }
    for (int i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back(Worker{this});
        } catch (const std::system_error& error) {
            BXI_Print(BX_LOG_ERROR, "BX_Threading_InitializeThreadPool: could not start worker %d of %d (%s).", i + 1,
                      workers, error.what());
            // Workers already started keep running: if the third of 4 fails, two remain and serve
            // the queue.
            return;
        }
    }
}

void ThreadPool::Schedule(void* user_data, BX_JobFunction job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(ThreadPoolJob{user_data, job});
    }
    condition_.notify_one();
}

void ThreadPool::WaitAndStop(bool report) {
    std::lock_guard<std::mutex> lifecycle(lifecycle_mutex_);
    std::unique_lock<std::mutex> lock(mutex_);
    // Without workers nothing would ever empty the queue, and waiting would never end.
    if (!queue_.empty() && workers_.empty()) {
        const int queued = static_cast<int>(queue_.size());
        lock.unlock();
        if (report)
            BXI_Print(BX_LOG_WARNING, "BX_Threading_WaitForThreadPool: %d jobs are queued but no worker runs; not waiting.",
                      queued);
        return;
    }
    // Empty means the last job was taken, not that it has finished; the joins below wait for that.
    // The wait releases mutex_, so workers can go on taking jobs.
    queue_emptied_.wait(lock, [this] { return queue_.empty(); });
    stop_ = true;
    // Workers need mutex_ to wake and read stop_, so joining them while holding it would deadlock.
    lock.unlock();
    condition_.notify_all();
    for (std::thread& worker : workers_) {
        // A job that ends the process runs this on its own worker, which cannot join itself.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
    workers_.clear();
}

void ThreadPool::Worker::operator()() const {
    for (;;) {
        ThreadPoolJob job;
        {
            std::unique_lock<std::mutex> lock(pool->mutex_);
            pool->condition_.wait(lock, [this] { return pool->stop_ || !pool->queue_.empty(); });
            if (pool->stop_) return;
            job = pool->queue_.front();
            pool->queue_.pop_front();
            if (pool->queue_.empty()) pool->queue_emptied_.notify_all();
        }
        // Runs without mutex_, so other workers can take jobs meanwhile and a job may itself
        // schedule more.
        job.job(job.user_data);
    }
}

}  // namespace Threading

void BX_CALL BX_Threading_InitializeThreadPool(int workers) { Threading::g_thread_pool.Initialize(workers); }

void BX_CALL BX_Threading_ScheduleJob(void* user_data, BX_JobFunction job) {
    // A null job would crash the worker that takes it.
    if (!job) return;
    Threading::g_thread_pool.Schedule(user_data, job);
}

void BX_CALL BX_Threading_WaitForThreadPool(void) { Threading::g_thread_pool.WaitAndStop(true); }
