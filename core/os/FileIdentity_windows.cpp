#include "core/os/FileIdentity.h"
#include "core/os/WidePath.h"

#include <windows.h>

namespace torvane::os {
namespace {

// A record is a few lines; anything larger at its name is someone else's file.
constexpr std::uint64_t kLargestRecord = 1 << 16;

// A handle closed on every way out.
struct Handle
{
    HANDLE handle;
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};

// The regular file the handle is open on: no folder, no device, no reparse point where links are
// refused (the handle is then the link's own).
std::optional<RegularFile> RegularFileOf(HANDLE file, Links links)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &information))
        return std::nullopt;
    const DWORD attributes = information.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (links == Links::Refused && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
        return std::nullopt;
    return RegularFile{
        {information.dwVolumeSerialNumber,
         (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow},
        (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow};
}

DWORD LinkFlags(Links links)
{
    return FILE_FLAG_BACKUP_SEMANTICS |
           (links == Links::Refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
}

} // namespace

std::optional<RegularFile> RegularFileAt(const std::string& path, Links links)
{
    const Handle file{::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, LinkFlags(links), nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return RegularFileOf(file.handle, links);
}

HeldFile ReadFileNobodyHolds(const std::string& path, std::string& bytes, FileIdentity& identity)
{
    bytes.clear();
    const Handle file{::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, LinkFlags(Links::Refused), nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return HeldFile::Unreadable;
    const std::optional<RegularFile> regular = RegularFileOf(file.handle, Links::Refused);
    if (!regular || regular->size > kLargestRecord)
        return HeldFile::Unreadable;
    // The whole file shared: refused while a writer holds any of it exclusively.
    OVERLAPPED whole = {};
    if (!::LockFileEx(file.handle, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return ::GetLastError() == ERROR_LOCK_VIOLATION ? HeldFile::Held : HeldFile::Unreadable;
    bytes.resize(static_cast<std::size_t>(regular->size));
    DWORD read = 0;
    const bool complete =
        ::ReadFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
        read == bytes.size();
    ::UnlockFileEx(file.handle, 0, MAXDWORD, MAXDWORD, &whole);
    if (!complete) {
        bytes.clear();
        return HeldFile::Unreadable;
    }
    identity = regular->identity;
    return HeldFile::Read;
}

} // namespace torvane::os
