// The atomic replace where POSIX systems differ from Windows: permissions, owners, symbolic
// links, devices, and failures staged with child processes and small file systems.

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/TextFile.h"
#include "core/os/File.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/CiRun.h"
#include "tests/support/SystemCallStop.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

using testing::Attributes;
using testing::Entries;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::UserStateFolder;
using testing::WriteBytes;

TEST(AtomicFileWriter, KeepsPermissions)
{
    TempDir dir;
    const std::string path = dir.file("private.ini");
    WriteBytes(path, "old");
    for (const mode_t mode : {0600, 0640, 0604}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(ReplaceFileContents(path, "new").status, FileStatus::Ok);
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
    ASSERT_EQ(ReplaceFileContents(path, "new").status, FileStatus::Ok);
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
        ASSERT_EQ(ReplaceFileContents(dir.file(c.link), c.link).status, FileStatus::Ok) << c.link;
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
    EXPECT_EQ(ReplaceFileContents(dir.file("a"), "x").status, FileStatus::CannotCreate);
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

    const int status = testing::RunUnprivileged([&] {
        const FileResult refused = ReplaceFileContents(path, "new bytes");
        return refused.status == FileStatus::CannotCreate ? refused.reason.code() : -1;
    });
    EXPECT_EQ(status, EACCES);
    EXPECT_EQ(ReadBytes(path), "old bytes");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"readonly.ini"});

    // The same user may write it once the file allows it: the refusal above came from the file.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(testing::RunUnprivileged(
                  [&] { return static_cast<int>(ReplaceFileContents(path, "new bytes").status); }),
              static_cast<int>(FileStatus::Ok));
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
        if (writer.openResult().status != FileStatus::Ok)
            return 10;
        const bool first = writer.write(std::string(4000, 'a'));  // fits under the limit
        const bool second = writer.write(std::string(4000, 'b')); // crosses it
        const bool third = writer.write("c");
        if (!first || second || third)
            return 11;
        // The reason is the failed write's, not that of anything done after it.
        const FileResult committed = writer.commit();
        return committed.status == FileStatus::WriteFailed ? committed.reason.code() : 12;
    });
    EXPECT_EQ(status, EFBIG);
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
    ASSERT_EQ(ReplaceFileContents(path, old).status, FileStatus::Ok);
    const FileResult full = ReplaceFileContents(path, std::string(60000, 'n'));
    EXPECT_EQ(full.status, FileStatus::WriteFailed);
    EXPECT_EQ(full.reason, os::SystemError(ENOSPC)) << full.reason.text();
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"file.txt"});
    // The space of the failed attempt was given back.
    EXPECT_EQ(ReplaceFileContents(path, std::string(30000, 'n')).status, FileStatus::Ok);
}

// Each failure carries the reason of the system call that failed, as the command-line tool shows
// it after its sentence.
TEST(AtomicFileWriter, EachFailureCarriesTheSystemsReason)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    WriteBytes(dir.file("file"), "x");
    ASSERT_EQ(::symlink("loop", dir.file("loop").c_str()), 0);
    const struct
    {
        const char* name;
        std::function<FileResult()> attempt;
        FileStatus status;
        int reason;
    } cases[] = {
        {"a file in a missing folder",
         [&] { return ReplaceFileContents(dir.file("missing/out.txt"), "x"); },
         FileStatus::CannotCreate, ENOENT},
        {"a folder in the file's place",
         [&] { return ReplaceFileContents(dir.file("folder"), "x"); }, FileStatus::CannotCreate,
         EISDIR},
        {"a file in the place of a folder",
         [&] { return ReplaceFileContents(dir.file("file/out.txt"), "x"); },
         FileStatus::CannotCreate, ENOTDIR},
        {"a link to itself", [&] { return ReplaceFileContents(dir.file("loop"), "x"); },
         FileStatus::CannotCreate, ELOOP},
        {"a device that is full",
         [&] { return ReplaceFileContents("/dev/full", "x", TargetPolicy::WriteOthersInPlace); },
         FileStatus::WriteFailed, ENOSPC},
        {"reading a missing file",
         [&] {
             std::string bytes;
             return ReadWholeFile(dir.file("missing.txt"), bytes);
         },
         FileStatus::CannotOpen, ENOENT},
        {"reading a folder",
         [&] {
             std::string bytes;
             return ReadWholeFile(dir.file("folder"), bytes);
         },
         FileStatus::CannotOpen, EISDIR},
    };
    for (const auto& c : cases) {
        const FileResult result = c.attempt();
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.reason, os::SystemError(c.reason))
            << c.name << ": " << result.reason.text();
    }
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"file", "folder", "loop"}));
}

TEST(AtomicFileWriter, DevicesAreWrittenInPlaceOnlyWhereAskedFor)
{
    EXPECT_EQ(ReplaceFileContents("/dev/null", "x", TargetPolicy::RegularFilesOnly).status,
              FileStatus::CannotCreate);
    ASSERT_EQ(
        ReplaceFileContents("/dev/null", "discarded", TargetPolicy::WriteOthersInPlace).status,
        FileStatus::Ok);
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    struct stat st;
    if (::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        EXPECT_EQ(ReplaceFileContents("/dev/full", "x", TargetPolicy::WriteOthersInPlace).status,
                  FileStatus::WriteFailed);
        EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
    }
}

