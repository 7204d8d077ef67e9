/*
 * Tests IniFile, which reads and updates a settings file of sections and keys, and ParseInteger,
 * which turns key text into a 32-bit integer. Each fixture test gets a fresh temporary folder and
 * an IniFile on a file in it. The test writes raw bytes with WriteBytes, calls ReadString,
 * ReadInteger, WriteString, WriteInteger or WriteAll, and compares the file's bytes with
 * ReadBytes. Reads take the file as it stands at each call, so one IniFile serves a whole table of
 * contents. The POSIX block adds permissions, special files, a full disk and symbolic links to the
 * portable cases.
 */
#include "core/IniFile.h"
#include "core/TextCodec.h"
#include "tests/core/FileTestSupport.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

using testing::Entries;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two bits are
// 10. For "\xD0\x9F", 0xD0 & 0xC0 is 0xC0 and counts, while 0x9F & 0xC0 is 0x80 and does not,
// giving 1. The length checks below compare this count with kMaxTextValueLength.
std::size_t CharacterCount(const std::string& utf8)
{
    std::size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Runs action, a write that must be refused, and checks that the folder holds exactly what it held
// before: no changed byte, no temporary file. Returns the refusal.
template <typename Action>
FileResult ExpectRefusedWrite(const TempDir& dir, const std::string& fileName, Action action)
{
    const std::vector<std::string> entriesBefore = Entries(dir.path());
    // is_regular_file is false for a folder or a missing path, so those cases are checked by the
    // entry list alone and no read of a folder is tried.
    const bool hadFile = std::filesystem::is_regular_file(fileName);
    const std::string bytesBefore = hadFile ? ReadBytes(fileName) : std::string();
    const FileResult result = action();
    EXPECT_FALSE(result.ok()) << "the write to " << fileName << " was not refused";
    // Comparing the whole listing catches a created file or a temporary file left behind, not just
    // a change to the target.
    EXPECT_EQ(Entries(dir.path()), entriesBefore);
    if (hadFile) {
        EXPECT_EQ(ReadBytes(fileName), bytesBefore);
    }
    return result;
}

// Decimal and hexadecimal forms are both accepted after leading spaces. Hex takes a "$", "x", "X"
// or "0x" prefix and any 32-bit pattern, read as two's complement: "$80000000" gives INT32_MIN and
// "$FFFFFFFF" gives -1. Leading zeros do not count against the width, so "$000000000001" is 1.
TEST(ParseInteger, AcceptedTexts)
{
    const struct
    {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"410", 410},
        {"+17", 17},
        {"-3", -3},
        {"-0", 0},
        {"000123", 123},
        {"   42", 42},
        {" -42", -42},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$200", 512},
        {"x200", 512},
        {"X1f", 31},
        {"0x200", 512},
        {"0XaBc", 2748},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$000000000001", 1},
        {" $10", 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

// Only leading spaces are skipped: a tab, a trailing blank or an inner blank rejects the text. A
// sign cannot precede a hex prefix and a prefix needs digits. Values past 32 bits or outside the
// int32 range give nullopt rather than a clamped number.
TEST(ParseInteger, RejectedTexts)
{
    const char* const cases[] = {
        "",      "   ",        "abc",         "500px",      "12 ",         "1 2",
        "\t12",  "-",          "+",           "- 5",        "+-5",         "--5",
        "-0x10", "+$10",       "$",           "x",          "0x",          "$G",
        "0x1g",  "$100000000", "0x1FFFFFFFF", "2147483648", "-2147483649", "99999999999999999999",
        "1e3",   "1.5",        "\xd0\x9f",
    };
    for (const char* text : cases)
        EXPECT_EQ(ParseInteger(text), std::nullopt) << '"' << text << '"';
}

// Members initialize in declaration order, so dir exists before path is built from it, and path
// exists before ini. Each TEST_F gets its own instance and so its own empty folder, and the file
// does not exist until a test writes it.
class IniFileTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::string path = dir.file("Torvane.ini");
    IniFile ini{path};
};

TEST_F(IniFileTest, ReadIntegerFromTheFile)
{
    // The value is what the key holds verbatim after "=", converted by ParseInteger (whose own
    // table is above); what a read with the default 410 gives. "Width = 77" holds " 77", with
    // a leading blank; "Width=77 " keeps its trailing blank and does not convert.
    const struct
    {
        const char* line;
        std::int32_t value;
    } cases[] = {
        {"Width=0x200", 512}, {"Width=-3", -3}, {"Width = 77", 77}, {"Width=77 ", 410},
        {"Width=abc", 410},   {"Width=", 410},  {"Width", 410},     {"Height=77", 410},
    };
    // The same ini reads after each rewrite, so a result kept from an earlier case would show up
    // here as a wrong value.
    for (const auto& c : cases) {
        WriteBytes(path, std::string("[Option]\r\n") + c.line + "\r\n");
        EXPECT_EQ(ini.ReadInteger("Option", "Width", 410), c.value) << c.line;
    }
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(ini.ReadString("Option", "After", ". "), ". ");
    EXPECT_EQ(ini.ReadInteger("Option", "Left", 200), 200);
    // The keys exist now, but only under [Other], so the section still decides the result.
    WriteBytes(path, "[Other]\r\nAfter=x\r\nLeft=1\r\n");
    EXPECT_EQ(ini.ReadString("Option", "After", ". "), ". ");
    // With [Option] present but holding neither key, both reads still fall back to their defaults.
    WriteBytes(path, "[Option]\r\nBefor=x\r\n");
    EXPECT_EQ(ini.ReadString("Option", "After", ". "), ". ");
    EXPECT_EQ(ini.ReadInteger("Option", "Left", 200), 200);
    // A folder is no file.
    EXPECT_EQ(IniFile(dir.path()).ReadString("Option", "After", ". "), ". ");
}

TEST_F(IniFileTest, ReadingRules)
{
    // The header "  [ oPTION ] trailing words" still opens a section: blanks before the bracket,
    // blanks inside it and text after "]" are all ignored, and the name matches "option" without
    // regard to case. A line starting with ";" after blanks is a comment, and a line with no "="
    // is skipped.
    WriteBytes(path, "Before=first section\r\n"
                     "; Top=1 is commented out\r\n"
                     "[Other]\r\n"
                     "Top=2\r\n"
                     "  [ oPTION ] trailing words\r\n"
                     "  ;Top=3\r\n"
                     "no equals sign here\r\n"
                     "\tleft\t =5\r\n"
                     "LEFT=6\r\n"
                     "After= spaced . \r\n"
                     "Befor=a=b\r\n"
                     "Empty=\r\n"
                     "[Option]\r\n"
                     "Top=4\r\n"
                     "Height=7\r\n");
    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {
        {"Before", "<default>"}, // lines before the first section belong to no section
        {"Top", "<default>"},    // commented out, and the second [Option] is never searched
        {"Height", "<default>"},
        {"Left", "5"}, // names ignore case and surrounding blanks; the first key wins
        {" LEFT ", "5"},
        {"After", " spaced . "}, // the value is taken verbatim
        {"Befor", "a=b"},        // only the first "=" separates
        {"Empty", ""},
        {"no equals sign here", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString("option", c.key, "<default>"), c.value) << c.key;
    // Section names are also trimmed and matched without regard to case.
    EXPECT_EQ(ini.ReadString(" OTHER ", "top", ""), "2");
}

TEST_F(IniFileTest, LineBreakStylesReadAlike)
{
    // Each style builds the same two sections with an empty line between them and no break after
    // the last line. All three must read alike, so a lone CR counts as a break and does not join
    // the next line.
    for (const std::string brk : {"\r\n", "\n", "\r"}) {
        WriteBytes(path, "[A]" + brk + "k=1" + brk + brk + "[B]" + brk + "k=2" + brk + "j=3");
        EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
        EXPECT_EQ(ini.ReadString("B", "k", ""), "2");
        EXPECT_EQ(ini.ReadString("B", "j", ""), "3"); // last line without a break
    }
    // A byte-order mark before the first section does not hide it.
    WriteBytes(path, "\xEF\xBB\xBF[A]\r\nk=1\r\n");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
}

// The cases assume a limit of 2047 characters: a longer value is cut to that many characters, not
// bytes. Text that is not valid UTF-8 is read as Windows-1251 and converted. So 3000 two-byte
// characters come back as 2 * 2047 bytes. 2046 ASCII bytes plus one four-byte character make
// exactly 2047 characters, so the whole character is kept and only the final "x" is dropped.
TEST_F(IniFileTest, TextEncodingsAndTheLengthLimit)
{
    const std::string cyrillicUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8"; // "При"
    const std::string cyrillic1251 = "\xCF\xF0\xE8";
    const std::string longUtf8 = [] {
        std::string s;
        for (int i = 0; i < 3000; ++i)
            s += "\xD1\x8F"; // "я"
        return s;
    }();
    const std::string long1251(3000, '\xFF'); // "я" in Windows-1251
    const struct
    {
        const char* name;
        std::string stored;
        std::string read;
    } cases[] = {
        {"UTF-8", cyrillicUtf8, cyrillicUtf8},
        {"Windows-1251", cyrillic1251, cyrillicUtf8},
        {"2047 ASCII characters", std::string(2047, 'a'), std::string(2047, 'a')},
        {"2048 ASCII characters", std::string(2048, 'a'), std::string(2047, 'a')},
        {"long UTF-8", longUtf8, longUtf8.substr(0, 2 * 2047)},
        {"long Windows-1251", long1251, longUtf8.substr(0, 2 * 2047)},
        {"a four-byte character across the limit", std::string(2046, 'a') + "\xF0\x9F\x98\x80x",
         std::string(2046, 'a') + "\xF0\x9F\x98\x80"},
    };
    // Besides matching the exact text, every result must be valid UTF-8 and within the character
    // limit, so a cut in the middle of a multibyte character would fail here.
    for (const auto& c : cases) {
        WriteBytes(path, "[Option]\r\nBefor=" + c.stored + "\r\n");
        const std::string read = ini.ReadString("Option", "Befor", "");
        EXPECT_EQ(read, c.read) << c.name;
        EXPECT_TRUE(IsValidUtf8(read)) << c.name;
        EXPECT_LE(CharacterCount(read), kMaxTextValueLength) << c.name;
    }
}

// The file uses LF breaks and has comments, blank lines, a key before any section and spaces
// around a key name. An update may change only the targeted value or add lines.
TEST_F(IniFileTest, AnUpdateKeepsEverythingElseOfTheUsersFile)
{
    const std::string original = "; settings of Torvane\n"
                                 "orphan=before any section\n"
                                 "\n"
                                 "[Window]\n"
                                 "Left=1\n"
                                 "\n"
                                 "[option]\n"
                                 "; my favourite width\n"
                                 "  Width = 500\n"
                                 "Extra=kept\n"
                                 "\n"
                                 "; trailing comment of the section\n"
                                 "[Last]\n"
                                 "x=y\n";
    WriteBytes(path, original);
    // The text before "=" is kept as written, blanks included, but the old value " 500" is
    // replaced whole, so the line becomes "  Width =640".
    EXPECT_TRUE(ini.WriteInteger("Option", "Width", 640).ok()); // in place, keeping "  Width ="
    // Top is placed after "Extra=kept", the section's last key line, so the blank line and the
    // comment that end the section stay after it.
    EXPECT_TRUE(ini.WriteInteger("Option", "Top", -5).ok());    // after the section's last key line
    // No [New] exists, so the section is appended after the last line, with LF breaks like the
    // rest of the file.
    EXPECT_TRUE(ini.WriteString("New", "Key", "v").ok());       // a new section at the end
    EXPECT_EQ(ReadBytes(path), "; settings of Torvane\n"
                               "orphan=before any section\n"
                               "\n"
                               "[Window]\n"
                               "Left=1\n"
                               "\n"
                               "[option]\n"
                               "; my favourite width\n"
                               "  Width =640\n"
                               "Extra=kept\n"
                               "Top=-5\n"
                               "\n"
                               "; trailing comment of the section\n"
                               "[Last]\n"
                               "x=y\n"
                               "[New]\n"
                               "Key=v\n");
    // Reading back with different case confirms that the rewritten line is still found.
    EXPECT_EQ(ini.ReadInteger("OPTION", "width", 0), 640);
    EXPECT_EQ(ini.ReadInteger("Window", "Left", 0), 1);
}

// Each case starts from before, writes k=v into [S] and expects after. Where there is no break to
// copy, as in a new file or a file of one unbroken line, added lines end in CR LF. A last line
// without a break gets one copied from the line before it, and a byte-order mark stays first.
TEST_F(IniFileTest, AddedLinesFollowTheFilesLineBreaks)
{
    const struct
    {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"new file", "", "[S]\r\nk=v\r\n"},
        {"LF", "[S]\na=1\n", "[S]\na=1\nk=v\n"},
        {"CR", "[S]\ra=1\r", "[S]\ra=1\rk=v\r"},
        {"empty section", "[S]\n[T]\n", "[S]\nk=v\n[T]\n"},
        {"last line without a break", "[S]\na=1", "[S]\na=1\nk=v\n"},
        {"section line without a break", "[S]", "[S]\r\nk=v\r\n"},
        {"new section after a line without a break", "[T]\na=1", "[T]\na=1\n[S]\nk=v\n"},
        {"new section after an LF line in a CR LF file", "[T]\r\na=1\n", "[T]\r\na=1\n[S]\nk=v\n"},
        // Each added line takes the break of the line before it, so a CR never joins a
        // following LF and the user's blank line stays a blank line.
        {"mixed breaks", "[S]\ra=1\n\nb", "[S]\ra=1\nk=v\n\nb"},
        {"byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
        {"byte-order mark and section", "\xEF\xBB\xBF[S]\n", "\xEF\xBB\xBF[S]\nk=v\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.before);
        EXPECT_TRUE(ini.WriteString("S", "k", "v").ok());
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    }
}

// The section and the key both match without regard to case, and the first match is taken. "K" in
// "s" rewrites "k=1" under [S], keeping its spelling "k", and leaves "K=2" alone. The key j exists
// only in the second [s], which is never searched, so it is added to the first section.
TEST_F(IniFileTest, FirstMatchIsTheOneWritten)
{
    WriteBytes(path, "[S]\nk=1\nK=2\n[s]\nk=3\nj=4\n");
    EXPECT_TRUE(ini.WriteString("s", "K", "new").ok());
    EXPECT_TRUE(ini.WriteString("S", "j", "added").ok());
    EXPECT_EQ(ReadBytes(path), "[S]\nk=new\nK=2\nj=added\n[s]\nk=3\nj=4\n");
    EXPECT_EQ(ini.ReadString("S", "j", ""), "added");
}

TEST_F(IniFileTest, ValuesSurviveVerbatim)
{
    using namespace std::string_literals;
    // The values cover leading and trailing blanks, an empty value, "=" and ";", bracketed text, a
    // tab, a NUL byte kept by the s suffix, and a multibyte character. Each must read back byte
    // for byte after replacing the previous one.
    for (const std::string& value : {" x"s, ". "s, "  both  "s, ""s, "a=b;c"s, "[not a section]"s,
                                     "\t"s, "nul\0byte"s, "\xD0\x9F"s}) {
        EXPECT_TRUE(ini.WriteString("Option", "After", value).ok());
        EXPECT_EQ(ini.ReadString("Option", "After", "<default>"), value);
    }
}

TEST_F(IniFileTest, LineBreaksInAValueCannotForgeLines)
{
    WriteBytes(path, "[Option]\r\nLeft=1\r\n");
    // Each break in the value, whether CR LF, CR or LF, becomes one space. A CR LF pair gives a
    // single space, and no text in the value can start a line of its own.
    EXPECT_TRUE(ini.WriteString("Option", "Befor", "a\r\n[Evil]\rLeft=2\nb").ok());
    EXPECT_EQ(ini.ReadString("Option", "Befor", ""), "a [Evil] Left=2 b");
    // Since "Left=2" stays inside Befor's value, Left still reads 1.
    EXPECT_EQ(ini.ReadInteger("Option", "Left", 0), 1);
    EXPECT_EQ(ReadBytes(path), "[Option]\r\nLeft=1\r\nBefor=a [Evil] Left=2 b\r\n");
}

TEST_F(IniFileTest, NamesAreTrimmedOrRefused)
{
    // Blanks and tabs around names are trimmed before they are stored, so the header and the key
    // are written bare.
    EXPECT_TRUE(ini.WriteString("  Option\t", " Befor ", "x").ok());
    EXPECT_EQ(ReadBytes(path), "[Option]\r\nBefor=x\r\n");

    const struct
    {
        const char* section;
        const char* key;
    } refused[] = {
        {"", "k"},     {"  ", "k"},  {"a]b", "k"},  {"a\nb", "k"}, {"a\rb", "k"}, {"S", ""},
        {"S", " \t "}, {"S", "a=b"}, {"S", "a\nb"}, {"S", "a\rb"}, {"S", "[k"},   {"S", " ;k"},
    };
    // A name is refused with invalid_argument if trimming leaves it empty or if it holds a CR or
    // LF. A section is also refused if it holds "]", and a key if it holds "=" or starts with "["
    // or ";" after its leading blanks. The file must be unchanged afterwards.
    for (const auto& r : refused) {
        EXPECT_THROW((void)ini.WriteString(r.section, r.key, "v"), std::invalid_argument)
            << '"' << r.section << "\" \"" << r.key << '"';
    }
    EXPECT_EQ(ReadBytes(path), "[Option]\r\nBefor=x\r\n");
}

// The bytes of utf8 in UTF-16 with its byte-order mark.
std::string Utf16Bytes(const std::string& utf8, bool bigEndian)
{
    TextEncoding encoding = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
    return EncodeText(utf8, encoding);
}

// A UTF-16 file in either byte order reads back as UTF-8, including a character that needs a
// surrogate pair. Every write re-encodes the whole file in the same byte order and with the same
// breaks.
TEST_F(IniFileTest, AUtf16FileIsReadAndWrittenInUtf16)
{
    const std::string original = "; \xD0\x9C\xD0\xBE\xD0\xB9\r\n[Option]\r\nLeft=300\r\n"
                                 "Befor=\xD0\x9F\xF0\x9F\x98\x80\r\n[Other]\r\nk=v\r\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        WriteBytes(path, Utf16Bytes(original, bigEndian));
        EXPECT_EQ(ini.ReadInteger("Option", "Left", 200), 300);
        EXPECT_EQ(ini.ReadString("Option", "Befor", ""), "\xD0\x9F\xF0\x9F\x98\x80");
        EXPECT_TRUE(ini.WriteInteger("Option", "Left", -5).ok());
        EXPECT_TRUE(ini.WriteString("Option", "After", "\xD1\x8F) ").ok());
        const std::string expected = "; \xD0\x9C\xD0\xBE\xD0\xB9\r\n[Option]\r\nLeft=-5\r\n"
                                     "Befor=\xD0\x9F\xF0\x9F\x98\x80\r\nAfter=\xD1\x8F) \r\n"
                                     "[Other]\r\nk=v\r\n";
        EXPECT_EQ(ReadBytes(path), Utf16Bytes(expected, bigEndian)) << "one encoding throughout";
        EXPECT_EQ(ini.ReadString("Option", "After", ""), "\xD1\x8F) ");
    }
    // A stray byte after the last character (an LF a script appended) is kept where it stands,
    // and the file stays writable: a refused write would keep the window from ever closing.
    WriteBytes(path, Utf16Bytes("[Option]\r\nLeft=7\r\n", false) + "\n");
    EXPECT_EQ(ini.ReadInteger("Option", "Left", 200), 7);
    EXPECT_TRUE(ini.WriteInteger("Option", "Left", 8).ok());
    EXPECT_TRUE(ini.WriteInteger("Option", "Top", 9).ok());
    // The appended byte still follows the re-encoded text, and Top is added after Left, ahead of
    // that byte.
    EXPECT_EQ(ReadBytes(path), Utf16Bytes("[Option]\r\nLeft=8\r\nTop=9\r\n", false) + "\n");
}

// A batch leaves the file as the same writes one after another would: the same layout rules, the
// values in the order they were gathered (a key set twice keeps the later value).
TEST_F(IniFileTest, ABatchEndsAsItsWritesOneAfterAnother)
{
    // The "no file" case has an empty before, so neither file is written and WriteAll and the
    // single writes must both create their file.
    const struct
    {
        const char* name;
        std::string before;
    } cases[] = {
        {"no file", ""},
        {"the user's file",
         "; mine\n[Other]\nLeft=1\n[option]\n  width = 5\nunknown line\n\n; end\n[Last]\nx=y"},
        {"CR breaks, no final break", "[Option]\rTop=1"},
        {"byte-order mark", "\xEF\xBB\xBF[Option]\r\n"},
        {"duplicates", "[Option]\nleft=1\nLEFT=2\n[OPTION]\nTop=3\n"},
    };
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } writes[] = {
        {"Option", "Left", "10"}, {"Option", "Width", "708"}, {"Option", "Befor", "a\nb"},
        {"New", "k", "v"},        {"option", "LEFT", "11"},   {" Option ", "Top", ""},
    };
    // The same writes go one at a time to a second file through single. The batch goes to path
    // through ini, and the two files must end byte for byte equal.
    const std::string oneByOne = dir.file("one-by-one.ini");
    IniFile single(oneByOne);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        ::unlink(oneByOne.c_str());
        // Both files were removed just before, with the results ignored, since they may not exist.
        if (!c.before.empty()) {
            WriteBytes(path, c.before);
            WriteBytes(oneByOne, c.before);
        }
        IniFile::Batch batch;
        // The writes include a value with a break, a new section, and a section name with blanks.
        // They also include "LEFT" in "option", which sets the same key as the first write, and
        // the later value 11 must win in both files.
        for (const auto& w : writes) {
            batch.WriteString(w.section, w.key, w.value);
            ASSERT_TRUE(single.WriteString(w.section, w.key, w.value).ok());
        }
        batch.WriteInteger("Option", "Height", -527);
        ASSERT_TRUE(single.WriteInteger("Option", "Height", -527).ok());
        ASSERT_TRUE(ini.WriteAll(batch).ok());
        EXPECT_EQ(ReadBytes(path), ReadBytes(oneByOne));
        EXPECT_EQ(ini.ReadInteger("Option", "Left", 0), 11);
    }
    // In UTF-16 as well.
    WriteBytes(path, Utf16Bytes("[Option]\r\nLeft=1\r\n", false));
    IniFile::Batch batch;
    // On a UTF-16 file the batch must replace Left and add After in the file's encoding, as the
    // single writes do.
    batch.WriteInteger("Option", "Left", 2);
    batch.WriteString("Option", "After", "\xD1\x8F");
    ASSERT_TRUE(ini.WriteAll(batch).ok());
    EXPECT_EQ(ReadBytes(path), Utf16Bytes("[Option]\r\nLeft=2\r\nAfter=\xD1\x8F\r\n", false));
}

TEST_F(IniFileTest, ABatchWithANameThatCannotBeStoredWritesNothing)
{
    const std::string original = "[Option]\r\nLeft=1\r\n";
    WriteBytes(path, original);
    IniFile::Batch batch;
    batch.WriteInteger("Option", "Left", 2); // a good value before the bad name
    batch.WriteString("Option", "a=b", "v");
    batch.WriteInteger("Option", "Top", 3);
    // The invalid key "a=b" sits between two good writes, and WriteAll throws without applying
    // either, so every name is checked before the file is touched.
    EXPECT_THROW((void)ini.WriteAll(batch), std::invalid_argument);
    EXPECT_EQ(ReadBytes(path), original);

    // Nothing to write: not even a missing file is made.
    const std::string missing = dir.file("missing.ini");
    EXPECT_TRUE(IniFile(missing).WriteAll(IniFile::Batch()).ok());
    EXPECT_FALSE(std::filesystem::exists(testing::PathOf(missing)));
}

// Two paths that no write can succeed on: a folder already named like the file, and a file inside
// a folder that does not exist.
TEST_F(IniFileTest, RefusedWritesLeaveEverythingAsItWas)
{
    ASSERT_TRUE(std::filesystem::create_directory(testing::PathOf(dir.file("folder.ini"))));
    const struct
    {
        const char* name;
        std::string fileName;
        bool missing; // the system's reason is that a folder on the way is missing
    } cases[] = {
        {"a directory where the file should be", dir.file("folder.ini"), false},
        {"a missing folder", dir.file("missing/Torvane.ini"), true},
    };
    for (const auto& c : cases) {
        IniFile file(c.fileName);
        SCOPED_TRACE(c.name);
        // The braced list runs all three refused writes, each through ExpectRefusedWrite, before
        // the loop body. The body then checks each result's reason: failed must be set, and
        // isMissingFile must match the case.
        for (const FileResult refused :
             {ExpectRefusedWrite(dir, c.fileName,
                                 [&] { return file.WriteString("Option", "Befor", "x"); }),
              ExpectRefusedWrite(dir, c.fileName,
                                 [&] { return file.WriteInteger("Option", "Left", 1); }),
              ExpectRefusedWrite(dir, c.fileName, [&] {
                  IniFile::Batch batch;
                  batch.WriteInteger("Option", "Left", 1);
                  batch.WriteString("Option", "Befor", "x");
                  return file.WriteAll(batch);
              })}) {
            EXPECT_TRUE(refused.reason.failed());
            EXPECT_EQ(refused.reason.isMissingFile(), c.missing) << refused.reason.text();
        }
        // The message names the path exactly as it was given to the IniFile.
        EXPECT_EQ(file.WriteErrorMessage(), "Unable to write to " + c.fileName);
    }
}

#ifndef _WIN32
// Permissions, mounts and symbolic links as POSIX systems have them.

TEST_F(IniFileTest, RefusesFilesTheUserMayNotWriteOrRead)
{
    // With the folder writable by everyone, the file's own mode is what refuses the write.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string original = "; mine\r\n[Option]\r\nLeft=1\r\n";
    // Read-only, and write-only: a file that cannot be read must not be replaced by a file
    // holding only the new key.
    for (const mode_t mode : {0444, 0222}) {
        WriteBytes(path, original);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        // The reason is the system's for the first call that failed: the read of the write-only
        // file, or the probe for write access to the read-only one.
        const int status = testing::RunUnprivileged(
            [&] { return ini.WriteInteger("Option", "Left", 2).reason.code(); });
        // The reason's code() is passed out as the status, so it must be EACCES for both modes.
        EXPECT_EQ(status, EACCES) << std::oct << mode;
        // The mode is restored so the test can read the file and show it kept its bytes and that
        // no other entry appeared.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        EXPECT_EQ(ReadBytes(path), original) << std::oct << mode;
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Torvane.ini"});
    }
}

// A FIFO or a device where the settings file should be: every read gives the default at once
// (a FIFO nobody writes must not hang the start, /dev/zero must not exhaust the memory), and a
// write is refused without touching it. Each case runs in a child that an alarm ends.
TEST_F(IniFileTest, WhatIsNotARegularFileReadsAsMissingAndRefusesWrites)
{
    ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0666), 0);
    const struct
    {
        const char* name;
        std::string target; // the settings file is a symbolic link to it
    } cases[] = {
        {"a FIFO", dir.file("fifo.ini")},
        {"/dev/zero", "/dev/zero"},
        {"/dev/null", "/dev/null"},
        {"/dev/urandom", "/dev/urandom"},
    };
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        // The settings path becomes a symbolic link to the special file, replacing the link from
        // the previous round.
        ASSERT_EQ(::symlink(c.target.c_str(), path.c_str()), 0) << c.name;
        // The child arms a five-second alarm first. It returns 1 if a read did not give its
        // default, 2 if the write succeeded, and 0 otherwise, and the parent expects 0.
        const int status =
            testing::RunInChild([] { ::alarm(5); },
                                [&] {
                                    if (ini.ReadInteger("Option", "Width", 410) != 410 ||
                                        ini.ReadString("Option", "After", ". ") != ". ")
                                        return 1;
                                    return ini.WriteInteger("Option", "Left", 1).ok() ? 2 : 0;
                                });
        EXPECT_EQ(status, 0) << c.name;
        struct stat st;
        // lstat looks at the link itself, so it shows whether the write replaced the link with a
        // regular file.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": the link was replaced";
    }
    // The targets keep their kinds afterwards: the FIFO is still a FIFO and /dev/null is still a
    // character device.
    EXPECT_TRUE(S_ISFIFO(testing::ModeOf(dir.file("fifo.ini"))));
    EXPECT_TRUE(S_ISCHR(testing::ModeOf("/dev/null")));
}

