// The atomic replace where POSIX systems differ from Windows: permissions, owners, symbolic
// links, devices, and failures staged with child processes and small file systems.

#include "core/AtomicFile.h"
#include "tests/core/FileTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

using testing::Entries;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(AtomicFileWriter, KeepsPermissions)
{
    TempDir dir;
    const std::string path = dir.file("private.ini");
    WriteBytes(path, "old");
    for (const mode_t mode : {0600, 0640, 0604}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(ReplaceFileContents(path, "new"), WriteStatus::Ok);
        EXPECT_EQ(ModeOf(path) & 07777, mode) << std::oct << mode;
    }
}

TEST(AtomicFileWriter, KeepsOwnerWhenPrivileged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    TempDir dir;
    const std::string path = dir.file("theirs.ini");
    WriteBytes(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(ReplaceFileContents(path, "new"), WriteStatus::Ok);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(AtomicFileWriter, SymbolicLinksStayLinks)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("links").c_str(), 0755), 0);
    WriteBytes(dir.file("real/target.ini"), "old");
    const struct
    {
        const char* link;
        const char* pointsTo;
        const char* target;
    } cases[] = {
        {"links/absolute", nullptr, "real/target.ini"},
        {"links/relative", "../real/target.ini", "real/target.ini"},
        {"links/chain", "relative", "real/target.ini"},
        // A dangling link: the file it names is created and the link keeps pointing at it.
        {"links/dangling", "../real/created.ini", "real/created.ini"},
    };
    for (const auto& c : cases) {
        const std::string pointsTo = c.pointsTo ? c.pointsTo : dir.file(c.target);
        ASSERT_EQ(::symlink(pointsTo.c_str(), dir.file(c.link).c_str()), 0) << c.link;
        ASSERT_EQ(ReplaceFileContents(dir.file(c.link), c.link), WriteStatus::Ok) << c.link;
        EXPECT_TRUE(S_ISLNK(ModeOf(dir.file(c.link)))) << c.link;
        EXPECT_EQ(ReadBytes(dir.file(c.target)), c.link) << c.link;
    }
    EXPECT_EQ(Entries(dir.file("real")), (std::vector<std::string>{"created.ini", "target.ini"}));
    EXPECT_EQ(Entries(dir.file("links")),
              (std::vector<std::string>{"absolute", "chain", "dangling", "relative"}));
}

TEST(AtomicFileWriter, RefusesALinkLoopAndKeepsTheLinks)
{
    TempDir dir;
    ASSERT_EQ(::symlink("b", dir.file("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir.file("b").c_str()), 0);
    EXPECT_EQ(ReplaceFileContents(dir.file("a"), "x"), WriteStatus::CannotCreate);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.file("a"))));
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.file("b"))));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a", "b"}));
}

TEST(AtomicFileWriter, RefusesAFileTheProcessMayNotWrite)
{
    TempDir dir;
    // The folder is open to everyone, so only the file's own permission stands in the way.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("readonly.ini");
    WriteBytes(path, "old bytes");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    const int status = testing::RunUnprivileged(
        [&] { return static_cast<int>(ReplaceFileContents(path, "new bytes")); });
    EXPECT_EQ(status, static_cast<int>(WriteStatus::CannotCreate));
    EXPECT_EQ(ReadBytes(path), "old bytes");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"readonly.ini"});

    // The same user may write it once the file allows it: the refusal above came from the file.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(testing::RunUnprivileged(
                  [&] { return static_cast<int>(ReplaceFileContents(path, "new bytes")); }),
              static_cast<int>(WriteStatus::Ok));
    EXPECT_EQ(ReadBytes(path), "new bytes");
}

TEST(AtomicFileWriter, AWriteFailingMidwayLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("big.txt");
    const std::string old(3000, 'o');
    WriteBytes(path, old);
    const int status = testing::RunWithFileSizeLimit(4096, [&] {
        AtomicFileWriter writer(path);
        if (writer.openStatus() != WriteStatus::Ok)
            return 10;
        const bool first = writer.write(std::string(4000, 'a'));  // fits under the limit
        const bool second = writer.write(std::string(4000, 'b')); // crosses it
        const bool third = writer.write("c");
        if (!first || second || third)
            return 11;
        return static_cast<int>(writer.commit());
    });
    EXPECT_EQ(status, static_cast<int>(WriteStatus::WriteFailed));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"big.txt"});
}

TEST(AtomicFileWriter, AFullDiskLeavesTheOldFile)
{
    TempDir dir;
    std::string whyNot;
    if (!dir.mountSmallTmpfs("64k", whyNot))
        GTEST_SKIP() << whyNot;
    const std::string path = dir.file("file.txt");
    const std::string old(20000, 'o');
    ASSERT_EQ(ReplaceFileContents(path, old), WriteStatus::Ok);
    EXPECT_EQ(ReplaceFileContents(path, std::string(60000, 'n')), WriteStatus::WriteFailed);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"file.txt"});
    // The space of the failed attempt was given back.
    EXPECT_EQ(ReplaceFileContents(path, std::string(30000, 'n')), WriteStatus::Ok);
}

TEST(AtomicFileWriter, WritesDevicesInPlace)
{
    ASSERT_EQ(ReplaceFileContents("/dev/null", "discarded"), WriteStatus::Ok);
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    struct stat st;
    if (::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        EXPECT_EQ(ReplaceFileContents("/dev/full", "x"), WriteStatus::WriteFailed);
        EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
    }
}

} // namespace
} // namespace torvane