// Opening a FIFO waits for its other end: a regression would hang, so each case runs in a child
// that an alarm ends.
int WithinSeconds(unsigned seconds, const std::function<int()>& step)
{
    return testing::RunInChild([seconds] { ::alarm(seconds); }, step);
}

TEST(AtomicFileWriter, AFifoNobodyReadsIsRefusedAtOnceWhereOnlyFilesAreWritten)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::symlink("fifo", dir.file("link").c_str()), 0);
    for (const std::string& name : {fifo, dir.file("link")}) {
        EXPECT_EQ(
            WithinSeconds(
                5,
                [&] {
                    return static_cast<int>(
                        ReplaceFileContents(name, "x", TargetPolicy::RegularFilesOnly).status);
                }),
            static_cast<int>(FileStatus::CannotCreate))
            << name;
        std::string bytes;
        EXPECT_EQ(WithinSeconds(5, [&] { return ReadWholeFile(name, bytes).ok() ? 1 : 0; }), 0)
            << name;
    }
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"fifo", "link"}));
}

TEST(ReadWholeFile, ReadsNothingButRegularFiles)
{
    std::string bytes;
    // /dev/zero never ends: reading it whole would exhaust the memory.
    for (const char* name : {"/dev/zero", "/dev/null", "/dev/urandom"})
        EXPECT_EQ(WithinSeconds(5, [&] { return ReadWholeFile(name, bytes).ok() ? 1 : 0; }), 0)
            << name;
}

TEST(AtomicFileWriter, NamesOfOpenDescriptorsAreWrittenThroughThemNeverReplaced)
{
    TempDir dir;
    const std::string log = dir.file("log.txt");
    WriteBytes(log, "old\n");
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appending, 0);
    const std::string fd = std::to_string(appending);
    struct stat before;
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    const std::vector<std::string> names = {"/proc/self/fd/" + fd, "/dev/fd/" + fd,
                                            "/proc/" + std::to_string(::getpid()) + "/fd/" + fd};
    std::string expected = "old\n";
    for (const std::string& name : names) {
        EXPECT_EQ(ReplaceFileContents(name, "x", TargetPolicy::RegularFilesOnly).status,
                  FileStatus::CannotCreate)
            << name;
        ASSERT_EQ(ReplaceFileContents(name, name + "\n", TargetPolicy::WriteOthersInPlace).status,
                  FileStatus::Ok)
            << name;
        expected += name + "\n";
    }
    ::close(appending);
    EXPECT_EQ(ReadBytes(log), expected);
    struct stat after;
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"log.txt"});

    // A descriptor open for reading only is not a way to write.
    const int reading = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    EXPECT_EQ(ReplaceFileContents("/dev/fd/" + std::to_string(reading), "x",
                                  TargetPolicy::WriteOthersInPlace)
                  .status,
              FileStatus::CannotCreate);
    ::close(reading);
    EXPECT_EQ(ReadBytes(log), expected);
}

TEST(AtomicFileWriter, NamesOfTheLongestLengthAreWritten)
{
    TempDir dir;
    for (const std::size_t length : {237, 250, 255}) {
        const std::string path = dir.file(std::string(length - 4, 'n') + ".txt");
        ASSERT_EQ(ReplaceFileContents(path, "first").status, FileStatus::Ok) << length;
        ASSERT_EQ(ReplaceFileContents(path, "second").status, FileStatus::Ok) << length;
        EXPECT_EQ(ReadBytes(path), "second");
        ::unlink(path.c_str());
    }
    EXPECT_TRUE(Entries(dir.path()).empty());
}

bool HasUnnamedFiles(const std::string& folder)
{
#if defined(O_TMPFILE)
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return ::access("/proc/self/fd", X_OK) == 0;
#else
    (void)folder;
    return false;
#endif
}

TEST(AtomicFileWriter, TheFileBeingWrittenHasNoNameUntilTheCommit)
{
    TempDir dir;
    if (!HasUnnamedFiles(dir.path()))
        GTEST_SKIP() << "no unnamed files on this system";
    const std::string path = dir.file("file.txt");
    WriteBytes(path, "old");
    // Killed while writing, the process leaves only what the folder shows meanwhile.
    const int status =
        testing::RunInChild([] {},
                            [&] {
                                AtomicFileWriter writer(path);
                                writer.write(std::string(100000, 'n'));
                                if (Entries(dir.path()) != std::vector<std::string>{"file.txt"})
                                    return 10;
                                ::raise(SIGKILL);
                                return 11;
                            });
    EXPECT_EQ(status, 128 + SIGKILL);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(ReadBytes(path), "old");
}

// Without /proc an unnamed file cannot be linked in, so the writer falls back on a named one:
// staged by an empty file system mounted over /proc in a mount namespace of the child's own.
void HideProc()
{
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, "size=16k") != 0)
        ::_exit(125);
}

