#pragma once

// Which file a name leads to, as the system tells one file from another whatever its names, and a
// look at a small file that its writer may still hold. The record of a write in place
// (core/WriteRecord.h) is checked with these.

#include <cstdint>
#include <optional>
#include <string>

namespace torvane::os {

// One file, whatever names lead to it: its file system's device number and its inode on POSIX
// systems, its volume's serial number and its file index on Windows.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct RegularFile
{
    FileIdentity identity;
    std::uint64_t size = 0;
};

enum class Links {
    Followed, // the file a symbolic link points to counts
    Refused,  // a symbolic link (or other reparse point) is not the file asked about
};

// The regular file at path; nullopt when there is none there (nothing, a folder, a device, a link
// where links are refused) or the system cannot tell.
std::optional<RegularFile> RegularFileAt(const std::string& path, Links links);

// What a look at a small file that a running writer may hold found.
enum class HeldFile {
    Read,       // nobody held it: bytes holds it whole, identity tells which file it was
    Held,       // a process holds it: its writer is still running; bytes is empty
    Unreadable, // missing, no regular file, too large for a record, or it could not be read
};

// Reads the regular file at path (never a link) when no process holds it: a writer takes it
// exclusively for its whole life, and this read holds it shared meanwhile, so that bytes read
// here were written by a writer that is no longer running.
HeldFile ReadFileNobodyHolds(const std::string& path, std::string& bytes, FileIdentity& identity);

} // namespace torvane::os
