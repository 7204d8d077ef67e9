#pragma once

// Internal to core: the output side of the streaming pass.

#include "core/StreamNumbering.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace torvane {

// Room the fast copies below may write past the bytes they are asked for.
inline constexpr std::size_t kSlack = 128;

// Collects output in three buffers used in turn and hands each on whole, so that the sink may
// write one while another is filled. Two would do for that; with three, a buffer is filled again
// only after the sink's writer has moved on by a whole piece, so that filling it competes less
// with that writer for the same cache lines (measured: about 3 ms less on 100 MB written to a
// file). After the sink has refused once, everything is dropped.
class ChunkWriter
{
public:
    static constexpr int kBuffers = 3;

    // Each piece handed on is at most capacity bytes (at least 1).
    ChunkWriter(ChunkSink& sink, std::size_t capacity);

    bool failed() const { return failed_; }

    std::size_t room() const { return capacity_ - used_; }

    // Where the next byte goes. The kSlack bytes after room() may be written, and are dropped.
    char* cursor() { return buffer_ + used_; }
    // REQUIRES: end lies in [cursor(), cursor() + room()].
    void advanceTo(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    // Appends bytes, handing on each buffer it fills.
    void put(std::string_view bytes);

    // Hands on the current buffer, unless it is empty, and moves to the next. Returns false once
    // the sink has refused.
    bool flush();

    // Hands on what is left and waits until the sink is done with every buffer.
    bool finish();

private:
    ChunkSink& sink_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffers_[kBuffers];
    int current_ = 0;
    char* buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Copies n bytes exactly, without a call for the short lengths a number's head has: two copies of
// a fixed size that overlap in the middle cover every length between that size and twice it.
inline char* CopyExact(char* to, const char* from, std::size_t n)
{
    if (n >= 8 && n <= 32) {
        if (n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        }
    } else if (n >= 2 && n < 8) {
        if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            std::memcpy(to, from, 2);
            std::memcpy(to + n - 2, from + n - 2, 2);
        }
    } else if (n == 1) {
        *to = *from;
    } else if (n != 0) {
        std::memcpy(to, from, n);
    }
    return to + n;
}

// Copies a line of the text. Most lines are shorter than kSlack: for them a copy of fixed size,
// which reads past the line (but not past the text) and writes into the slack, spares the branches
// on the length that mispredict with every change of it. REQUIRES: kSlack bytes of room at to.
inline char* CopyLine(char* to, std::string_view line, const char* textEnd)
{
    if (line.size() <= kSlack && static_cast<std::size_t>(textEnd - line.data()) >= kSlack)
        std::memcpy(to, line.data(), kSlack);
    else
        std::memcpy(to, line.data(), line.size());
    return to + line.size();
}

} // namespace torvane
