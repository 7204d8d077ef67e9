#pragma once

// The system's own account of a failure, for the messages that add it after the program's words.

#include <string>

namespace torvane::os {

// The system's reason for a failure: errno on POSIX systems, the GetLastError() code on Windows.
// It is taken at the failing call and travels with the failure as a value, so that no call made
// afterwards can change it. A default-constructed one holds no reason.
class SystemError
{
public:
    constexpr SystemError() = default;
    constexpr explicit SystemError(int code) : code_(code) {}

    // The reason the calling thread's last failed call left. Take it right after that call,
    // before any other. Never empty: where the system left no code, a general I/O failure is
    // given, so that a failure is never taken for a success.
    static SystemError Last();

    constexpr int code() const { return code_; }
    // True when it holds a reason, that is, when the call it was taken from failed.
    constexpr bool failed() const { return code_ != 0; }

    // The system's words, in UTF-8, without a final full stop or line break ("No space left on
    // device"); empty when it holds no reason.
    std::string text() const;

    // True when it says that nobody reads the pipe written to any more.
    bool isBrokenPipe() const;

    // True when it says that the file, or a folder on its way, does not exist.
    bool isMissingFile() const;

    friend constexpr bool operator==(SystemError, SystemError) = default;

private:
    int code_ = 0;
};

} // namespace torvane::os
