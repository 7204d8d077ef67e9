// The version records of the two programs as Explorer reads them (GetFileVersionInfoW): the
// project's version, its copyright holder and year, and each program's own file name.

#include "core/Version.h"
#include "win32/Wide.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace torvane::win32 {
namespace {

// The programs' files as wine sees the build folder: its Unix file system is drive Z:.
std::wstring ProgramFile(const char* unixPath)
{
    std::wstring name = L"Z:" + Wide(unixPath);
    for (wchar_t& c : name) {
        if (c == L'/')
            c = L'\\';
    }
    return name;
}

// The value of one string of the record's Russian block, or nothing.
std::optional<std::string> RecordValue(const std::vector<BYTE>& record, const wchar_t* key)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041904E3\\") + key;
    if (!VerQueryValueW(record.data(), path.c_str(), &value, &length) || !value)
        return std::nullopt;
    return Narrow(std::wstring(static_cast<const wchar_t*>(value), length > 0 ? length - 1 : 0));
}

TEST(VersionRecord, BothProgramsNameTheVersionTheCompanyAndTheCopyright)
{
    struct Program
    {
        const char* path;
        const char* fileName;
    };
    const Program programs[] = {
        {TORVANE_WINDOW_EXE, "Torvane.exe"},
        {TORVANE_NUMBER_EXE, "torvane-number.exe"},
    };
    for (const Program& program : programs) {
        const std::wstring file = ProgramFile(program.path);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        ASSERT_GT(size, 0u) << program.fileName << " has no version record";
        std::vector<BYTE> record(size);
        ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, record.data())) << program.fileName;

        EXPECT_EQ(RecordValue(record, L"CompanyName"), TORVANE_COPYRIGHT_HOLDER)
            << program.fileName;
        EXPECT_EQ(RecordValue(record, L"LegalCopyright"),
                  std::string(kCopyright) + "; " + std::string(kLicense) + " License")
            << program.fileName;
        EXPECT_EQ(RecordValue(record, L"OriginalFilename"), program.fileName);
        EXPECT_EQ(RecordValue(record, L"ProductName"), "Torvane") << program.fileName;
        const std::optional<std::string> version = RecordValue(record, L"ProductVersion");
        ASSERT_TRUE(version) << program.fileName;
        EXPECT_EQ(version->rfind(std::string(kVersion), 0), 0u)
            << program.fileName << ": " << *version;
    }
}

} // namespace
} // namespace torvane::win32
