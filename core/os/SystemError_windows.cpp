#include "core/os/SystemError.h"
#include "core/os/WidePath.h"

#include <windows.h>

namespace torvane::os {

SystemError SystemError::Last()
{
    const DWORD code = ::GetLastError();
    return SystemError(static_cast<int>(code != 0 ? code : ERROR_GEN_FAILURE));
}

std::string SystemError::text() const
{
    if (code_ == 0)
        return {};
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code_), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = Utf8FromWide(std::wstring_view(text, length));
    ::LocalFree(text);
    // The system's messages end in ".\r\n"; the program's own sentence ends the line instead.
    while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                              words.back() == '.'))
        words.pop_back();
    if (words.empty())
        words = "system error " + std::to_string(code_);
    return words;
}

bool SystemError::isBrokenPipe() const
{
    // A pipe being closed by its reader, one already closed, and (as wine reports a Linux pipe
    // whose reader has gone) one no longer connected.
    return code_ == ERROR_NO_DATA || code_ == ERROR_BROKEN_PIPE ||
           code_ == ERROR_PIPE_NOT_CONNECTED;
}

bool SystemError::isMissingFile() const
{
    return code_ == ERROR_FILE_NOT_FOUND || code_ == ERROR_PATH_NOT_FOUND;
}

} // namespace torvane::os
