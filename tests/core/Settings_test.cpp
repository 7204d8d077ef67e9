#include "core/Settings.h"
#include "core/UserError.h"
#include "tests/core/FileTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace torvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

Settings Defaults()
{
    Settings s;
    s.left = 200;
    s.top = 160;
    s.width = 410;
    s.height = 356;
    s.emptyLineItem = 0;
    s.alignmentItem = 1;
    s.prefix = "";
    s.suffix = ". ";
    return s;
}

TEST(Settings, FirstRunGivesTheDefaults)
{
    TempDir dir;
    IniFile file(dir.file("Torvane.ini"));
    EXPECT_EQ(LoadSettings(file), Defaults());
    EXPECT_EQ(Settings(), Defaults());
}

TEST(Settings, AFileWrittenFromScratch)
{
    TempDir dir;
    IniFile file(dir.file("Torvane.ini"));
    ASSERT_TRUE(SaveSettings(file, Settings()).ok());
    EXPECT_EQ(ReadBytes(dir.file("Torvane.ini")), "[Option]\r\n"
                                                  "Left=200\r\n"
                                                  "Top=160\r\n"
                                                  "Width=410\r\n"
                                                  "Height=356\r\n"
                                                  "Empty=0\r\n"
                                                  "Align=1\r\n"
                                                  "Befor=\r\n"
                                                  "After=. \r\n");
}

TEST(Settings, SavedSettingsComeBack)
{
    TempDir dir;
    const std::string path = dir.file("Torvane.ini");
    WriteBytes(path, "; kept\n[Option]\nAfter=old\nWidth=1\n[Other]\nk=v\n");
    IniFile file(path);
    Settings s;
    s.left = -1920;
    s.top = 0;
    s.width = 1024;
    s.height = 2147483647;
    s.emptyLineItem = -1;
    s.alignmentItem = -2147483647 - 1;
    s.prefix = " \xD0\x9F ";
    s.suffix = ") ";
    ASSERT_TRUE(SaveSettings(file, s).ok());
    EXPECT_EQ(LoadSettings(file), s);
    EXPECT_EQ(ReadBytes(path), "; kept\n[Option]\nAfter=) \nWidth=1024\nLeft=-1920\nTop=0\n"
                               "Height=2147483647\nEmpty=-1\nAlign=-2147483648\nBefor= \xD0\x9F \n"
                               "[Other]\nk=v\n");
}

TEST(Settings, StoredValuesThatDoNotConvertGiveTheirDefaults)
{
    TempDir dir;
    const std::string path = dir.file("Torvane.ini");
    WriteBytes(path, "[option]\r\nleft=0x10\r\nWIDTH=wide\r\nEmpty=-3\r\nAlign=1 \r\n");
    Settings expected = Defaults();
    expected.left = 16;
    expected.emptyLineItem = -3;
    EXPECT_EQ(LoadSettings(IniFile(path)), expected);
}

