// File names between the program's UTF-8 and the system's UTF-16. A Windows name may hold a lone
// surrogate (an NTFS name is any string of UTF-16 units); the file the user chose by such a name
// must be the one the program opens and saves, never one named with U+FFFD in its place.

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/TextFile.h"
#include "core/os/Folders.h"
#include "core/os/WidePath.h"
#include "tests/core/FileTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace torvane {
namespace {

using namespace std::string_literals;
using testing::TempDir;

TEST(WidePath, WideNamesConvertBothWaysWithoutLoss)
{
    const struct
    {
        const char* name;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"empty", L"", ""},
        {"ASCII", L"notes.txt", "notes.txt"},
        {"Cyrillic", L"Текст.txt", "Текст.txt"},
        {"surrogate pair", L"a\U0001F600b", "a\xF0\x9F\x98\x80"s + "b"},
        {"lone high surrogate", {L'a', wchar_t(0xD800), L'b'}, "a\xED\xA0\x80"s + "b"},
        {"lone low surrogate at the start", {wchar_t(0xDC00), L'b'}, "\xED\xB0\x80"s + "b"},
        {"high surrogate at the end", {L'a', wchar_t(0xDBFF)}, "a\xED\xAF\xBF"},
        {"reversed pair", {wchar_t(0xDC00), wchar_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::Utf8FromWide(c.wide), c.utf8) << c.name;
        EXPECT_TRUE(os::WideFromUtf8(c.utf8) == c.wide) << c.name;
        EXPECT_TRUE(os::WidePath(c.utf8) == c.wide) << c.name;
    }
    // Ill-formed UTF-8, which no name from the system converts to, names no file of the user's.
    EXPECT_TRUE(os::WideFromUtf8("a\xFF"s + "b") == (std::wstring{L'a', wchar_t(0xFFFD), L'b'}));
}

std::wstring WideFolder(const TempDir& dir)
{
    return os::WideFromUtf8(dir.path());
}

// The names in a folder as the system lists them, "." and ".." left out.
std::vector<std::wstring> ListedNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// Makes the file with the system's own wide-character call, as another program or the file
// dialog's user would have.
void MakeFile(const std::wstring& path, const std::string& bytes)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

std::string ReadWide(const std::wstring& path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open: error " + std::to_string(::GetLastError()) + ">";
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read != 0)
        bytes.append(chunk, read);
    ::CloseHandle(file);
    return bytes;
}

TEST(WidePath, AFileNamedWithALoneSurrogateIsOpenedAndSavedUnderItsOwnName)
{
    const struct
    {
        const char* name;
        std::wstring file;
        std::string utf8; // the form the program keeps it in
    } cases[] = {
        {"lone high surrogate",
         {L'h', wchar_t(0xD800), L'.', L't', L'x', L't'},
         "h\xED\xA0\x80.txt"},
        {"lone low surrogate",
         {L'l', wchar_t(0xDFFF), L'.', L't', L'x', L't'},
         "l\xED\xBF\xBF.txt"},
        {"reversed pair",
         {wchar_t(0xDC00), wchar_t(0xDBFF), L'.', L't', L'x', L't'},
         "\xED\xB0\x80\xED\xAF\xBF.txt"},
    };
    std::string whyNot;
    if (const TempDir probe; !testing::NamesMayHoldLoneSurrogates(WideFolder(probe), whyNot))
        GTEST_SKIP() << whyNot;
    for (const auto& c : cases) {
        TempDir dir;
        const std::wstring wide = WideFolder(dir) + L"\\" + c.file;
        MakeFile(wide, "one\r\ntwo\r\n");
        // The system lists it under the name it was made with, which converts to the program's
        // form, as a name from the file dialog does.
        const std::vector<std::wstring> listed = ListedNames(WideFolder(dir));
        ASSERT_EQ(listed.size(), 1u) << c.name;
        ASSERT_TRUE(listed[0] == c.file) << c.name << ": the system changed the name itself";
        ASSERT_EQ(os::Utf8FromWide(listed[0]), c.utf8) << c.name;
        const std::string utf8 = os::JoinPath(dir.path(), c.utf8);

        std::string bytes;
        const FileResult read = ReadWholeFile(utf8, bytes);
        EXPECT_TRUE(read.ok()) << c.name << ": " << read.reason.text();
        EXPECT_EQ(bytes, "one\r\ntwo\r\n") << c.name;
        const LoadedText loaded = LoadTextFile(utf8);
        EXPECT_EQ(loaded.status, FileStatus::Ok) << c.name << ": " << loaded.reason.text();
        EXPECT_EQ(loaded.text, "one\ntwo\n") << c.name;

        const SavedText saved = SaveTextFile(utf8, "three\n", loaded.encoding);
        EXPECT_EQ(saved.status, FileStatus::Ok) << c.name << ": " << saved.reason.text();
        EXPECT_EQ(ReadWide(wide), "three\r\n") << c.name;
        ASSERT_EQ(ReplaceFileContents(utf8, "four").status, FileStatus::Ok) << c.name;
        EXPECT_EQ(ReadWide(wide), "four") << c.name;
        // Saved under its own name: no second file beside it.
        const std::vector<std::wstring> after = ListedNames(WideFolder(dir));
        ASSERT_EQ(after.size(), 1u) << c.name << ": a file under another name was written";
        EXPECT_TRUE(after[0] == c.file) << c.name;
    }
}

TEST(WidePath, AFolderNamedWithALoneSurrogateIsFoundAndFilled)
{
    TempDir dir;
    std::string whyNot;
    if (!testing::NamesMayHoldLoneSurrogates(WideFolder(dir), whyNot))
        GTEST_SKIP() << whyNot;
    const std::wstring name = {L'd', wchar_t(0xDA00), L'r'};
    const std::wstring wide = WideFolder(dir) + L"\\" + name;
    ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr)) << "error " << ::GetLastError();
    const std::string folder = os::CleanFolder(dir.path()) + "\\" + os::Utf8FromWide(name);

    EXPECT_EQ(os::CleanFolder(folder), folder);
    EXPECT_TRUE(os::AcceptsNewFiles(folder));
    EXPECT_FALSE(os::RefusesWrites(os::JoinPath(folder, "Torvane.ini")));
    const std::string below = os::JoinPath(folder, "settings");
    ASSERT_TRUE(os::MakeFolders(below));
    const std::vector<std::wstring> listed = ListedNames(wide);
    ASSERT_EQ(listed.size(), 1u) << "the folder was made elsewhere";
    EXPECT_TRUE(listed[0] == L"settings");
    EXPECT_EQ(ListedNames(WideFolder(dir)).size(), 1u) << "a folder under another name was made";
}

} // namespace
} // namespace torvane
