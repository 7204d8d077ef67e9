#include "core/Settings.h"
#include "core/UserError.h"
#include "tests/core/FileTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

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

#ifndef _WIN32
// A refused write staged with a file size limit and with permissions, as POSIX systems have them.

TEST(Settings, ARefusedWriteStopsTheSave)
{
    TempDir dir;
    const std::string path = dir.file("Torvane.ini");
    const std::string original = "[Option]\r\nLeft=1\r\nBefor=old\r\nAfter=old\r\n";
    WriteBytes(path, original);

    Settings s;
    s.prefix = std::string(5000, 'b'); // the file outgrows the limit at this key
    s.suffix = "new";
    const int status = testing::RunWithFileSizeLimit(4096, [&] {
        IniFile file(path);
        const FileResult saved = SaveSettings(file, s);
        return saved.status == FileStatus::WriteFailed ? saved.reason.code() : 0;
    });
    ASSERT_EQ(status, EFBIG) << "the reason of the write that failed";
    // The keys before "Befor" were written; "Befor" and everything after it were not.
    EXPECT_EQ(ReadBytes(path), "[Option]\r\nLeft=200\r\nBefor=old\r\nAfter=old\r\nTop=160\r\n"
                               "Width=410\r\nHeight=356\r\nEmpty=0\r\nAlign=1\r\n");

    // The next attempt writes every key again from the first.
    IniFile file(path);
    ASSERT_TRUE(SaveSettings(file, s).ok());
    EXPECT_EQ(LoadSettings(file).suffix, "new");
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
