#pragma once

#include "core/os/File.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace torvane {

// The whole content of the input. On POSIX systems a regular file is mapped into memory from its
// current offset, so that nothing is copied, and its pages are mapped in on a second thread while
// the caller starts reading them; anything else (a pipe, a terminal), and every input on Windows,
// is read into one buffer. The bytes stay valid while the object lives, also when the file is
// replaced by a rename meanwhile. On Windows others may read the file while it is read here, but
// not change it.
class InputBytes
{
public:
    enum class Status { Ok, CannotOpen, CannotRead };

    InputBytes() = default;
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    // name "-" is standard input. Call once.
    Status load(const std::string& name);

    std::string_view bytes() const { return {data_, size_}; }

    // True when a mapped file was cut short while its bytes were being read: the lost bytes
    // read as NUL, so whatever was made of them is wrong and must be thrown away. Never on
    // Windows, where nobody may write the file while it is open here.
    static bool truncatedWhileRead();

private:
    Status map(os::NativeFile file, std::size_t offset, std::size_t size); // POSIX systems
    // expected: the size the input announces, 0 when it announces none.
    Status read(os::NativeFile file, std::size_t expected = 0);

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    char* buffer_ = nullptr;
    // Maps the pages of the file ahead of the pass, on the core the pass leaves idle at its start.
    std::thread populator_;
};

} // namespace torvane
