/*
 * Checks that FileNameOf, FolderOf and LastSeparator split a path at the separators of the system
 * the tests run on. The cases every system splits alike run everywhere. The Windows table runs
 * where PathSeparator returns a backslash, and the POSIX table runs on every other system.
 * ExpectSplit also widens each path into a wstring and checks that the wide overloads split it at
 * the same place.
 */
#include "core/os/Path.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::os {
namespace {

struct PathCase
{
    const char* name;
    std::string_view path;
    std::string_view fileName;
    // nullopt where the path holds no separator; the root itself keeps "/" as its folder.
    std::optional<std::string_view> folder;
};

// What every system splits alike: '/' separates everywhere, and a name without one lies in the
// current folder.
constexpr PathCase kEverySystem[] = {
    {"a bare name", "a.txt", "a.txt", std::nullopt},
    {"an empty name", "", "", std::nullopt},
    {"a name in a folder", "/home/u/a.txt", "a.txt", "/home/u"},
    {"a relative name", "docs/a.txt", "a.txt", "docs"},
    {"a name in the root", "/a.txt", "a.txt", "/"},
    {"the root itself", "/", "", "/"},
    {"a folder's name ending in a separator", "/home/u/", "", "/home/u"},
    {"a dot in a folder's name", "/home/u.v/a", "a", "/home/u.v"},
};

// Windows takes '\' and '/' alike; on a POSIX system '\' is a character of a name.
constexpr PathCase kWindows[] = {
    {"backslashes", "C:\\Users\\u\\a.txt", "a.txt", "C:\\Users\\u"},
    {"both separators, the last one a slash", "C:\\Users\\u/a.txt", "a.txt", "C:\\Users\\u"},
    {"both separators, the last one a backslash", "C:/Users/u\\a.txt", "a.txt", "C:/Users/u"},
    {"a name in the root of a drive", "C:\\a.txt", "a.txt", "C:"},
    {"a network share", "\\\\server\\share\\a.txt", "a.txt", "\\\\server\\share"},
};
// On POSIX a backslash is part of a name, so a path holding only backslashes stays a bare name
// with no folder.
constexpr PathCase kPosix[] = {
    {"a backslash in a name", "a\\b.txt", "a\\b.txt", std::nullopt},
    {"a backslash in a name in a folder", "/home/u/a\\b.txt", "a\\b.txt", "/home/u"},
    {"a name that reads as a Windows one", "C:\\Users\\a.txt", "C:\\Users\\a.txt", std::nullopt},
};

void ExpectSplit(const PathCase& c)
{
    EXPECT_EQ(FileNameOf(c.path), c.fileName) << c.name;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.name;

    // A wide name of the system's calls splits at the same places.
    const std::wstring wide(c.path.begin(), c.path.end());
    // Each char becomes one wchar_t, so in these ASCII paths every character keeps its index, and
    // the wide result can be compared with the narrow one.
    const std::optional<std::wstring_view> wideFolder = FolderOf(std::wstring_view(wide));
    // The ASSERT returns from this helper before *wideFolder is read when the wide call found no
    // folder.
    ASSERT_EQ(wideFolder.has_value(), c.folder.has_value()) << c.name;
    if (c.folder) {
        EXPECT_EQ(*wideFolder, std::wstring(c.folder->begin(), c.folder->end())) << c.name;
    }
    // The wide scan and the narrow scan must report the same position, because the widening keeps
    // every index.
    EXPECT_EQ(LastSeparator(std::wstring_view(wide)), LastSeparator(c.path)) << c.name;
}

TEST(Path, SplitsAtTheSystemsSeparators)
{
    for (const PathCase& c : kEverySystem)
        ExpectSplit(c);
    // The separator the system reports decides which table of system-specific cases applies.
    if (PathSeparator() == '\\') {
        for (const PathCase& c : kWindows)
            ExpectSplit(c);
    } else {
        for (const PathCase& c : kPosix)
            ExpectSplit(c);
    }
}

} // namespace
} // namespace torvane::os