TEST(AtomicFileWriter, ANamedTemporaryFileIsShortAndRemovedWhenInterrupted)
{
    TempDir dir;
    const std::string path = dir.file(std::string(251, 'n') + ".txt");
    WriteBytes(path, "old");
    struct Case
    {
        int signal;
        bool removeWhenInterrupted;
    };
    for (const Case c :
         {Case{SIGINT, true}, Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGTERM, false}}) {
        const int status = testing::RunInChild(HideProc, [&] {
            if (c.removeWhenInterrupted)
                os::RemoveTemporaryFileWhenInterrupted();
            AtomicFileWriter writer(path);
            if (writer.openResult().status != FileStatus::Ok)
                return 10;
            writer.write(std::string(100000, 'n'));
            if (Entries(dir.path()).size() != 2)
                return 11; // not the named file this case is about
            ::raise(c.signal);
            return 12;
        });
        if (status == 125)
            GTEST_SKIP() << "cannot mount over /proc here";
        EXPECT_EQ(status, 128 + c.signal) << c.signal;
        EXPECT_EQ(Entries(dir.path()).size(), c.removeWhenInterrupted ? 1u : 2u) << c.signal;
        EXPECT_EQ(ReadBytes(path), "old");
    }
    // Without the handlers the file stayed: the cases above did write a named file.
    for (const std::string& name : Entries(dir.path()))
        if (name.size() < 255)
            ::unlink(dir.file(name).c_str());
    // Written to the end, the named file takes the target's place as the unnamed one does.
    EXPECT_EQ(
        testing::RunInChild(
            HideProc, [&] { return static_cast<int>(ReplaceFileContents(path, "new").status); }),
        static_cast<int>(FileStatus::Ok));
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Entries(dir.path()).size(), 1u);
}

// A signal that comes after the temporary file exists but before its name is published for
// removal must still remove it: on the thread making the change it waits for the change's end, on
// another thread the handler waits for it. Either way no file is left behind.
int CreateNamedFileWhileInterrupted(const std::string& name, bool fromAnotherThread)
{
    os::RemoveTemporaryFileWhenInterrupted();
    int go[2];
    if (::pipe(go) != 0)
        return 10;
    // Started before the change, so that it keeps the signals unblocked.
    std::optional<std::thread> interrupter;
    if (fromAnotherThread) {
        interrupter.emplace([reader = go[0]] {
            char byte;
            if (::read(reader, &byte, 1) == 1)
                ::kill(::getpid(), SIGTERM);
        });
    }
    bool created = false;
    {
        const os::TemporaryFileChange change;
        created = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666) >= 0;
        if (created && fromAnotherThread)
            (void)!::write(go[1], "x", 1);
        else if (created)
            ::kill(::getpid(), SIGINT);
        os::SetTemporaryFileName(name);
    }
    ::close(go[1]);
    if (interrupter)
        interrupter->join();
    return created ? 12 : 11;
}

TEST(AtomicFileWriter, AnInterruptionWhileTheTemporaryFileIsNamedRemovesIt)
{
    TempDir dir;
    const std::string name = dir.file(".torvane-test.tmp");
    for (const bool fromAnotherThread : {false, true}) {
        ::unlink(name.c_str());
        const int status = testing::RunInChild(
            [] {}, [&] { return CreateNamedFileWhileInterrupted(name, fromAnotherThread); });
        EXPECT_EQ(status, 128 + (fromAnotherThread ? SIGTERM : SIGINT)) << fromAnotherThread;
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{}) << fromAnotherThread;
    }
}

struct stat StatOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return st;
}

// A replacement keeps what the old file has besides its content: an access list that grants the
// user nobody write access, so that the group bits of the mode are the list's mask (rw) while the
// owning group itself may still only read, and an attribute of the user's.
TEST(AtomicFileWriter, AReplacementKeepsTheAccessListAndExtendedAttributes)
{
    std::string whyNot;
    const std::unique_ptr<TempDir> dir = testing::FolderWithAccessLists(whyNot);
    if (!dir)
        TORVANE_SKIP_FOR_WANT_OF(whyNot);
    const std::string path = dir->file("shared.txt");
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string list = testing::AccessListForNobody(0640, 6);
    ASSERT_EQ(testing::SetAttribute(path, "system.posix_acl_access", list), 0);
    ASSERT_EQ(testing::SetAttribute(path, "user.origin", "kept"), 0);
    ASSERT_EQ(StatOf(path).st_mode & 07777, 0660u) << "the mode shows the list's mask";
    const std::map<std::string, std::string> before = Attributes(path);
    ASSERT_EQ(before.at("system.posix_acl_access"), list);
    ASSERT_EQ(before.at("user.origin"), "kept");
    const ino_t oldInode = StatOf(path).st_ino;

    ASSERT_EQ(ReplaceFileContents(path, "new").status, FileStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Attributes(path), before);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0660u);
    EXPECT_NE(StatOf(path).st_ino, oldInode) << "replaced whole, not written in place";
    EXPECT_EQ(Entries(dir->path()), std::vector<std::string>{"shared.txt"});
}

