#pragma once

// The parts of a file name, split at the system's separators: '/' on POSIX systems; '\' and '/'
// alike on Windows, which takes either. For names as core's file services take them (char) and
// for the wide names of Windows' own calls (wchar_t).

#include "core/os/Folders.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace torvane::os {

namespace path_detail {

template <typename Char> bool IsSeparator(Char c)
{
    return c == Char('/') || (c == Char('\\') && PathSeparator() == '\\');
}

template <typename Char> std::size_t LastSeparator(std::basic_string_view<Char> path)
{
    for (std::size_t at = path.size(); at > 0; --at) {
        if (IsSeparator(path[at - 1]))
            return at - 1;
    }
    return std::basic_string_view<Char>::npos;
}

template <typename Char>
std::optional<std::basic_string_view<Char>> FolderOf(std::basic_string_view<Char> path)
{
    const std::size_t separator = LastSeparator(path);
    if (separator == std::basic_string_view<Char>::npos)
        return std::nullopt;
    return path.substr(0, separator == 0 ? 1 : separator);
}

} // namespace path_detail

// Whether c separates folder names on this system.
inline bool IsPathSeparator(char c)
{
    return path_detail::IsSeparator(c);
}
inline bool IsPathSeparator(wchar_t c)
{
    return path_detail::IsSeparator(c);
}

// Where path's last separator lies; npos when it has none.
inline std::size_t LastSeparator(std::string_view path)
{
    return path_detail::LastSeparator(path);
}
inline std::size_t LastSeparator(std::wstring_view path)
{
    return path_detail::LastSeparator(path);
}

// The last part of path: what follows its last separator; all of path when it has none.
inline std::string_view FileNameOf(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The folder path lies in: what precedes its last separator, or that separator itself when it is
// path's first character (the root). A name in the root of a Windows drive gets the drive ("C:").
// Nothing when path has no separator: the folder is then the current one.
inline std::optional<std::string_view> FolderOf(std::string_view path)
{
    return path_detail::FolderOf(path);
}
inline std::optional<std::wstring_view> FolderOf(std::wstring_view path)
{
    return path_detail::FolderOf(path);
}

} // namespace torvane::os