// The window goes back to a stored position only when the file holds both of its keys; with one
// missing or emptied by hand it is centred instead, whatever the file says of its size.
TEST(Settings, ThePositionCountsAsStoredOnlyWithBothOfItsKeys)
{
    const struct
    {
        const char* name;
        const char* content;
        bool stored;
    } cases[] = {
        {"both keys", "[Option]\r\nLeft=10\r\nTop=20\r\n", true},
        {"both keys, spelt in another case", "[option]\r\nTOP=-5\r\nleft=0\r\n", true},
        {"an empty file", "", false},
        {"the left key only", "[Option]\r\nLeft=10\r\n", false},
        {"the top key only", "[Option]\r\nTop=20\r\n", false},
        {"the left key emptied", "[Option]\r\nLeft=\r\nTop=20\r\n", false},
        {"the top key emptied", "[Option]\r\nLeft=10\r\nTop=\r\n", false},
        {"both keys in another section", "[Other]\r\nLeft=10\r\nTop=20\r\n", false},
        {"the size only", "[Option]\r\nWidth=500\r\nHeight=400\r\n", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("Torvane.ini");
        WriteBytes(path, c.content);
        EXPECT_EQ(PositionStored(IniFile(path)), c.stored) << c.name;
    }
}

#ifndef _WIN32
// A refused write staged with a file size limit and with permissions, as POSIX systems have them.

TEST(Settings, ARefusedWriteWritesNoKey)
{
    TempDir dir;
    const std::string path = dir.file("Torvane.ini");
    const std::string original = "[Option]\r\nLeft=1\r\nBefor=old\r\nAfter=old\r\n";
    WriteBytes(path, original);

    Settings s;
    s.prefix = std::string(5000, 'b'); // the file outgrows the limit
    s.suffix = "new";
    const int status = testing::RunWithFileSizeLimit(4096, [&] {
        IniFile file(path);
        const FileResult saved = SaveSettings(file, s);
        return saved.status == FileStatus::WriteFailed ? saved.reason.code() : 0;
    });
    ASSERT_EQ(status, EFBIG) << "the reason of the write that failed";
    // Not even the keys before "Befor" were written.
    EXPECT_EQ(ReadBytes(path), original);

    // The next attempt writes every key.
    IniFile file(path);
    ASSERT_TRUE(SaveSettings(file, s).ok());
    EXPECT_EQ(LoadSettings(file).suffix, "new");
    EXPECT_EQ(LoadSettings(file).left, 200);
}

// Two windows closing at the same time, each saving its own settings in a process of its own:
// whatever the order of their reads and replacements, the file ends holding one window's eight
// values whole (the last one to replace it), and every other line of the user's file stays.
TEST(Settings, OfTwoWindowsClosingTogetherOneStoresItsSettingsWhole)
{
    TempDir dir;
    const std::string path = dir.file("Torvane.ini");
    const std::string original = "; mine\n[Other]\nLeft=1\n[Option]\nTop=5\nunknown line\n";
    Settings first;
    first.left = 10;
    first.top = 10;
    first.width = 410;
    first.height = 356;
    first.emptyLineItem = 1;
    first.alignmentItem = 0;
    first.prefix = "first";
    first.suffix = "1";
    Settings second;
    second.left = 300;
    second.top = 250;
    second.width = 708;
    second.height = 527;
    second.emptyLineItem = 2;
    second.alignmentItem = 1;
    second.prefix = "second";
    second.suffix = "2";

    // The two files a close can leave, each written alone.
    std::string whole[2];
    for (int i = 0; i < 2; ++i) {
        WriteBytes(path, original);
        IniFile file(path);
        ASSERT_TRUE(SaveSettings(file, i == 0 ? first : second).ok());
        whole[i] = ReadBytes(path);
    }

    WriteBytes(path, original);
    for (int round = 0; round < 40; ++round) {
        // Both children wait on one pipe; closing its writing end lets them go at once.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 2; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                char byte;
                while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
                }
                IniFile file(path);
                ::_exit(SaveSettings(file, i == 0 ? first : second).ok() ? 0 : 1);
            }
            if (child > 0)
                children.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t child : children) {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        ASSERT_EQ(children.size(), 2u) << "fork failed";
        const std::string stored = ReadBytes(path);
        ASSERT_TRUE(stored == whole[0] || stored == whole[1]) << "round " << round << ":\n"
                                                              << stored;
    }
}

TEST(Settings, AReadOnlySettingsFileIsReportedAndUnchanged)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("Torvane.ini");
    const std::string original = "[Option]\r\nWidth=500\r\n";
    WriteBytes(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const int status = testing::RunUnprivileged([&] {
        IniFile file(path);
        if (SaveSettings(file, Settings()).ok())
            return 1;
        return WithFullStop(file.WriteErrorMessage()) == "Unable to write to " + path + "." ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(path), original);
}

#endif

} // namespace
} // namespace torvane