// A new file takes the default access list of its folder; the replacement of a file that had no
// list must not gain one, nor a mode other than the old file's.
TEST(AtomicFileWriter, AReplacementGainsNoAccessListTheOldFileLacked)
{
    std::string whyNot;
    const std::unique_ptr<TempDir> dir = testing::FolderWithAccessLists(whyNot);
    if (!dir)
        TORVANE_SKIP_FOR_WANT_OF(whyNot);
    const std::string path = dir->file("private.txt");
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const std::map<std::string, std::string> before = Attributes(path);
    ASSERT_EQ(before.count("system.posix_acl_access"), 0u);
    ASSERT_EQ(testing::SetAttribute(dir->path(), "system.posix_acl_default",
                                    testing::AccessListForNobody(ModeOf(dir->path()), 7)),
              0);
    // The staging holds: a file made now takes the folder's list.
    const std::string witness = dir->file("witness.txt");
    WriteBytes(witness, "");
    ASSERT_EQ(Attributes(witness).count("system.posix_acl_access"), 1u);
    ASSERT_EQ(::unlink(witness.c_str()), 0);

    ASSERT_EQ(ReplaceFileContents(path, "new").status, FileStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Attributes(path), before);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
}

// Where a new file could not have everything the old one has, or could not take its place, the
// old file is written in place: its inode, owner, group, mode and other names stay. The user is
// nobody; the files are staged by root.
TEST(AtomicFileWriter, WhatAReplacementCannotKeepIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "staging another owner's files needs root";
    constexpr uid_t kNobody = 65534;
    const struct
    {
        const char* name;
        mode_t folderMode;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool secondName;
        bool inPlace; // otherwise replaced whole: nothing stands in the way
    } cases[] = {
        {"another owner's file the user may write", 0777, 0, 0, 0666, false, true},
        {"another owner's file in a sticky folder", 01777, 0, 0, 0666, false, true},
        {"the user's file in a folder the user may not write", 0555, kNobody, kNobody, 0644, false,
         true},
        {"the user's file of a group the user is not in", 0777, kNobody, 0, 0664, false, true},
        {"the user's file under a second name", 0777, kNobody, kNobody, 0644, true, true},
        {"the user's file in a sticky folder", 01777, kNobody, kNobody, 0640, false, false},
    };
    const UserStateFolder state;
    for (const auto& c : cases) {
        TempDir dir;
        const std::string folder = dir.file("folder");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string path = folder + "/file.txt";
        WriteBytes(path, "old bytes");
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.secondName) {
            ASSERT_EQ(::link(path.c_str(), (folder + "/other.txt").c_str()), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const struct stat before = StatOf(path);

        const int status = testing::RunUnprivileged(
            [&] { return static_cast<int>(ReplaceFileContents(path, "new").status); });

        EXPECT_EQ(status, static_cast<int>(FileStatus::Ok)) << c.name;
        EXPECT_EQ(ReadBytes(path), "new") << c.name;
        const struct stat after = StatOf(path);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << c.name;
        EXPECT_EQ(after.st_uid, c.owner) << c.name;
        EXPECT_EQ(after.st_gid, c.group) << c.name;
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
        if (c.secondName) {
            EXPECT_EQ(ReadBytes(folder + "/other.txt"), "new") << c.name;
        }
        EXPECT_EQ(Entries(folder).size(), c.secondName ? 2u : 1u) << c.name << ": a file was left";
        EXPECT_EQ(state.copies(), std::vector<std::string>{}) << c.name << ": a copy was left";
    }
}

// In place, the new length is reserved before the first byte changes, so that a full disk leaves
// the old content whole. Staged on a small file system whose folder the user may not write, so
// that the new content waits elsewhere.
TEST(AtomicFileWriter, WritingInPlaceOnAFullDiskLeavesTheOldContent)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    std::string whyNot;
    if (!dir.mountSmallTmpfs("64k", whyNot))
        GTEST_SKIP() << whyNot;
    const std::string path = dir.file("file.txt");
    const std::string old(8000, 'o');
    WriteBytes(path, old);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const ino_t inode = StatOf(path).st_ino;
    // The copy of the old content goes there, the folder taking none.
    const UserStateFolder state;

    const int full = testing::RunUnprivileged([&] {
        const FileResult result = ReplaceFileContents(path, std::string(80000, 'n'));
        return result.status == FileStatus::WriteFailed ? result.reason.code() : -1;
    });
    EXPECT_EQ(full, ENOSPC);
    EXPECT_TRUE(ReadBytes(path) == old) << "the old content changed";

    const int fits = testing::RunUnprivileged([&] {
        return static_cast<int>(ReplaceFileContents(path, std::string(30000, 'n')).status);
    });
    EXPECT_EQ(fits, static_cast<int>(FileStatus::Ok));
    EXPECT_TRUE(ReadBytes(path) == std::string(30000, 'n'));
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(state.copies(), std::vector<std::string>{});
}

// A file bound over another (as a container gets its /etc/hosts) cannot be renamed over: it is
// written in place, and the binding stays.
TEST(AtomicFileWriter, AFileMountedOverAnotherIsWrittenInPlace)
{
    TempDir dir;
    const std::string source = dir.file("source.txt");
    const std::string bound = dir.file("bound.txt");
    WriteBytes(source, "source");
    WriteBytes(bound, "covered");
    const int status = testing::RunInChild(
        [] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(125);
        },
        [&] {
            if (::mount(source.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 125;
            const FileResult result = ReplaceFileContents(bound, "new");
            if (!result.ok())
                return 10 + static_cast<int>(result.status);
            // The binding is still there: unmounting it shows the covered file again.
            return ::umount(bound.c_str()) == 0 ? 0 : 20;
        });
    if (status == 125)
        GTEST_SKIP() << "cannot bind a file here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(source), "new");
    EXPECT_EQ(ReadBytes(bound), "covered");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"bound.txt", "source.txt"}));
}

