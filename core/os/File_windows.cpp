#include "core/os/File.h"
#include "core/os/WidePath.h"

#include <algorithm>
#include <windows.h>

namespace torvane::os {
namespace {

NativeFile StandardHandle(DWORD which)
{
    return reinterpret_cast<NativeFile>(::GetStdHandle(which));
}

} // namespace

NativeFile StandardInput()
{
    return StandardHandle(STD_INPUT_HANDLE);
}

NativeFile StandardOutput()
{
    return StandardHandle(STD_OUTPUT_HANDLE);
}

NativeFile StandardError()
{
    return StandardHandle(STD_ERROR_HANDLE);
}

bool WriteAll(NativeFile file, std::string_view bytes)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count; larger pieces go in turns.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::ptrdiff_t ReadSome(NativeFile file, char* buffer, std::size_t size)
{
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD read = 0;
    if (::ReadFile(reinterpret_cast<HANDLE>(file), buffer, piece, &read, nullptr))
        return static_cast<std::ptrdiff_t>(read);
    // The writer of a pipe closing its end is how a pipe ends on Windows.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool CloseFile(NativeFile file)
{
    return ::CloseHandle(reinterpret_cast<HANDLE>(file)) != 0;
}

void ReportBrokenPipesAsErrors()
{
    // Windows has no signal for it: a write to a closed pipe always fails with an error.
}

bool FileIsMissing(const std::string& path)
{
    if (::GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void SetTemporaryFileName(const std::string&) {}

void RemoveTemporaryFileWhenInterrupted() {}

TemporaryFileChange::TemporaryFileChange() = default;

TemporaryFileChange::~TemporaryFileChange() = default;

} // namespace torvane::os
