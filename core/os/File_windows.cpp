#include "core/os/File.h"

#include <algorithm>
#include <windows.h>

namespace torvane::os {
namespace {

NativeFile StandardHandle(DWORD which)
{
    return reinterpret_cast<NativeFile>(::GetStdHandle(which));
}

} // namespace

NativeFile StandardOutput()
{
    return StandardHandle(STD_OUTPUT_HANDLE);
}

NativeFile StandardError()
{
    return StandardHandle(STD_ERROR_HANDLE);
}

SystemError WriteAll(NativeFile file, std::string_view bytes)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count; larger pieces go in turns.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr))
            return SystemError::Last();
        bytes.remove_prefix(written);
    }
    return {};
}

ReadResult ReadSome(NativeFile file, char* buffer, std::size_t size)
{
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD read = 0;
    if (::ReadFile(reinterpret_cast<HANDLE>(file), buffer, piece, &read, nullptr))
        return {static_cast<std::size_t>(read), {}};
    const SystemError error = SystemError::Last();
    // The writer of a pipe closing its end is how a pipe ends on Windows.
    if (error.code() == ERROR_BROKEN_PIPE)
        return {};
    return {0, error};
}

SystemError CloseFile(NativeFile file)
{
    if (!::CloseHandle(reinterpret_cast<HANDLE>(file)))
        return SystemError::Last();
    return {};
}

void ReportBrokenPipesAsErrors()
{
    // Windows has no signal for it: a write to a closed pipe always fails with an error.
}

void SetTemporaryFileName(const std::string&) {}

void RemoveTemporaryFileWhenInterrupted() {}

TemporaryFileChange::TemporaryFileChange() = default;

TemporaryFileChange::~TemporaryFileChange() = default;

} // namespace torvane::os
