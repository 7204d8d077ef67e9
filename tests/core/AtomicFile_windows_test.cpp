// The atomic replace where Windows differs: wide names, sharing modes, file attributes.

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "tests/core/FileTestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace torvane {
namespace {

using testing::Entries;
using testing::PathOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

DWORD AttributesOf(const std::string& path)
{
    return ::GetFileAttributesW(PathOf(path).c_str());
}

// Another program's handle on a file, closed at the end of the case.
class OtherHandle
{
public:
    OtherHandle(const std::string& path, DWORD access, DWORD sharing)
        : handle_(::CreateFileW(PathOf(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot open " + path);
    }
    ~OtherHandle() { ::CloseHandle(handle_); }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;

private:
    HANDLE handle_;
};

TEST(AtomicFileWriterOnWindows, NamesInCyrillicAreWrittenAndRead)
{
    TempDir dir;
    const std::string folder = dir.file("Папка");
    ASSERT_TRUE(std::filesystem::create_directory(PathOf(folder)));
    const std::string path = folder + "/Текст ёжика.txt";
    ASSERT_EQ(ReplaceFileContents(path, "новый").status, FileStatus::Ok);
    ASSERT_EQ(ReplaceFileContents(path, "заменённый").status, FileStatus::Ok);
    std::string read;
    ASSERT_TRUE(ReadWholeFile(path, read).ok());
    EXPECT_EQ(read, "заменённый");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"Текст ёжика.txt"});
}

TEST(AtomicFileWriterOnWindows, FilesOthersHoldOrProtectAreLeftWhole)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string&)> setup; // runs while the file holds "old"
        std::function<std::unique_ptr<OtherHandle>(const std::string&)> hold;
    } cases[] = {
        {"a read-only file",
         [](const std::string& path) {
             ASSERT_TRUE(::SetFileAttributesW(PathOf(path).c_str(), FILE_ATTRIBUTE_READONLY));
         },
         nullptr},
        {"a file another program reads without letting others write", nullptr,
         [](const std::string& path) {
             return std::make_unique<OtherHandle>(path, GENERIC_READ, FILE_SHARE_READ);
         }},
        {"a file another program writes without sharing it", nullptr,
         [](const std::string& path) {
             return std::make_unique<OtherHandle>(path, GENERIC_WRITE, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("Torvane.ini");
        WriteBytes(path, "old");
        if (c.setup)
            c.setup(path);
        {
            const auto held = c.hold ? c.hold(path) : nullptr;
            EXPECT_EQ(ReplaceFileContents(path, "new").status, FileStatus::CannotCreate);
            AtomicFileWriter writer(path);
            EXPECT_EQ(writer.openResult().status, FileStatus::CannotCreate);
            EXPECT_FALSE(writer.write("new"));
            EXPECT_NE(writer.commit().status, FileStatus::Ok);
        }
        ::SetFileAttributesW(PathOf(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Torvane.ini"});
    }
}

TEST(AtomicFileWriterOnWindows, ReplacingKeepsTheFilesAttributes)
{
    TempDir dir;
    const std::string path = dir.file("hidden.ini");
    WriteBytes(path, "old");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(::SetFileAttributesW(PathOf(path).c_str(), kept));
    ASSERT_EQ(ReplaceFileContents(path, "new").status, FileStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(AttributesOf(path) & kept, kept);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"hidden.ini"});
}

// Makes a symbolic link to a file; false where the system makes none: real Windows lets only an
// administrator or developer mode make one, and wine's CreateSymbolicLinkW reports success without
// making any (there the Linux-side test output_through_links stages the links instead).
bool MakeFileLink(const std::string& link, const std::string& pointsTo)
{
    ::CreateSymbolicLinkW(PathOf(link).c_str(), PathOf(pointsTo).c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = AttributesOf(link);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(AtomicFileWriterOnWindows, AFileIsWrittenThroughItsSymbolicLinkAndTheLinkStays)
{
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(PathOf(dir.file("sub"))));
    const struct
    {
        const char* link;
        const char* pointsTo; // relative to the link's folder
        const char* file;
    } cases[] = {
        {"beside.txt", "target.txt", "target.txt"},
        {"into-folder.txt", "sub\\inner.txt", "sub/inner.txt"},
    };
    for (const auto& c : cases) {
        WriteBytes(dir.file(c.file), "old");
        if (!MakeFileLink(dir.file(c.link), c.pointsTo))
            GTEST_SKIP() << "no symbolic links can be made here";
        ASSERT_EQ(ReplaceFileContents(dir.file(c.link), "new").status, FileStatus::Ok) << c.link;
        EXPECT_EQ(ReadBytes(dir.file(c.file)), "new") << c.link;
        EXPECT_NE(AttributesOf(dir.file(c.link)) & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
            << c.link << " is no longer a link";
    }
    EXPECT_EQ(Entries(dir.path()),
              (std::vector<std::string>{"beside.txt", "into-folder.txt", "sub", "target.txt"}));
}

// A link whose file is missing is refused: a new file under the link's name would take its place.
TEST(AtomicFileWriterOnWindows, ALinkToAMissingFileIsLeftAlone)
{
    TempDir dir;
    if (!MakeFileLink(dir.file("dangling.txt"), "missing.txt"))
        GTEST_SKIP() << "no symbolic links can be made here";
    EXPECT_EQ(ReplaceFileContents(dir.file("dangling.txt"), "new").status,
              FileStatus::CannotCreate);
    EXPECT_NE(AttributesOf(dir.file("dangling.txt")) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"dangling.txt"});
}

TEST(ReadWholeFileOnWindows, OthersMayReadMeanwhileButNotWrite)
{
    TempDir dir;
    const std::string path = dir.file("text.txt");
    WriteBytes(path, "text");
    std::string read;
    {
        OtherHandle reader(path, GENERIC_READ, FILE_SHARE_READ);
        EXPECT_TRUE(ReadWholeFile(path, read).ok());
        EXPECT_EQ(read, "text");
    }
    {
        // Reading here would leave the other program's writes to change the text under it.
        OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_FALSE(ReadWholeFile(path, read).ok());
    }
    EXPECT_TRUE(ReadWholeFile(path, read).ok());
}

} // namespace
} // namespace torvane
