#include "cli/InputBytes.h"

#include <algorithm>
#include <cstdlib>

namespace torvane {

InputBytes::Status InputBytes::read(os::NativeFile file, std::size_t expected)
{
    std::size_t capacity = 0;
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            // realloc moves large blocks by remapping pages, not by copying them.
            // One byte more than expected, so that the end is seen without growing the buffer.
            const std::size_t grown =
                capacity == 0 ? std::max(expected + 1, std::size_t{1} << 16) : capacity * 2;
            char* const buffer = static_cast<char*>(std::realloc(buffer_, grown));
            if (buffer == nullptr)
                return Status::CannotRead;
            buffer_ = buffer;
            capacity = grown;
        }
        const std::ptrdiff_t n = os::ReadSome(file, buffer_ + size, capacity - size);
        if (n == 0)
            break;
        if (n < 0)
            return Status::CannotRead;
        size += static_cast<std::size_t>(n);
    }
    data_ = buffer_;
    size_ = size;
    return Status::Ok;
}

} // namespace torvane
