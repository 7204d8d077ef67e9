#include "core/os/Input.h"
#include "core/os/WidePath.h"

#include <cstdlib>
#include <windows.h>

namespace torvane::os {

Input::~Input()
{
    if (populator_.joinable())
        populator_.join();
    std::free(buffer_);
}

bool Input::cutShort() const
{
    return false;
}

Input::Result Input::open(const std::string& name)
{
    const bool standardInput = name == "-";
    // Others may read the file meanwhile but not change it. The file is read rather than mapped:
    // a mapped view would keep it open, and with it this sharing rule, until the program ends,
    // so that --output could not replace the input.
    const HANDLE file =
        standardInput ? ::GetStdHandle(STD_INPUT_HANDLE)
                      : ::CreateFileW(WidePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return {Status::CannotOpen, SystemError::Last()};
    if (standardInput && ::GetFileType(file) != FILE_TYPE_DISK) {
        stream_ = reinterpret_cast<NativeFile>(file);
        return {};
    }
    // Standard input may have been read in part already; what is left starts at its offset.
    std::size_t expected = 0;
    LARGE_INTEGER size;
    LARGE_INTEGER offset;
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) &&
        ::SetFilePointerEx(file, LARGE_INTEGER{}, &offset, FILE_CURRENT) &&
        size.QuadPart > offset.QuadPart)
        expected = static_cast<std::size_t>(size.QuadPart - offset.QuadPart);
    bool ended = false;
    const Result read = readIntoMemory(reinterpret_cast<NativeFile>(file), {}, expected,
                                       static_cast<std::size_t>(-1), ended);
    if (!standardInput)
        ::CloseHandle(file);
    return read;
}

Input::Result Input::readAll(std::string_view alreadyRead)
{
    bool ended = false;
    return readIntoMemory(*stream_, alreadyRead, 0, static_cast<std::size_t>(-1), ended);
}

} // namespace torvane::os