// What a write over target left on disk, as a power loss would find it: one whole version, old or
// new, in the target; or a target partly rewritten beside a whole copy of the old content. That
// copy is reported as left over once the writer is gone, and never while it still runs (a write
// held at a system call): its copy is then no left-over of an earlier write. torn tells which.
::testing::AssertionResult OneWholeVersion(const std::string& target, const std::string& old,
                                           const std::string& fresh, bool writerRunning, bool& torn)
{
    const std::string copy = target + ".torvane-backup";
    const std::string now = ReadBytes(target);
    struct stat st;
    const bool copied = ::stat(copy.c_str(), &st) == 0;
    torn = now != old && now != fresh;
    // A copy is named only once whole, and holds the old content whatever the target holds.
    if (copied && ReadBytes(copy) != old)
        return ::testing::AssertionFailure() << "a copy that is not the whole old content";
    if (writerRunning && !LeftOverCopyOf(target).empty())
        return ::testing::AssertionFailure() << "the running write's copy is reported as left over";
    if (!torn)
        return ::testing::AssertionSuccess();
    if (!copied)
        return ::testing::AssertionFailure()
               << "the target is partly rewritten (" << now.size() << " bytes) and has no copy";
    if (!writerRunning && LeftOverCopyOf(target) != copy)
        return ::testing::AssertionFailure() << "the copy is not reported";
    return ::testing::AssertionSuccess();
}

// The repeated text "prefix N\n" of about size bytes.
std::string NumberedText(const std::string& prefix, std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += prefix + std::to_string(line) + "\n";
    return text;
}

// The bytes a save of text (LF breaks) writes, saved for reference in dir and read back.
std::string SavedBytesOf(const TempDir& dir, const std::string& text)
{
    const std::string reference = dir.file("reference.txt");
    if (SaveTextFile(reference, text, TextEncoding::Utf8).status != FileStatus::Ok)
        throw std::runtime_error("cannot save the reference");
    const std::string bytes = ReadBytes(reference);
    ::unlink(reference.c_str());
    return bytes;
}

// The window's save of a file with a second name (written in place) held at every file-changing
// system call, then killed: what each moment leaves on disk is what a power loss or a kill -9
// would leave. Several pieces of a MiB each, so that some moments find the target half rewritten.
TEST(AtomicFileWriter, ASaveInPlaceKilledAnywhereLeavesOneWholeVersion)
{
    TempDir dir;
    const UserStateFolder state;
    const std::string path = dir.file("self.txt");
    const std::string alias = dir.file("alias.txt");
    const std::string old = NumberedText("old line ", 1300000);
    const std::string text = NumberedText("the new text of line ", 1500000);
    const std::string fresh = SavedBytesOf(dir, text);
    WriteBytes(path, old);
    ASSERT_EQ(::link(path.c_str(), alias.c_str()), 0);

    int tornMoments = 0;
    for (int stop = 1;; ++stop) {
        WriteBytes(path, old); // in place: the second name stays
        ::unlink((path + ".torvane-backup").c_str());
        ::unlink(dir.file(".self.txt.torvane-record").c_str());
        bool torn = false;
        const testing::StopOutcome outcome = testing::StopAtFileChange(
            [&] { ::_exit(static_cast<int>(SaveTextFile(path, text, TextEncoding::Utf8).status)); },
            stop,
            [&] {
                EXPECT_TRUE(OneWholeVersion(path, old, fresh, true, torn))
                    << "held at call " << stop;
                tornMoments += torn;
            });
        ASSERT_EQ(outcome.failure, "");
        if (!outcome.stopped) {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(ReadBytes(path), fresh);
            break;
        }
        EXPECT_TRUE(OneWholeVersion(path, old, fresh, false, torn)) << "killed at call " << stop;
        EXPECT_EQ(StatOf(alias).st_ino, StatOf(path).st_ino) << "killed at call " << stop;
        ASSERT_LT(stop, 1000) << "the save never ends";
    }
    EXPECT_GT(tornMoments, 0) << "no moment found the target partly rewritten";
    EXPECT_EQ(ReadBytes(alias), fresh);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"alias.txt", "self.txt"}));
    EXPECT_EQ(state.copies(), std::vector<std::string>{});
}

// A save in place of path (a file with a second name) held at its second write over the file's own
// bytes, a MiB into text, with the file partly rewritten.
std::unique_ptr<testing::HeldChild> HoldASaveInPlaceMidway(const std::string& path,
                                                           const std::string& text)
{
    return std::make_unique<testing::HeldChild>(
        [&] { ::_exit(static_cast<int>(SaveTextFile(path, text, TextEncoding::Utf8).status)); },
        testing::WritesAtAnOffset, 2);
}

// Kills such a save, as kill -9 would: what it leaves is what a real interrupted save leaves.
::testing::AssertionResult KillASaveInPlaceMidway(const std::string& path, const std::string& text)
{
    const std::unique_ptr<testing::HeldChild> save = HoldASaveInPlaceMidway(path, text);
    if (!save->failure().empty() || !save->held())
        return ::testing::AssertionFailure()
               << "the save was not held midway: " << save->failure() << " " << save->wait();
    save->kill();
    return ::testing::AssertionSuccess();
}

