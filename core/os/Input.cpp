#include "core/os/Input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace torvane::os {

Input::Result Input::readIntoMemory(NativeFile file, std::string_view alreadyRead,
                                    std::size_t expected, std::size_t limit, bool& ended)
{
    ended = false;
    const auto reserve = [this](std::size_t capacity) {
        // realloc moves large blocks by remapping pages, not by copying them.
        char* const buffer = static_cast<char*>(std::realloc(buffer_, capacity));
        if (buffer == nullptr)
            return false;
        buffer_ = buffer;
        bufferCapacity_ = capacity;
        return true;
    };
    // One byte more than expected, so that the end is seen without growing the buffer.
    if (!reserve(std::max({expected + 1, alreadyRead.size() + 1, std::size_t{1} << 16})))
        return {Status::OutOfMemory, {}};
    if (!alreadyRead.empty())
        std::memcpy(buffer_, alreadyRead.data(), alreadyRead.size());
    std::size_t size = alreadyRead.size();
    while (size < limit) {
        if (size == bufferCapacity_ && !reserve(bufferCapacity_ * 2))
            return {Status::OutOfMemory, {}};
        const ReadResult read = ReadSome(file, buffer_ + size, bufferCapacity_ - size);
        if (read.error.failed())
            return {Status::CannotRead, read.error};
        if (read.count == 0) {
            ended = true;
            break;
        }
        size += read.count;
    }
    data_ = buffer_;
    size_ = size;
    return {};
}

} // namespace torvane::os
