#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace torvane {

// A long command's work on a thread of its own. The window's thread keeps the windows painted
// meanwhile and asks ended() (or is woken by the ended callback) to know when to go on.
class Worker
{
public:
    // Starts work at once. ended is called on the worker's thread after work has returned (or
    // thrown); it must only wake the window's thread.
    Worker(std::function<void()> work, std::function<void()> ended);
    // Waits for the work to end.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // Waits for the work to end and rethrows what it threw.
    void finish();

private:
    std::function<void()> work_;
    std::function<void()> endedCallback_;
    std::exception_ptr failure_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

} // namespace torvane