// The copy that an interrupted save left beside the file is reported by the next writer of the
// file, by a save and by an open, through any name of it, and kept: only the user knows whether it
// is still wanted. The new write's own copy goes to the user's state folder and is removed once
// the write is done; once the user has removed the left-over copy, nothing is reported and nothing
// of it stays behind.
TEST(AtomicFileWriter, ACopyLeftByAnInterruptedWriteIsReportedAndKept)
{
    TempDir dir;
    const UserStateFolder state;
    const std::string path = dir.file("self.txt");
    const std::string copy = path + ".torvane-backup";
    const std::string old = NumberedText("old line ", 1300000);
    WriteBytes(path, old);
    ASSERT_EQ(::link(path.c_str(), dir.file("alias.txt").c_str()), 0);
    ASSERT_EQ(::symlink("self.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_TRUE(KillASaveInPlaceMidway(path, NumberedText("the new text of line ", 1500000)));
    ASSERT_NE(ReadBytes(path), old) << "the file is not partly rewritten";
    ASSERT_EQ(ReadBytes(copy), old);

    EXPECT_EQ(LoadTextFile(path).leftOverCopy, copy);
    EXPECT_EQ(LeftOverCopyOf(dir.file("link.txt")), copy);
    EXPECT_EQ(AtomicFileWriter(dir.file("link.txt")).leftOverCopy(), copy);
    const SavedText saved = SaveTextFile(path, "new\n", TextEncoding::Utf8);
    EXPECT_EQ(saved.status, FileStatus::Ok);
    EXPECT_EQ(saved.leftOverCopy, copy);
    EXPECT_EQ(ReadBytes(dir.file("alias.txt")), "new\r\n");
    EXPECT_TRUE(ReadBytes(copy) == old);
    EXPECT_EQ(state.copies(), std::vector<std::string>{});

    ::unlink(copy.c_str());
    EXPECT_EQ(LoadTextFile(path).leftOverCopy, "");
    EXPECT_EQ(SaveTextFile(path, "newer\n", TextEncoding::Utf8).leftOverCopy, "");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"alias.txt", "link.txt", "self.txt"}));
}

