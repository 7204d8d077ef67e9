#include "cli/InputBytes.h"
#include "core/os/WidePath.h"

#include <cstdlib>
#include <windows.h>

namespace torvane {

InputBytes::~InputBytes()
{
    if (populator_.joinable())
        populator_.join();
    if (mapping_ != nullptr)
        ::UnmapViewOfFile(mapping_);
    std::free(buffer_);
}

bool InputBytes::truncatedWhileRead()
{
    return false;
}

InputBytes::Status InputBytes::load(const std::string& name)
{
    const bool standardInput = name == "-";
    // Others may read the file meanwhile but not change it: the mapped bytes cannot shrink away.
    const HANDLE file =
        standardInput ? ::GetStdHandle(STD_INPUT_HANDLE)
                      : ::CreateFileW(os::WidePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return Status::CannotOpen;
    const auto native = reinterpret_cast<os::NativeFile>(file);
    Status status = Status::CannotOpen;
    LARGE_INTEGER size;
    LARGE_INTEGER offset;
    // Standard input may have been read in part already; what is left starts at its offset.
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) &&
        ::SetFilePointerEx(file, LARGE_INTEGER{}, &offset, FILE_CURRENT) &&
        size.QuadPart > offset.QuadPart) {
        status = map(native, static_cast<std::size_t>(offset.QuadPart),
                     static_cast<std::size_t>(size.QuadPart - offset.QuadPart));
        // Leave standard input where a reader of the whole file leaves it.
        if (status == Status::Ok && standardInput)
            ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    }
    if (status != Status::Ok)
        status = read(native);
    if (!standardInput)
        ::CloseHandle(file);
    return status;
}

InputBytes::Status InputBytes::map(os::NativeFile file, std::size_t offset, std::size_t size)
{
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    const std::size_t skip = offset % system.dwAllocationGranularity;
    const std::size_t start = offset - skip;
    const HANDLE section =
        ::CreateFileMappingW(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (section == nullptr)
        return Status::CannotRead;
    mappingSize_ = skip + size;
    void* const mapping = ::MapViewOfFile(section, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                                          static_cast<DWORD>(start & 0xFFFFFFFFu), mappingSize_);
    // The view keeps the section alive by itself.
    ::CloseHandle(section);
    if (mapping == nullptr)
        return Status::CannotRead;
    mapping_ = mapping;
    data_ = static_cast<const char*>(mapping) + skip;
    size_ = size;
    return Status::Ok;
}

} // namespace torvane
