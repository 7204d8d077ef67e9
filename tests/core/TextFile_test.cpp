#include "core/AtomicFile.h"
#include "core/TextFile.h"
#include "core/TextLines.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/ProcessMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <string>
#include <vector>

namespace torvane {
namespace {

using testing::Entries;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct EncodedFile
{
    const char* name;
    std::string bytes;               // with CR LF breaks, as a save writes them
    std::optional<std::string> text; // as loaded: UTF-8, LF breaks
    TextEncoding encoding;
};

std::vector<EncodedFile> EncodedFiles()
{
    // Every byte value once, CR and LF in the break a save writes.
    std::string every1251;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            every1251 += static_cast<char>(b);
    }
    every1251 += "\r\n";
    return {
        {"UTF-8", "\xD0\x9F\xD1\x80\xD0\xB8\r\n\r\nb\r\n", "\xD0\x9F\xD1\x80\xD0\xB8\n\nb\n",
         TextEncoding::Utf8},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "a\r\nb",
         "a\nb", TextEncoding::Utf8Bom},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0\x1F\x04",
                     10),
         "a\n\xD0\x9F", TextEncoding::Utf16Le},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), "a\nb", TextEncoding::Utf16Be},
        {"Windows-1251", "\xCF\xF0\xE8\r\n\x98", "\xD0\x9F\xD1\x80\xD0\xB8\n\xC2\x98",
         TextEncoding::Windows1251},
        {"every byte value", every1251, std::nullopt, TextEncoding::Windows1251},
        {"empty", "", "", TextEncoding::Utf8},
    };
}

TEST(TextFile, LoadsEveryEncodingAndSavesTheSameBytes)
{
    TempDir dir;
    for (const EncodedFile& file : EncodedFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.file("in.txt");
        WriteBytes(path, file.bytes);
        const LoadedText loaded = LoadTextFile(path);
        ASSERT_EQ(loaded.status, FileStatus::Ok);
        EXPECT_EQ(loaded.encoding, file.encoding);
        if (file.text) {
            EXPECT_EQ(loaded.text, *file.text);
        }
        EXPECT_EQ(loaded.text.find('\r'), std::string::npos);

        const std::string saved = dir.file("out.txt");
        const SavedText result = SaveTextFile(saved, loaded.text, loaded.encoding);
        EXPECT_EQ(result.status, FileStatus::Ok);
        EXPECT_EQ(result.encoding, file.encoding);
        EXPECT_EQ(ReadBytes(saved), file.bytes);
    }
}

TEST(TextFile, EveryBreakIsReadAsLfAndSavedAsCrLf)
{
    TempDir dir;
    const std::string path = dir.file("breaks.txt");
    WriteBytes(path, "a\nb\rc\r\n\r\rd");
    const LoadedText loaded = LoadTextFile(path);
    EXPECT_EQ(loaded.text, "a\nb\nc\n\n\nd");
    ASSERT_EQ(SaveTextFile(path, loaded.text, loaded.encoding).status, FileStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\nc\r\n\r\n\r\nd");
}

TEST(TextFile, AWindows1251TextWithACharacterItLacksIsSavedAsUtf8)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    // "П→" : the arrow has no byte in the code page.
    const SavedText saved = SaveTextFile(path, "\xD0\x9F\xE2\x86\x92\n", TextEncoding::Windows1251);
    EXPECT_EQ(saved.status, FileStatus::Ok);
    EXPECT_EQ(saved.encoding, TextEncoding::Utf8);
    EXPECT_EQ(ReadBytes(path), "\xD0\x9F\xE2\x86\x92\r\n");
}

TEST(TextFile, FailuresAreReportedAndLeaveFilesAlone)
{
    TempDir dir;
    const LoadedText missing = LoadTextFile(dir.file("missing.txt"));
    EXPECT_EQ(missing.status, FileStatus::CannotOpen);
    EXPECT_TRUE(missing.reason.isMissingFile()) << missing.reason.text();
    EXPECT_TRUE(missing.text.empty());
    const LoadedText folder = LoadTextFile(dir.path());
    EXPECT_EQ(folder.status, FileStatus::CannotOpen);
    EXPECT_TRUE(folder.reason.failed());

    const SavedText intoMissingFolder =
        SaveTextFile(dir.file("no/such/folder.txt"), "a", TextEncoding::Utf8);
    EXPECT_EQ(intoMissingFolder.status, FileStatus::CannotCreate);
    EXPECT_TRUE(intoMissingFolder.reason.isMissingFile()) << intoMissingFolder.reason.text();
    const SavedText ontoFolder = SaveTextFile(dir.path(), "a", TextEncoding::Utf8);
    EXPECT_EQ(ontoFolder.status, FileStatus::CannotCreate);
    EXPECT_TRUE(ontoFolder.reason.failed());

#ifndef _WIN32
    // A write that fails midway, staged with a limit on the size of files the child writes.
    const std::string path = dir.file("kept.txt");
    WriteBytes(path, "old\r\n");
    const int status = testing::RunWithFileSizeLimit(4096, [&] {
        const SavedText saved = SaveTextFile(path, std::string(10000, 'x'), TextEncoding::Utf8);
        return saved.status == FileStatus::WriteFailed ? saved.reason.code() : 0;
    });
    EXPECT_EQ(status, EFBIG) << "the reason of the write that failed";
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"kept.txt"});
#endif
}

