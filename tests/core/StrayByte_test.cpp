// A UTF-16 file with one byte too many after its last character, as the window loads and saves it
// and as torvane-number numbers it: read as UTF-16, the byte kept where it stands.

#include "core/NumberFile.h"
#include "core/TextCodec.h"
#include "core/TextFile.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/SinkTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace torvane {
namespace {

using testing::LaggingSink;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::string Utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes(bigEndian ? kUtf16BeBom : kUtf16LeBom);
    for (const char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(StrayByte, AUtf16FileKeepsItsStrayFinalByteWhereItStands)
{
    const struct
    {
        const char* name;
        bool bigEndian;
        std::u16string text; // with CR LF breaks, as the window saves them
        std::string stray;
        std::string loaded;      // UTF-8, LF breaks
        std::u16string numbered; // with torvane-number's defaults
    } cases[] = {
        {"LE, a final break, an LF after it", false, u"line one\r\nline two\r\n", "\n",
         "line one\nline two\n", u"1. line one\r\n2. line two\r\n"},
        {"LE, no final break, a CR after it", false, u"line one\r\nline two", "\r",
         "line one\nline two", u"1. line one\r\n2. line two\r\n"},
        {"BE, a final break, an LF after it", true, u"\u041F\r\n", "\n", "\xD0\x9F\n",
         u"1. \u041F\r\n"},
        {"BE, no final break, a NUL after it", true, u"a\r\n\r\nb", std::string(1, '\0'), "a\n\nb",
         u"1. a\r\n2. \r\n3. b\r\n"},
        {"LE, break bytes inside a character", false, u"\u0A0D", "\x0A", "\xE0\xA8\x8D",
         u"1. \u0A0D\r\n"},
        {"BE, the mark and the byte alone", true, u"", "\xFF", "", u""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Utf16(c.text, c.bigEndian) + c.stray;
        const TextEncoding encoding = c.bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        EXPECT_EQ(DetectEncoding(bytes), encoding);
        EXPECT_EQ(StrayByte(bytes, encoding), c.stray);

        // The window opens the file and saves it without an edit: the same bytes come back.
        WriteBytes(dir.file("in.txt"), bytes);
        const LoadedText loaded = LoadTextFile(dir.file("in.txt"));
        ASSERT_EQ(loaded.status, FileStatus::Ok);
        EXPECT_EQ(loaded.text, c.loaded);
        EXPECT_EQ(loaded.encoding, encoding);
        EXPECT_EQ(loaded.strayByte, c.stray);
        const SavedText saved =
            SaveTextFile(dir.file("out.txt"), loaded.text, loaded.encoding, loaded.strayByte);
        EXPECT_EQ(saved.status, FileStatus::Ok);
        EXPECT_EQ(ReadBytes(dir.file("out.txt")), bytes);

        // torvane-number numbers the characters and writes the byte back last, unchanged.
        std::string_view eol = FirstLineBreakOfFile(bytes);
        if (eol.empty())
            eol = "\r\n";
        for (const std::size_t chunkSize : {std::size_t{3}, kStreamChunkSize}) {
            LaggingSink numbered;
            const StreamNumberingOutcome outcome =
                NumberFileToSink(bytes, NumberingOptions{}, eol, numbered, chunkSize);
            EXPECT_TRUE(outcome.written);
            EXPECT_EQ(numbered.bytes, Utf16(c.numbered, c.bigEndian) + c.stray)
                << "chunk " << chunkSize;
        }
    }
}

} // namespace
} // namespace torvane
