#pragma once

// The system's own account of a failure, for the messages that add it after the program's words.

#include <string>

namespace torvane::os {

// The code of the failure the system last reported to the calling thread: errno on POSIX systems,
// GetLastError() on Windows. Take it right after the failed call.
int LastError();

// The system's words for code, in UTF-8, without a final full stop or line break ("No space left
// on device"); empty for 0.
std::string ErrorText(int code);

// True when code says that nobody reads the pipe written to any more.
bool IsBrokenPipe(int code);

} // namespace torvane::os