#ifndef _WIN32
// The window's open and save on what is not a regular file: refused with the usual messages at
// once, never waiting for a FIFO's other end (a regression would hang, so each case runs in a
// child that an alarm ends), and nothing is replaced.
TEST(TextFile, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("null.txt").c_str()), 0);
    WriteBytes(dir.file("log.txt"), "old\r\n");
    const int appending = ::open(dir.file("log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appending, 0);
    const struct
    {
        std::string name;
        bool opens; // the name of a descriptor reads the regular file behind it
    } cases[] = {
        {dir.file("fifo"), false},
        {dir.file("null.txt"), false},
        {"/dev/zero", false},
        {"/dev/fd/" + std::to_string(appending), true},
    };
    for (const auto& c : cases) {
        const int status = testing::RunInChild(
            [] { ::alarm(5); },
            [&] {
                const LoadedText loaded = LoadTextFile(c.name);
                if (loaded.status != (c.opens ? FileStatus::Ok : FileStatus::CannotOpen))
                    return 1;
                return SaveTextFile(c.name, "new\n", TextEncoding::Utf8).status ==
                               FileStatus::CannotCreate
                           ? 0
                           : 2;
            });
        EXPECT_EQ(status, 0) << c.name;
    }
    ::close(appending);
    EXPECT_EQ(ReadBytes(dir.file("log.txt")), "old\r\n");
    EXPECT_TRUE(S_ISFIFO(testing::ModeOf(dir.file("fifo"))));
    EXPECT_TRUE(S_ISLNK(testing::ModeOf(dir.file("null.txt"))));
}

// The bound a load is kept within. A file that reports its size is weighed once, before a byte is
// read; one that reports none (pagemap: size 0, and as long as the whole address space, far more
// than any memory) is weighed as it is read, and given up within a piece of passing the bound.
TEST(TextFile, ALoadStopsAtTheCallersBound)
{
    TempDir dir;
    const std::string sized = dir.file("sized.txt");
    WriteBytes(sized, std::string(100000, 'x'));
    const struct
    {
        const char* name;
        std::string path;
        std::uint64_t bound;
        FileStatus status;
    } cases[] = {
        {"a file within the bound", sized, 100000, FileStatus::Ok},
        {"a file past the bound", sized, 99999, FileStatus::TooLarge},
        {"a small file that reports no size", "/proc/self/status", 1 << 20, FileStatus::Ok},
        {"a huge file that reports no size", "/proc/self/pagemap", 4 << 20, FileStatus::TooLarge},
    };
    // Should the bound not be kept, the read ends for want of memory, not of the machine's.
    const testing::AddressSpaceLimit limit(1024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> asked;
        const LoadedText loaded = LoadTextFile(c.path, [&](std::uint64_t bytes) {
            asked.push_back(bytes);
            return bytes <= c.bound;
        });
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_FALSE(asked.empty());
        if (asked.empty())
            continue;
        if (c.path == sized) {
            EXPECT_EQ(asked, std::vector<std::uint64_t>{100000}) << "weighed once, before reading";
            EXPECT_EQ(loaded.text.size(), loaded.status == FileStatus::Ok ? 100000u : 0u);
        } else if (c.status == FileStatus::Ok) {
            EXPECT_EQ(loaded.text.compare(0, 5, "Name:"), 0) << loaded.text;
        } else {
            EXPECT_GT(asked.back(), c.bound);
            EXPECT_LE(asked.back(), c.bound + kReadPieceBytes) << "read on past the bound";
            EXPECT_TRUE(loaded.text.empty());
        }
    }
}

// A text of many reading pieces in each encoding, with characters and CR LF breaks across the
// pieces' ends: the reader measures it as LoadTextFile's text, and hands it over in pieces, none
// of them the whole text, that join into that text.
TEST(TextFile, AReaderMeasuresTheTextAndHandsItOverInPieces)
{
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 4 * kReadPieceBytes; ++i)
        text += "строка " + std::to_string(i) + (i % 5 == 0 ? "\r" : "\n");
    text += "\xF0\x9F\x98\x80 and no break";
    for (const TextEncoding asked :
         {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16Le, TextEncoding::Utf16Be,
          TextEncoding::Windows1251}) {
        TextEncoding encoding = asked;
        const std::string path = dir.file("many.txt");
        WriteBytes(path, EncodeText(text, encoding) + (asked == TextEncoding::Utf16Be ? "\n" : ""));
        SCOPED_TRACE(static_cast<int>(asked));
        const LoadedText whole = LoadTextFile(path);
        ASSERT_EQ(whole.status, FileStatus::Ok);

        TextFileReader reader(path);
        std::vector<std::uint64_t> measured;
        ASSERT_TRUE(reader.measure({}, [&](std::uint64_t done, std::uint64_t) {
            measured.push_back(done);
            return true;
        }));
        EXPECT_EQ(reader.loaded().encoding, whole.encoding);
        EXPECT_EQ(reader.textBytes(), whole.text.size());
        EXPECT_EQ(reader.textLines(), CountLines(whole.text));
        EXPECT_GT(measured.size(), 1u);

        std::string joined;
        std::size_t pieces = 0;
        std::size_t largest = 0;
        EXPECT_TRUE(reader.decode([&](std::string_view piece) {
            joined.append(piece);
            ++pieces;
            largest = std::max(largest, piece.size());
        }));
        EXPECT_TRUE(joined == whole.text);
        EXPECT_EQ(reader.loaded().strayByte, whole.strayByte);
        EXPECT_GT(pieces, 1u);
        EXPECT_LE(largest, 3 * kReadPieceBytes + 1);
    }
}

