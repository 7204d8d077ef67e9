#include "core/os/FileReader.h"
#include "core/os/WidePath.h"

#include <windows.h>

namespace torvane::os {
namespace {

HANDLE HandleOf(NativeFile file)
{
    return reinterpret_cast<HANDLE>(file);
}

} // namespace

FileReader::~FileReader()
{
    if (file_ != kNoFile)
        ::CloseHandle(HandleOf(file_));
}

FileResult FileReader::open(const std::string& path)
{
    // Others may read the file meanwhile but not change it under the reader.
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {FileStatus::CannotOpen, SystemError::Last()};
    file_ = reinterpret_cast<NativeFile>(file);
    // A device or a pipe is not a file to read whole: it may never end.
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return {FileStatus::CannotOpen, {}};
    LARGE_INTEGER size;
    reportedSize_ = ::GetFileSizeEx(file, &size) && size.QuadPart > 0
                        ? static_cast<std::uint64_t>(size.QuadPart)
                        : 0;
    return {};
}

ReadResult FileReader::read(char* buffer, std::size_t size)
{
    return ReadSome(file_, buffer, size);
}

SystemError FileReader::rewind()
{
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(HandleOf(file_), start, nullptr, FILE_BEGIN))
        return SystemError::Last();
    return {};
}

} // namespace torvane::os