// A file that merely has the name of a copy (or of a copy's record) is the user's: it is never
// reported as a copy, never changed, and never in the way of a save, whether the save replaces the
// file (one name) or writes it in place (two names), and whatever it is: a file of the user's, a
// link to another file.
TEST(AtomicFileWriter, AFileThatMerelyHasACopysNameIsNeverClaimedNorTouched)
{
    const struct
    {
        const char* name;
        bool secondName;
        const char* copyName; // beside self.txt, or nothing there
        const char* recordName;
        bool link; // a link to other.txt rather than a file
    } cases[] = {
        {"a file of the user's, one name", false, "self.txt.torvane-backup", nullptr, false},
        {"a file of the user's, two names", true, "self.txt.torvane-backup", nullptr, false},
        {"a link to another file, one name", false, "self.txt.torvane-backup", nullptr, true},
        {"a link to another file, two names", true, "self.txt.torvane-backup", nullptr, true},
        {"files at both names, two names", true, "self.txt.torvane-backup",
         ".self.txt.torvane-record", false},
        {"a file at the record's name, two names", true, nullptr, ".self.txt.torvane-record",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const UserStateFolder state;
        const std::string path = dir.file("self.txt");
        WriteBytes(path, "my text\n");
        WriteBytes(dir.file("other.txt"), "another file\n");
        if (c.secondName) {
            ASSERT_EQ(::link(path.c_str(), dir.file("alias.txt").c_str()), 0);
        }
        for (const char* name : {c.copyName, c.recordName}) {
            if (name == nullptr)
                continue;
            if (c.link)
                ASSERT_EQ(::symlink("other.txt", dir.file(name).c_str()), 0);
            else
                WriteBytes(dir.file(name), "mine\n");
        }
        const std::vector<std::string> before = Entries(dir.path());

        EXPECT_EQ(LoadTextFile(path).leftOverCopy, "");
        EXPECT_EQ(LeftOverCopyOf(path), "");
        const SavedText saved = SaveTextFile(path, "new\n", TextEncoding::Utf8);
        EXPECT_EQ(saved.status, FileStatus::Ok);
        EXPECT_EQ(saved.leftOverCopy, "");
        EXPECT_EQ(ReadBytes(path), "new\r\n");
        EXPECT_EQ(Entries(dir.path()), before);
        EXPECT_EQ(ReadBytes(dir.file("other.txt")), "another file\n");
        for (const char* name : {c.copyName, c.recordName}) {
            if (name == nullptr)
                continue;
            EXPECT_EQ(S_ISLNK(ModeOf(dir.file(name))), c.link) << name;
            EXPECT_EQ(ReadBytes(dir.file(name)), c.link ? "another file\n" : "mine\n") << name;
        }
        EXPECT_EQ(state.copies(), std::vector<std::string>{});
    }
}

// Where a file of the user's has the copy's name, a save killed midway keeps its copy in the user's
// state folder, and that copy is the one named: by an open, and by the next save, which is not
// refused and keeps its own copy under the next name there.
TEST(AtomicFileWriter, TheCopyOfAnInterruptedSaveIsNamedWhereItReallyIs)
{
    TempDir dir;
    const UserStateFolder state;
    const std::string path = dir.file("self.txt");
    const std::string old = NumberedText("old line ", 1300000);
    WriteBytes(path, old);
    ASSERT_EQ(::link(path.c_str(), dir.file("alias.txt").c_str()), 0);
    WriteBytes(dir.file("self.txt.torvane-backup"), "mine\n");
    ASSERT_TRUE(KillASaveInPlaceMidway(path, NumberedText("the new text of line ", 1500000)));
    const std::vector<std::string> copies = state.copies();
    ASSERT_EQ(copies.size(), 2u) << "a copy and its record";
    const std::string copy = state.folder() + "/" + copies[1];
    EXPECT_EQ(copies[0], "." + copies[1].substr(0, copies[1].size() - 15) + ".torvane-record");
    ASSERT_TRUE(ReadBytes(copy) == old);

    EXPECT_EQ(LoadTextFile(path).leftOverCopy, copy);
    const SavedText saved = SaveTextFile(path, "new\n", TextEncoding::Utf8);
    EXPECT_EQ(saved.status, FileStatus::Ok) << saved.reason.text();
    EXPECT_EQ(saved.leftOverCopy, copy);
    EXPECT_EQ(ReadBytes(dir.file("alias.txt")), "new\r\n");
    EXPECT_EQ(ReadBytes(dir.file("self.txt.torvane-backup")), "mine\n");
    EXPECT_EQ(state.copies(), copies);
    EXPECT_EQ(LoadTextFile(path).leftOverCopy, copy);
}

// A copy can be read by those who could read the file, its owner first: a write in place of
// another user's file gives the copy the file's group and its rights to read where the writer may
// give them, and keeps it private to the writer only where nothing can be given (a writer that
// only the file's access list lets in). The file's owner is then told of the copy, and may read
// it. The files are staged by root.
TEST(AtomicFileWriter, TheCopyOfAnotherUsersFileIsReadableByThoseWhoCouldReadTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "staging another user's file needs root";
    constexpr uid_t kOwner = 65534;
    constexpr uid_t kWriter = 65532;
    constexpr gid_t kShared = 65531;
    const struct
    {
        const char* name;
        mode_t mode;
        bool writerInGroup;
        bool accessList; // the writer may read and write the file through an entry of its own
        mode_t copyMode;
        gid_t copyGroup;
        bool ownerReads;
    } cases[] = {
        {"a writer of the file's group", 0660, true, false, 0640, kShared, true},
        {"a writer outside the group, others may read", 0666, false, false, 0604, kWriter, true},
        {"a writer the access list lets in", 0600, false, true, 0600, kWriter, false},
    };
    std::string whyNot;
    const std::unique_ptr<TempDir> dir = testing::FolderWithAccessLists(whyNot);
    if (!dir)
        TORVANE_SKIP_FOR_WANT_OF(whyNot);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UserStateFolder state;
        const std::string folder = dir->file(c.name);
        ASSERT_EQ(::mkdir(folder.c_str(), 0775), 0);
        ASSERT_EQ(::chown(folder.c_str(), 0, kShared), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.writerInGroup ? 0775 : 0777), 0);
        const std::string path = folder + "/theirs.txt";
        const std::string copy = path + ".torvane-backup";
        const std::string old = NumberedText("old line ", 1300000);
        WriteBytes(path, old);
        ASSERT_EQ(::chown(path.c_str(), kOwner, kShared), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.accessList) {
            using namespace testing;
            ASSERT_EQ(SetAttribute(path, "system.posix_acl_access",
                                   AccessListBytes({{kAclOwner, 6},
                                                    {kAclUser, 6, kWriter},
                                                    {kAclOwningGroup, 0},
                                                    {kAclMask, 6},
                                                    {kAclOthers, 0}})),
                      0);
        }
        // The owner is in the file's group, so that the group's rights are the owner's way in.
        const auto asOwner = [&](const std::function<int()>& step) {
            return testing::RunInChild(
                [&] {
                    const gid_t groups[] = {kShared};
                    if (::setgroups(1, groups) != 0 || ::setgid(kOwner) != 0 ||
                        ::setuid(kOwner) != 0)
                        throw std::runtime_error("cannot become the owner");
                },
                step);
        };
        const int killed = testing::RunInChild(
            [&] {
                const gid_t groups[] = {kShared};
                // Dumpable again after the change of user, so that the writer may trace its save.
                if (::setgroups(c.writerInGroup ? 1 : 0, groups) != 0 || ::setgid(kWriter) != 0 ||
                    ::setuid(kWriter) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0)
                    throw std::runtime_error("cannot become the writer");
            },
            [&] {
                return KillASaveInPlaceMidway(path, NumberedText("the new text of line ", 1500000))
                           ? 0
                           : 1;
            });
        ASSERT_EQ(killed, 0);
        ASSERT_EQ(StatOf(path).st_uid, kOwner) << "not written in place";
        ASSERT_TRUE(ReadBytes(copy) == old);
        EXPECT_EQ(StatOf(copy).st_mode & 07777, c.copyMode);
        EXPECT_EQ(StatOf(copy).st_gid, c.copyGroup);

        const int toldAndRead = asOwner([&] {
            std::string bytes;
            return (LoadTextFile(path).leftOverCopy == copy ? 1 : 0) +
                   (ReadWholeFile(copy, bytes).ok() && bytes == old ? 2 : 0);
        });
        EXPECT_EQ(toldAndRead, c.ownerReads ? 3 : 0);
    }
}

