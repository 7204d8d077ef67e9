#include "core/ChunkWriter.h"

#include <algorithm>

namespace torvane {

ChunkWriter::ChunkWriter(ChunkSink& sink, std::size_t capacity)
    : sink_(sink), capacity_(std::max<std::size_t>(capacity, 1)),
      // Not value-initialised: a page of a buffer is touched only once output reaches it.
      buffers_{std::unique_ptr<char[]>(new char[capacity_ + kSlack]),
               std::unique_ptr<char[]>(new char[capacity_ + kSlack]),
               std::unique_ptr<char[]>(new char[capacity_ + kSlack])},
      buffer_(buffers_[0].get())
{}

void ChunkWriter::put(std::string_view bytes)
{
    while (bytes.size() > room()) {
        const std::size_t part = room();
        std::memcpy(cursor(), bytes.data(), part);
        used_ += part;
        bytes.remove_prefix(part);
        if (!flush())
            return;
    }
    // An empty view may hold no pointer at all, which memcpy must not be given.
    if (bytes.empty())
        return;
    std::memcpy(cursor(), bytes.data(), bytes.size());
    used_ += bytes.size();
}

bool ChunkWriter::flush()
{
    // An empty buffer is kept: moving on would reach the buffer the sink may still be writing
    // after as few as two empty flushes.
    if (used_ == 0)
        return !failed_;
    if (!failed_ && !sink_.write(std::string_view(buffer_, used_)))
        failed_ = true;
    used_ = 0;
    current_ = (current_ + 1) % kBuffers;
    buffer_ = buffers_[current_].get();
    return !failed_;
}

bool ChunkWriter::finish()
{
    flush();
    if (!sink_.finish())
        failed_ = true;
    return !failed_;
}

} // namespace torvane
