#pragma once

#include "core/StreamNumbering.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace torvane {

// Writes the pieces of a pass on a thread of its own, so that the pass fills its next buffer while
// the system copies the last one: the two costs overlap instead of adding up. One piece is in
// flight at a time; write() returns as soon as the piece before it has been written. Where no
// thread can be started, pieces are written at once.
class BackgroundSink : public ChunkSink
{
public:
    // writeAll writes a whole piece and returns false when it could not.
    explicit BackgroundSink(std::function<bool(std::string_view)> writeAll);
    ~BackgroundSink() override;
    BackgroundSink(const BackgroundSink&) = delete;
    BackgroundSink& operator=(const BackgroundSink&) = delete;

    bool write(std::string_view chunk) override;
    bool finish() override;

private:
    void run();

    std::function<bool(std::string_view)> writeAll_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string_view pending_;
    bool hasPending_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace torvane