TEST_F(IniFileTest, AFullDiskLeavesTheFileAsItWas)
{
    std::string whyNot;
    // The test needs the small tmpfs from mountSmallTmpfs and is skipped, with the reason given,
    // where it cannot be mounted.
    if (!dir.mountSmallTmpfs("64k", whyNot))
        GTEST_SKIP() << whyNot;
    // A 30000-byte value fits in the 64k mount. Adding a second value of the same size does not,
    // so that write must fail with ENOSPC, leave the file and the folder as they were, and leave
    // After unset.
    EXPECT_TRUE(ini.WriteString("Option", "Befor", std::string(30000, 'b')).ok());
    const FileResult refused = ExpectRefusedWrite(
        dir, path, [&] { return ini.WriteString("Option", "After", std::string(30000, 'a')); });
    EXPECT_EQ(refused.status, FileStatus::WriteFailed);
    EXPECT_EQ(refused.reason, os::SystemError(ENOSPC)) << refused.reason.text();
    EXPECT_EQ(ini.ReadString("Option", "After", "<default>"), "<default>");
}

TEST_F(IniFileTest, ALinkStaysALinkAndPermissionsStay)
{
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
    const std::string target = dir.file("real/settings.ini");
    WriteBytes(target, "[Option]\r\nLeft=1\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    // The link target is relative, so it names real/settings.ini beside the link.
    ASSERT_EQ(::symlink("real/settings.ini", path.c_str()), 0);

    // The write goes through the link: the link stays a link, the target keeps mode 0600 and gets
    // the new content, and no other file is left in real.
    EXPECT_TRUE(ini.WriteInteger("Option", "Left", 2).ok());
    EXPECT_TRUE(S_ISLNK(testing::ModeOf(path)));
    EXPECT_EQ(testing::ModeOf(target) & 07777, 0600u);
    EXPECT_EQ(ReadBytes(target), "[Option]\r\nLeft=2\r\n");
    EXPECT_EQ(Entries(dir.file("real")), std::vector<std::string>{"settings.ini"});

    // A dangling link: the file it names is created.
    ASSERT_EQ(::symlink("real/new.ini", dir.file("dangling.ini").c_str()), 0);
    IniFile dangling(dir.file("dangling.ini"));
    // Reading through a dangling link gives the default, as a missing file would.
    EXPECT_EQ(dangling.ReadInteger("Option", "Left", 7), 7);
    EXPECT_TRUE(dangling.WriteInteger("Option", "Left", 3).ok());
    EXPECT_TRUE(S_ISLNK(testing::ModeOf(dir.file("dangling.ini"))));
    EXPECT_EQ(ReadBytes(dir.file("real/new.ini")), "[Option]\r\nLeft=3\r\n");
}

#endif

TEST_F(IniFileTest, AnyContentReadsWithoutHarm)
{
    using namespace std::string_literals;
    // An empty optional marks the cases where Befor must give the default.
    const std::optional<std::string> absent;
    // In "binary", the first "[Option]" line starts with a stray byte and opens no section. The
    // later [Option] holds bytes that are not a number, so Left gives 200, and Befor's bytes are
    // converted as in the encoding test. A NUL after "]" does not stop a header. An unclosed
    // "[Option" still opens the section when lines follow it.
    const struct
    {
        const char* name;
        std::string content;
        std::optional<std::string> befor; // nullopt: the key is not found
        std::int32_t left;                // read with the default 200
    } cases[] = {
        {"empty", "", absent, 200},
        {"NUL bytes", "[Option]\0\nLeft=5\nBefor=a\0b\n"s, "a\0b"s, 5},
        {"binary",
         "\x80\xFF[\x01]\n\xC3[Option]\n=\n==\n[\n]\nLeft=1\n"
         "[Option]\nLeft=\xFF\xFE\nBefor=\xFF\xFE\n",
         "\xD1\x8F\xD1\x8E", 200},
        {"10 MB line", "[Option]\nBefor=" + std::string(10 << 20, 'x') + "\nLeft=5",
         std::string(kMaxTextValueLength, 'x'), 5},
        {"duplicates", "[Option]\nLeft=1\nleft=2\n[OPTION]\nLeft=3\nBefor=z\n", absent, 1},
        {"unclosed section", "[Option\nLeft=9", absent, 9},
        {"only a section, no break", "[Option", absent, 200},
        {"keys without =", "[Option]\nLeft\nBefor", absent, 200},
        {"only breaks", "\r\r\n\n\r", absent, 200},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.content);
        EXPECT_EQ(ini.ReadString("Option", "Befor", "<default>"), c.befor.value_or("<default>"))
            << c.name;
        EXPECT_EQ(ini.ReadInteger("Option", "Left", 200), c.left) << c.name;
    }
}