// What happens to the file between the passes: a file put in its place under its name is not
// mixed in, and a file whose length changed is refused rather than read as what was measured. A
// stop asked in either pass ends the read with nothing failed. On Windows the opened file can be
// neither replaced nor written meanwhile, and stays as it was.
TEST(TextFile, AReaderReadsTheFileItOpenedOrRefusesIt)
{
    TempDir dir;
    const std::string path = dir.file("in.txt");
    const std::string first = std::string(3 * kReadPieceBytes, 'a') + "\r\nfirst";
    const struct
    {
        const char* name;
        // Returns whether the change was made.
        std::function<bool()> change;
        bool refused;
    } cases[] = {
        {"nothing", [] { return false; }, false},
        {"another file put in its place",
         [&] {
             WriteBytes(dir.file("other.txt"), "other");
             std::error_code error;
             std::filesystem::rename(dir.file("other.txt"), path, error);
             return !error;
         },
         false},
#ifndef _WIN32
        {"cut shorter", [&] { return ::truncate(path.c_str(), 10) == 0; }, true},
        {"grown", [&] { return ::truncate(path.c_str(), first.size() + 1) == 0; }, true},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, first);
        std::string text;
        bool decoded = false;
        {
            TextFileReader reader(path);
            ASSERT_TRUE(reader.measure({}));
            const bool changed = c.change();
            decoded = reader.decode([&](std::string_view piece) { text.append(piece); });
            EXPECT_EQ(decoded, !(changed && c.refused));
            EXPECT_EQ(reader.loaded().status, decoded ? FileStatus::Ok : FileStatus::CannotOpen);
        }
        if (decoded) {
            EXPECT_TRUE(text == NormalizeLineBreaks(first));
        }
    }

    WriteBytes(path, first);
    for (const int stopIn : {1, 2}) {
        TextFileReader reader(path);
        const auto stop = [&](int pass) {
            return [stopIn, pass](std::uint64_t, std::uint64_t) { return stopIn != pass; };
        };
        const bool measured = reader.measure({}, stop(1));
        EXPECT_EQ(measured, stopIn != 1);
        if (measured) {
            EXPECT_FALSE(reader.decode([](std::string_view) {}, stop(2)));
        }
        EXPECT_EQ(reader.loaded().status, FileStatus::Ok);
    }
}

TEST(TextFile, ASaveUnderANameOfTheLongestLengthWorks)
{
    TempDir dir;
    const std::string path = dir.file(std::string(251, 'n') + ".txt");
    ASSERT_EQ(SaveTextFile(path, "a\n", TextEncoding::Utf8).status, FileStatus::Ok);
    ASSERT_EQ(SaveTextFile(path, "b\n", TextEncoding::Utf8).status, FileStatus::Ok);
    EXPECT_EQ(LoadTextFile(path).text, "b\n");
    EXPECT_EQ(Entries(dir.path()).size(), 1u);
}
#endif

TEST(TextFile, EachFailureHasItsMessage)
{
    const struct
    {
        FileStatus status;
        const char* message;
    } cases[] = {
        {FileStatus::Ok, ""},
        {FileStatus::CannotOpen, "Cannot open file /tmp/a b.txt"},
        {FileStatus::CannotRead, "Cannot read file /tmp/a b.txt"},
        {FileStatus::CannotCreate, "Cannot create file /tmp/a b.txt"},
        {FileStatus::WriteFailed, "Failed to Save Stream"},
        {FileStatus::InUse,
         "Cannot create file /tmp/a b.txt. Another write to it is still running"},
        {FileStatus::TooLarge, "Out of memory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorMessage(c.status, "/tmp/a b.txt"), c.message);
}

} // namespace
} // namespace torvane
