// Where the settings file goes: beside the executable where the program may keep it, in the
// user's own folder otherwise.

#include "WindowFixture.h"
#include "win32/SettingsLocation.h"

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace torvane::win32 {
namespace {

using testing::TemporaryFolder;
using testing::WriteBytes;

std::wstring ProgramFiles()
{
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

TEST(SettingsLocation, BesideTheExecutableOnlyWhereTheProgramMayKeepIt)
{
    TemporaryFolder folder;
    const std::filesystem::path user = folder.file(L"user");

    const std::filesystem::path portable = folder.file(L"portable");
    std::filesystem::create_directory(portable);
    const std::filesystem::path readOnly = folder.file(L"read-only file");
    std::filesystem::create_directory(readOnly);
    WriteBytes(readOnly / L"Torvane.ini", "[Option]\r\n");
    SetFileAttributesW((readOnly / L"Torvane.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::filesystem::path folderInTheWay = folder.file(L"folder in the way");
    std::filesystem::create_directories(folderInTheWay / L"Torvane.ini");
    const std::filesystem::path writable = folder.file(L"writable file");
    std::filesystem::create_directory(writable);
    WriteBytes(writable / L"Torvane.ini", "[Option]\r\n");

    struct Case
    {
        std::wstring executableFolder;
        std::filesystem::path chosenFolder; // the folder Torvane.ini goes into
    };
    const Case cases[] = {
        {portable.wstring(), portable},   {portable.wstring() + L"\\", portable},
        {writable.wstring(), writable},   {readOnly.wstring(), user},
        {folderInTheWay.wstring(), user}, {folder.file(L"missing").wstring(), user},
        {ProgramFiles(), user},           {ProgramFiles() + L"\\Torvane", user},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSettingsFile(c.executableFolder, user.wstring()),
                  (c.chosenFolder / L"Torvane.ini").wstring())
            << Narrow(c.executableFolder);
    SetFileAttributesW((readOnly / L"Torvane.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(IsSystemProgramFolder(ProgramFiles() + L"\\Vendor\\Torvane"));
    EXPECT_FALSE(IsSystemProgramFolder(ProgramFiles() + L" Extra"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(portable),
                            std::filesystem::directory_iterator()),
              0)
        << "the probe leaves nothing behind";
}

TEST(SettingsLocation, TheUsersFolderIsMadeWhenTheSettingsAreWritten)
{
    TemporaryFolder folder;
    const std::filesystem::path file = folder.file(L"a") / L"b" / L"Torvane" / L"Torvane.ini";
    EXPECT_TRUE(MakeSettingsFolder(file.wstring()));
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
    EXPECT_TRUE(MakeSettingsFolder(file.wstring())) << "an existing folder is fine";
    const std::wstring user = UserSettingsFolder();
    EXPECT_EQ(user.substr(user.size() - 8), L"\\Torvane");
}

} // namespace
} // namespace torvane::win32
