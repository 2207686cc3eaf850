// Helpers shared by the threading tests: gates between threads, bounded waits, and the ids
// of the first engine threads of the process (taken in main.cpp before any test runs).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// How long a wait for another thread may take before it counts as a hang. Sized for a loaded
// two-core machine under Wine, where starting one thread can take seconds; a passing wait ends
// at its event, so the size costs nothing.
constexpr std::chrono::seconds kHangLimit{60};

// A one-way gate: Open once, any number of waiters.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        condition_.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return condition_.wait_for(lock, timeout, [this] { return open_; });
    }
    void Wait() { WaitFor(kHangLimit); }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool open_ = false;
};

// Polls until the condition holds; false after the timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kHangLimit);

// Waits until no engine thread is live and none is left in the registry.
bool WaitForEngineThreadsToEnd();

// Runs fn on a plain thread (engine id 0) and returns its result.
template <typename F>
auto RunOnPlainThread(F fn) -> decltype(fn()) {
    decltype(fn()) result{};
    std::thread thread([&] { result = fn(); });
    thread.join();
    return result;
}

// Ends the process with a message when fn does not return within the deadline, so that a
// hang shows up as a failure instead of a stuck test run.
void RunWithDeadline(std::chrono::seconds deadline, const char* what, const std::function<void()>& fn);

// The ids that the first engine threads of this process were given, in creation order.
const std::vector<int>& FirstEngineThreadIds();