// Two writes in place of one file take turns: the second, started while the first is half way
// through rewriting the file, waits until the first has ended, and then writes its whole content
// over the first one's. Neither reports the other's copy as left over, and nothing of either is
// left behind. Staged at system calls: the first write held at its second write over the file's
// bytes, the second at its second try for its turn, so that it has met the first one's.
TEST(AtomicFileWriter, WritesInPlaceOfOneFileTakeTurns)
{
    TempDir dir;
    const UserStateFolder state;
    const std::string path = dir.file("self.txt");
    const std::string first = NumberedText("the first writer's line ", 1500000);
    const std::string second = NumberedText("the second writer's line ", 1400000);
    const std::string fresh = SavedBytesOf(dir, second);
    WriteBytes(path, NumberedText("old line ", 1300000));
    ASSERT_EQ(::link(path.c_str(), dir.file("alias.txt").c_str()), 0);

    const std::unique_ptr<testing::HeldChild> firstWrite = HoldASaveInPlaceMidway(path, first);
    ASSERT_TRUE(firstWrite->held()) << firstWrite->failure();
    const std::string midway = ReadBytes(path);
    testing::HeldChild secondWrite(
        [&] {
            const SavedText saved = SaveTextFile(path, second, TextEncoding::Utf8);
            ::_exit(!saved.leftOverCopy.empty() ? 100 : static_cast<int>(saved.status));
        },
        testing::TriesForALock, 2);
    ASSERT_EQ(secondWrite.failure(), "");
    EXPECT_TRUE(secondWrite.held()) << "the second write did not wait for its turn";
    EXPECT_TRUE(ReadBytes(path) == midway) << "the second write went ahead";
    EXPECT_EQ(LeftOverCopyOf(path), "") << "a running write's copy is reported as left over";

    firstWrite->letGo();
    secondWrite.letGo();
    EXPECT_EQ(firstWrite->wait(), 0);
    EXPECT_EQ(secondWrite.wait(), 0);
    EXPECT_TRUE(ReadBytes(path) == fresh) << "the two writes mixed";
    EXPECT_EQ(StatOf(path).st_ino, StatOf(dir.file("alias.txt")).st_ino);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"alias.txt", "self.txt"}));
    EXPECT_EQ(state.copies(), std::vector<std::string>{});
}

// A write in place that does not get its turn within the wait gives up with InUse and changes
// nothing: the file, its copy places and the user's state folder are as they were.
TEST(AtomicFileWriter, AWriteInPlaceThatGetsNoTurnChangesNothing)
{
    TempDir dir;
    const UserStateFolder state;
    const std::string path = dir.file("self.txt");
    WriteBytes(path, "old\n");
    ASSERT_EQ(::link(path.c_str(), dir.file("alias.txt").c_str()), 0);
    // Another write's turn, held for longer than the wait.
    const int turn = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(turn, 0);
    ASSERT_EQ(::flock(turn, LOCK_EX), 0);
    const FileResult result = ReplaceFileContents(path, "new\n");
    ::close(turn);
    EXPECT_EQ(result.status, FileStatus::InUse);
    EXPECT_EQ(ReadBytes(path), "old\n");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"alias.txt", "self.txt"}));
    EXPECT_EQ(state.copies(), std::vector<std::string>{});
}

// Without a place for the copy, a write in place is refused before the target is touched: never a
// write in place without a copy. Neither the folder (the name is taken by a folder) nor the user's
// state folder (its name is a file's) takes one here; a file too large for the limit is another.
TEST(AtomicFileWriter, AWriteInPlaceWithoutRoomForACopyIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("self.txt");
    const std::string old(6000, 'o');
    WriteBytes(path, old);
    ASSERT_EQ(::link(path.c_str(), dir.file("alias.txt").c_str()), 0);
    {
        ASSERT_EQ(::mkdir((path + ".torvane-backup").c_str(), 0755), 0);
        WriteBytes(dir.file("not-a-folder"), "");
        const UserStateFolder state(dir.file("not-a-folder"));
        const FileResult refused = ReplaceFileContents(path, "new");
        EXPECT_EQ(refused.status, FileStatus::CannotCreate);
        EXPECT_EQ(refused.reason, os::SystemError(ENOTDIR)) << refused.reason.text();
        EXPECT_EQ(ReadBytes(path), old);
        ::rmdir((path + ".torvane-backup").c_str());
        ::unlink(dir.file("not-a-folder").c_str());
    }
    {
        const UserStateFolder state;
        // The new content fits under the limit; the old one's copy does not.
        const int status = testing::RunWithFileSizeLimit(4096, [&] {
            const FileResult result = ReplaceFileContents(path, "new");
            return result.status == FileStatus::CannotCreate ? result.reason.code() : -1;
        });
        EXPECT_EQ(status, EFBIG);
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(state.copies(), std::vector<std::string>{});
    }
    EXPECT_EQ(ReadBytes(dir.file("alias.txt")), old);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"alias.txt", "self.txt"}));
}

} // namespace
} // namespace torvane
