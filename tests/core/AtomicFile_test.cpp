#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/TextFile.h"
#include "tests/core/FileTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvane {
namespace {

using testing::Entries;
using testing::PathOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(AtomicFileWriter, CreatesAndReplacesWholeFiles)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    ASSERT_EQ(ReplaceFileContents(path, "first\r\n").status, FileStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "first\r\n");

    // A shorter content must not leave the tail of the longer one behind.
    ASSERT_EQ(ReplaceFileContents(path, "2").status, FileStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "2");
    ASSERT_EQ(ReplaceFileContents(path, "").status, FileStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFileWriter, WritesInPiecesAndOnlyCommitPublishes)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    WriteBytes(path, "old");
    {
        AtomicFileWriter writer(path);
        ASSERT_EQ(writer.openResult().status, FileStatus::Ok);
        EXPECT_TRUE(writer.write("new "));
        EXPECT_TRUE(writer.write("content"));
        EXPECT_EQ(ReadBytes(path), "old");
        ASSERT_EQ(writer.commit().status, FileStatus::Ok);
    }
    EXPECT_EQ(ReadBytes(path), "new content");

    {
        // Abandoned without commit, e.g. when an exception passes between write and commit.
        AtomicFileWriter writer(path);
        writer.write("never published");
    }
    EXPECT_EQ(ReadBytes(path), "new content");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFileWriter, RefusedTargetsAreLeftAlone)
{
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(PathOf(dir.file("folder"))));
    WriteBytes(dir.file("folder/inside"), "kept");
    const struct
    {
        const char* name;
        std::string path;
    } cases[] = {
        {"a directory where the file should be", dir.file("folder")},
        {"a missing folder", dir.file("missing/out.txt")},
        {"a file standing in for a folder", dir.file("folder/inside/out.txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceFileContents(c.path, "x").status, FileStatus::CannotCreate) << c.name;
        AtomicFileWriter writer(c.path);
        EXPECT_EQ(writer.openResult().status, FileStatus::CannotCreate) << c.name;
        EXPECT_FALSE(writer.write("x")) << c.name;
        EXPECT_NE(writer.commit().status, FileStatus::Ok) << c.name;
    }
    EXPECT_EQ(ReadBytes(dir.file("folder/inside")), "kept");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_EQ(Entries(dir.file("folder")), std::vector<std::string>{"inside"});
}

// A file of the user's that merely has the name of the copy a write in place keeps is never taken
// for one: neither an open nor a save names it, and a save leaves it as it is. (Cases with links
// and second names: AtomicFile_posix_test.cpp.)
TEST(AtomicFileWriter, AFileThatMerelyHasACopysNameIsNotTakenForOne)
{
    TempDir dir;
    const std::string path = dir.file("note.txt");
    WriteBytes(path, "my text\n");
    WriteBytes(path + ".torvane-backup", "mine\n");
    EXPECT_EQ(LeftOverCopyOf(path), "");
    EXPECT_EQ(LoadTextFile(path).leftOverCopy, "");
    AtomicFileWriter writer(path);
    EXPECT_EQ(writer.leftOverCopy(), "");
    writer.write("new\n");
    EXPECT_EQ(writer.commit().status, FileStatus::Ok);
    EXPECT_EQ(writer.leftOverCopy(), "");
    EXPECT_EQ(ReadBytes(path), "new\n");
    EXPECT_EQ(ReadBytes(path + ".torvane-backup"), "mine\n");
    EXPECT_EQ(Entries(dir.path()),
              (std::vector<std::string>{"note.txt", "note.txt.torvane-backup"}));
}

TEST(ReadWholeFile, ReadsBytesAndRefusesWhatIsNoFile)
{
    TempDir dir;
    const std::string bytes("a\0b\r\n\xff", 6);
    WriteBytes(dir.file("f"), bytes);
    std::string read = "stale";
    ASSERT_TRUE(ReadWholeFile(dir.file("f"), read).ok());
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(ReadWholeFile(dir.file("missing"), read).ok());
    EXPECT_FALSE(ReadWholeFile(dir.path(), read).ok());
}

} // namespace
} // namespace torvane
