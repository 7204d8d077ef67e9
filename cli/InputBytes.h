#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

// The whole content of the input. A regular file is mapped into memory from its current offset,
// so that nothing is copied and a page is touched only when the numbering reaches it; anything
// else (a pipe, a terminal) is read into one buffer. The bytes stay valid while the object lives,
// also when the file is replaced by a rename meanwhile.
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
    // read as NUL, so whatever was made of them is wrong and must be thrown away.
    static bool truncatedWhileRead();

private:
    Status map(int fd, std::size_t offset, std::size_t size);
    Status read(int fd);

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    char* buffer_ = nullptr;
};

} // namespace torvane
