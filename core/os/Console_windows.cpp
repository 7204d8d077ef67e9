#include "core/os/Console.h"
#include "core/os/WidePath.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it takes.
#include <shellapi.h>

namespace torvane::os {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void UseBinaryStandardStreams()
{
    // The program writes through the system's handles, which never translate; the runtime's own
    // streams are put in binary mode as well, so that no write through them can differ.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

SystemError WriteText(NativeFile file, std::string_view utf8)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    DWORD mode = 0;
    if (utf8.empty() || !::GetConsoleMode(handle, &mode))
        return WriteAll(file, utf8);
    const std::wstring wide = WideFromUtf8(utf8);
    // Older consoles take at most 64 KB in one call.
    for (std::wstring_view rest = wide; !rest.empty();) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
        DWORD written = 0;
        if (!::WriteConsoleW(handle, rest.data(), piece, &written, nullptr))
            return SystemError::Last();
        // A console that takes nothing would keep the loop going for ever.
        if (written == 0)
            return SystemError(ERROR_WRITE_FAULT);
        rest.remove_prefix(written);
    }
    return {};
}

} // namespace torvane::os
