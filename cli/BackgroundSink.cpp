/*
 * Hands pieces to a writer thread that the constructor starts; all members share one mutex, one
 * condition variable and one pending view. write() waits for the previous piece, posts the next
 * and returns, while finish() and the destructor wait for the last one. Once a write fails,
 * failed_ stays set.
 */
#include "cli/BackgroundSink.h"

#include <system_error>

namespace torvane {

BackgroundSink::BackgroundSink(std::function<bool(std::string_view)> writeAll)
    : writeAll_(std::move(writeAll))
{
    try {
        thread_ = std::thread(&BackgroundSink::run, this);
    } catch (const std::system_error&) {
        // No thread: write() writes by itself.
    }
}

BackgroundSink::~BackgroundSink()
{
    if (!thread_.joinable())
        return;
    {
        std::unique_lock lock(mutex_);
        // Draining first lets run() write the last piece before it sees stopping_.
        changed_.wait(lock, [this] { return !hasPending_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool BackgroundSink::write(std::string_view chunk)
{
    if (!thread_.joinable()) {
        failed_ = failed_ || !writeAll_(chunk);
        return !failed_;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !hasPending_; });
    if (failed_)
        return false;
    // Only the view is kept, so the caller's bytes must stay as they are until the next write() or
    // finish() returns.
    pending_ = chunk;
    hasPending_ = true;
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool BackgroundSink::finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !hasPending_; });
    return !failed_;
}

void BackgroundSink::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return hasPending_ || stopping_; });
        if (!hasPending_)
            return;
        const std::string_view chunk = pending_;
        const bool skip = failed_;
        lock.unlock();
        const bool ok = skip || writeAll_(chunk);
        lock.lock();
        failed_ = failed_ || !ok;
        hasPending_ = false;
        changed_.notify_all();
    }
}

} // namespace torvane
