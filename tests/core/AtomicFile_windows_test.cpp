// The atomic replace where Windows differs: wide names, sharing modes, file attributes.

#include "core/AtomicFile.h"
#include "tests/core/FileTestSupport.h"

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
