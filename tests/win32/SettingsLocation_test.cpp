// Where the settings file goes on Windows: beside the executable where the program may keep it,
// in the user's own folder otherwise. The window layer's rule over the system's folders, run
// against a real (wine's) file system.

#include "WindowFixture.h"
#include "window/SettingsLocation.h"

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace torvane::win32 {
namespace {

using testing::TemporaryFolder;
using testing::WriteBytes;

// Asks the shell for the Program Files folder. If the call fails, the folder stays empty and an
// empty string is returned. CoTaskMemFree runs either way, and freeing a null pointer does
// nothing.
std::string ProgramFiles()
{
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return Narrow(folder);
}

// Converts a path by TemporaryFolder's rule, so expected and chosen names are compared in one
// encoding.
std::string Utf8(const std::filesystem::path& path)
{
    return TemporaryFolder::utf8(path);
}

TEST(SettingsLocation, BesideTheExecutableOnlyWhereTheProgramMayKeepIt)
{
    TemporaryFolder folder;
    // The user folder is never created here; only its path is passed to the chooser.
    const std::filesystem::path user = folder.file(L"пользователь");

    const std::filesystem::path portable = folder.file(L"переносная");
    std::filesystem::create_directory(portable);
    // This folder holds a Torvane.ini marked read-only, so the file beside the executable cannot
    // be written.
    const std::filesystem::path readOnly = folder.file(L"read-only file");
    std::filesystem::create_directory(readOnly);
    WriteBytes(readOnly / L"Torvane.ini", "[Option]\r\n");
    SetFileAttributesW((readOnly / L"Torvane.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    // A directory named Torvane.ini stands where the file would go.
    const std::filesystem::path folderInTheWay = folder.file(L"folder in the way");
    std::filesystem::create_directories(folderInTheWay / L"Torvane.ini");
    const std::filesystem::path writable = folder.file(L"writable file");
    std::filesystem::create_directory(writable);
    WriteBytes(writable / L"Torvane.ini", "[Option]\r\n");

    struct Case
    {
        std::string executableFolder;
        std::filesystem::path chosenFolder; // the folder Torvane.ini goes into
    };
    // A trailing backslash picks the same folder. A writable file or an empty writable folder
    // keeps the settings beside the executable. A read-only file, a directory in the way, a
    // missing folder, and Program Files or a folder under it all fall back to the user folder.
    const Case cases[] = {
        {Utf8(portable), portable},   {Utf8(portable) + "\\", portable},
        {Utf8(writable), writable},   {Utf8(readOnly), user},
        {Utf8(folderInTheWay), user}, {Utf8(folder.file(L"missing")), user},
        {ProgramFiles(), user},       {ProgramFiles() + "\\Vendor\\Torvane", user},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSettingsFile(c.executableFolder, Utf8(user)),
                  Utf8(c.chosenFolder / L"Torvane.ini"))
            << c.executableFolder;
    // Clears the read-only flag so the temporary folder can be removed.
    SetFileAttributesW((readOnly / L"Torvane.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Any write probe in the portable folder must leave the folder empty afterwards.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(portable),
                            std::filesystem::directory_iterator()),
              0)
        << "the probe leaves nothing behind";
}

TEST(SettingsLocation, TheUsersFolderIsMadeWhenTheSettingsAreWritten)
{
    TemporaryFolder folder;
    // Three missing levels of folders, one with a Cyrillic name, must all be created.
    const std::filesystem::path file = folder.file(L"a") / L"б" / L"Torvane" / L"Torvane.ini";
    EXPECT_TRUE(MakeSettingsFolder(Utf8(file)));
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
    EXPECT_TRUE(MakeSettingsFolder(Utf8(file))) << "an existing folder is fine";
    const std::string user = UserSettingsFolder();
    // Guards the substr below, which needs the eight characters of "\\Torvane".
    ASSERT_GT(user.size(), 8u);
    EXPECT_EQ(user.substr(user.size() - 8), "\\Torvane");
}

} // namespace
} // namespace torvane::win32
