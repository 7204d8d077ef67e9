#pragma once

// The input of torvane-number, as the system gives it: one POSIX and one Windows source.

#include "core/os/File.h"
#include "core/os/SystemError.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace torvane::os {

// On POSIX systems a regular file is mapped into memory from its current offset, so that nothing
// is copied, and its pages are mapped in on a second thread while the caller starts reading them;
// every input on Windows is read into one buffer. Anything else (a pipe, a terminal, a device) is
// a stream: left open, to be numbered as it arrives or read whole with readAll. The bytes stay
// valid while the object lives, also when the file is replaced by a rename meanwhile. On Windows
// others may read the file while it is read here, but not change it.
class Input
{
public:
    enum class Status {
        Ok,
        CannotOpen,
        CannotRead,
        OutOfMemory,
        CannotKeep, // a long stream could not be kept in a temporary file (see keptIn)
    };

    // How a step ended: its status and, for CannotOpen, CannotRead and CannotKeep, the system's
    // reason, taken at the call that failed. The reason is empty for Ok and OutOfMemory.
    struct Result
    {
        Status status = Status::Ok;
        SystemError reason;

        bool ok() const { return status == Status::Ok; }
    };

    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // name "-" is standard input. Call once, before anything else.
    Result open(const std::string& name);

    // True when open left a stream to be read.
    bool isStream() const { return stream_.has_value(); }
    // REQUIRES: isStream().
    NativeFile stream() const { return *stream_; }

    // Reads the rest of the stream whole, behind alreadyRead (bytes the caller took from it
    // first). Up to a few tens of megabytes are held in memory; a longer stream is kept in an
    // unnamed temporary file (in $TMPDIR, else /tmp) and mapped. REQUIRES: isStream().
    Result readAll(std::string_view alreadyRead = {});

    std::string_view bytes() const { return {data_, size_}; }

    // True once the mapped file is shorter than it was when mapped, or a page of it was lost:
    // bytes past its new end read as NUL and must never be written out. Never on Windows, where
    // nobody may write the file while it is open here.
    bool cutShort() const;

    // After CannotKeep: the folder of the temporary file.
    const std::string& keptIn() const { return keptIn_; }

private:
    // POSIX systems: maps size bytes of the file from offset. False when it cannot be mapped, and
    // is then read as a stream.
    bool map(NativeFile file, std::size_t offset, std::size_t size);
    // Reads into the buffer behind alreadyRead until the input ends (ended is set) or at least
    // limit bytes are held. expected: the size the input announces, 0 when it announces none.
    Result readIntoMemory(NativeFile file, std::string_view alreadyRead, std::size_t expected,
                          std::size_t limit, bool& ended);

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::optional<NativeFile> stream_;
    bool ownsStream_ = false;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    // The mapped input file, kept open to see whether it shrinks, and its size when mapped.
    int mappedFile_ = -1;
    long long mappedFileSize_ = 0;
    char* buffer_ = nullptr;
    std::size_t bufferCapacity_ = 0;
    std::string keptIn_;
    // Maps the pages of the file ahead of the pass, on the core the pass leaves idle at its start.
    std::thread populator_;
    // Tells the populator to stop between two of its pieces: the program is done with the input.
    std::atomic<bool> stopPopulating_{false};
};

} // namespace torvane::os
