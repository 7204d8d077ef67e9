/*
 * Runs the work on its own thread, keeps any exception it throws, and marks the end before the
 * ended callback; finish() joins and rethrows.
 */
#include "window/Worker.h"

#include <utility>

namespace torvane {

Worker::Worker(std::function<void()> work, std::function<void()> ended)
    : work_(std::move(work)), endedCallback_(std::move(ended))
{
    thread_ = std::thread([this] {
        try {
            work_();
        } catch (...) {
            failure_ = std::current_exception();
        }
        // Storing with release before the callback means a window thread that sees ended() true
        // also sees failure_ as set.
        ended_.store(true, std::memory_order_release);
        if (endedCallback_)
            endedCallback_();
    });
}

Worker::~Worker()
{
    if (thread_.joinable())
        thread_.join();
}

void Worker::finish()
{
    if (thread_.joinable())
        thread_.join();
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

} // namespace torvane