// Each file in the corpus folder is copied into a fresh temporary folder and read with several
// keys. Every value must be valid UTF-8 within the limit, and ReadInteger only has to return. A
// write to [Option] must then read back with its break turned into a space, and [Other] k must
// read as it did before.
TEST(IniFileCorpus, EveryFileReadsAndTakesAWrite)
{
    const std::filesystem::path corpus =
        std::filesystem::path(TORVANE_TEST_DATA_DIR) / "ini-corpus";
    TempDir dir;
    const std::string path = dir.file("Torvane.ini");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        ++files;
        const std::string name = entry.path().filename().string();
        const std::string content = ReadBytes(entry.path().string());
        WriteBytes(path, content);
        IniFile ini(path);
        for (const char* key : {"Left", "Top", "Width", "Befor", "After", "k"}) {
            const std::string value = ini.ReadString("Option", key, "");
            EXPECT_TRUE(IsValidUtf8(value)) << name << ' ' << key;
            EXPECT_LE(CharacterCount(value), kMaxTextValueLength) << name << ' ' << key;
            ini.ReadInteger("Option", key, 0);
        }
        const std::string before = ini.ReadString("Other", "k", "<none>");
        EXPECT_TRUE(ini.WriteString("Option", "After", "x\ny ").ok());
        EXPECT_EQ(ini.ReadString("Option", "After", ""), "x y ") << name;
        EXPECT_EQ(ini.ReadString("Other", "k", "<none>"), before) << name;
    }
    // Without this check, a missing or empty corpus folder would pass with nothing tested.
    EXPECT_GT(files, 0) << "no files in " << corpus;
}

} // namespace
} // namespace torvane
