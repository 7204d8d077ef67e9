#include "core/StreamNumbering.h"
#include "core/TextCodec.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace {

using enum EmptyLineMode;
using enum NumberAlignment;

// Keeps every piece, and checks the promise that a piece stays valid until the next call has
// returned: it copies each piece only then, as a sink that writes in the background would.
class LaggingSink : public ChunkSink
{
public:
    bool write(std::string_view chunk) override
    {
        takeHeld();
        held_ = chunk;
        sizes.push_back(chunk.size());
        return true;
    }
    bool finish() override
    {
        takeHeld();
        ++finished;
        return true;
    }

    std::string bytes;
    std::vector<std::size_t> sizes;
    int finished = 0;

private:
    void takeHeld()
    {
        bytes.append(held_);
        held_ = {};
    }

    std::string_view held_;
};

// Takes pieces until the refused-th, which it refuses.
class RefusingSink : public ChunkSink
{
public:
    explicit RefusingSink(int refused) : refused_(refused) {}
    bool write(std::string_view) override { return ++offered < refused_; }
    bool finish() override
    {
        ++finished;
        return offered < refused_;
    }

    int offered = 0;
    int finished = 0;

private:
    int refused_;
};

// What the in-memory pass writes for the same text: split, numbered, joined.
std::string NumberedInMemory(std::string_view text, const NumberingOptions& options,
                             std::string_view eol, NumberingResult& result)
{
    TextLines lines = SplitLines(text);
    result = NumberLines(lines, options);
    return JoinLines(lines, eol);
}

// Texts built from pieces that matter to the rules: blanks and control characters (empty lines),
// a no-break space and other bytes above 127, NUL, and every kind of break, runs of breaks
// included, with or without a final break.
std::string RandomText(std::mt19937& random)
{
    static const std::vector<std::string> pieces = {
        "a",    "word",     " ",    "\t",  "\x01",    std::string(1, '\0'),
        "\xA0", "\xC3\xA9", "\x7F", "1. ", "\x20\x21"};
    static const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\n\r", "\r\r\n"};
    std::string text;
    const int lineCount = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < lineCount; ++i) {
        const int pieceCount = std::uniform_int_distribution<int>(0, 4)(random);
        for (int j = 0; j < pieceCount; ++j)
            text += pieces[random() % pieces.size()];
        if (i + 1 < lineCount || random() % 2 == 0)
            text += breaks[random() % breaks.size()];
    }
    return text;
}

TEST(NumberTextToSink, WritesWhatTheInMemoryPassWrites)
{
    std::mt19937 random(20240521);
    const std::vector<std::string> affixes = {"", ". ", " ", "[", "\xE2\x86\x92 ", "\t"};
    const EmptyLineMode modes[] = {Number, Skip, Delete};
    const NumberAlignment alignments[] = {Left, Right};
    const std::string eols[] = {"\r\n", "\n"};
    const std::size_t chunkSizes[] = {1, 2, 7, 64, kStreamChunkSize};
    for (int round = 0; round < 400; ++round) {
        const std::string text = RandomText(random);
        NumberingOptions options;
        options.prefix = affixes[random() % affixes.size()];
        options.suffix = affixes[random() % affixes.size()];
        options.emptyLineMode = modes[random() % std::size(modes)];
        options.alignment = alignments[random() % std::size(alignments)];
        const std::string& eol = eols[random() % std::size(eols)];
        const std::size_t chunkSize = chunkSizes[random() % std::size(chunkSizes)];

        NumberingResult expectedResult;
        const std::string expected = NumberedInMemory(text, options, eol, expectedResult);
        LaggingSink collected;
        const StreamNumberingOutcome outcome =
            NumberTextToSink(text, options, eol, collected, chunkSize);

        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", mode " << static_cast<int>(options.emptyLineMode)
                     << ", alignment " << static_cast<int>(options.alignment) << ", chunk "
                     << chunkSize);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(collected.bytes, expected);
        EXPECT_EQ(outcome.result, expectedResult);
        EXPECT_EQ(collected.finished, 1);
        for (const std::size_t size : collected.sizes) {
            EXPECT_GT(size, 0u);
            EXPECT_LE(size, chunkSize);
        }
    }
}

// Texts of many 64-byte blocks: lines of every length up to past the 128 bytes a short line is
// copied with, breaks anywhere in a block and across two, with CR in them or LF alone.
std::string LongRandomText(std::mt19937& random, bool lfOnly)
{
    static const std::vector<std::string> crBreaks = {"\n", "\r\n", "\r", "\r\r\n", "\n\r"};
    std::string text;
    const int lineCount = std::uniform_int_distribution<int>(0, 300)(random);
    for (int i = 0; i < lineCount; ++i) {
        const int length = random() % 8 == 0 ? std::uniform_int_distribution<int>(0, 300)(random)
                                             : std::uniform_int_distribution<int>(0, 70)(random);
        for (int j = 0; j < length; ++j)
            text += random() % 5 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
        if (i + 1 < lineCount || random() % 2 == 0)
            text += lfOnly ? "\n" : crBreaks[random() % crBreaks.size()];
    }
    return text;
}

// Puts back the path passes take by default when a test is done.
struct VectorPathReset
{
    ~VectorPathReset() { UseStreamVectorPath(BestStreamVectorPath()); }
};

TEST(NumberTextToSink, EveryVectorPathWritesWhatTheInMemoryPassWrites)
{
    VectorPathReset reset;
    // Heads short enough to be held in two words, too long for that (a long prefix), and one that
    // outgrows them when the number gains a digit (16 bytes up to line 9 under left alignment).
    const std::vector<std::string> prefixes = {"", "[", "line number: ", "line number no. "};
    int pathsRun = 0;
    for (const StreamVectorPath path :
         {StreamVectorPath::Scalar, StreamVectorPath::Sse2, StreamVectorPath::Avx2}) {
        if (!UseStreamVectorPath(path))
            continue;
        ++pathsRun;
        std::mt19937 random(77);
        for (int round = 0; round < 120; ++round) {
            const std::string text = LongRandomText(random, round % 2 == 0);
            NumberingOptions options;
            options.prefix = prefixes[random() % prefixes.size()];
            options.emptyLineMode = static_cast<EmptyLineMode>(random() % 3);
            options.alignment = static_cast<NumberAlignment>(random() % 2);
            const std::string eol = random() % 2 == 0 ? "\n" : "\r\n";
            const std::size_t chunkSize = random() % 3 == 0 ? 100 : kStreamChunkSize;

            NumberingResult expectedResult;
            const std::string expected = NumberedInMemory(text, options, eol, expectedResult);
            LaggingSink collected;
            const StreamNumberingOutcome outcome =
                NumberTextToSink(text, options, eol, collected, chunkSize);
            SCOPED_TRACE(testing::Message()
                         << "path " << static_cast<int>(path) << ", round " << round);
            EXPECT_TRUE(outcome.written);
            EXPECT_EQ(collected.bytes, expected);
            EXPECT_EQ(outcome.result, expectedResult);
        }
    }
    // The portable path exists everywhere, so at least it has run.
    EXPECT_GE(pathsRun, 1);
}

TEST(StreamVectorPath, AnUnavailablePathIsRefusedAndTheChoiceKept)
{
    VectorPathReset reset;
    EXPECT_TRUE(StreamVectorPathAvailable(StreamVectorPath::Scalar));
    EXPECT_TRUE(StreamVectorPathAvailable(BestStreamVectorPath()));
    for (const StreamVectorPath path :
         {StreamVectorPath::Scalar, StreamVectorPath::Sse2, StreamVectorPath::Avx2})
        EXPECT_EQ(UseStreamVectorPath(path), StreamVectorPathAvailable(path));
}

TEST(NumberTextToSink, CountsLinesForTheWidthAcrossEveryKindOfBreak)
{
    // Line counts at the edge of a digit, lines of lengths that put the breaks (and the two bytes
    // of a CR LF) at every place of the blocks the text is scanned in, by every scan path.
    VectorPathReset reset;
    const std::vector<std::vector<std::string>> breakCycles = {
        {"\n"}, {"\r\n"}, {"\r"}, {"\r", "\n", "\r\n"}, {"\r\n", "\r"}};
    for (const StreamVectorPath path :
         {StreamVectorPath::Scalar, StreamVectorPath::Sse2, StreamVectorPath::Avx2}) {
        if (!UseStreamVectorPath(path))
            continue;
        for (const int lines : {9, 10, 99, 100}) {
            for (const std::size_t length : {0, 1, 14, 15, 16, 17, 31, 63}) {
                for (const auto& breaks : breakCycles) {
                    for (const bool finalBreak : {true, false}) {
                        std::string text;
                        for (int i = 0; i < lines; ++i) {
                            text.append(length, 'a');
                            if (i + 1 < lines || finalBreak)
                                text += breaks[static_cast<std::size_t>(i) % breaks.size()];
                        }
                        NumberingResult expectedResult;
                        const NumberingOptions options{"", ". ", Number, Right};
                        const std::string expected =
                            NumberedInMemory(text, options, "\n", expectedResult);
                        LaggingSink collected;
                        NumberTextToSink(text, options, "\n", collected);
                        EXPECT_EQ(collected.bytes, expected)
                            << "path " << static_cast<int>(path) << ", " << lines << " lines of "
                            << length << ", final break " << finalBreak;
                    }
                }
            }
        }
    }
}

TEST(NumberTextToSink, WidthComesFromEveryLineBeforeRemoval)
{
    // 120 lines, 30 of them empty: numbers 1 to 90, padded to the three digits of 120.
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += i % 4 == 0 ? "\r\n" : "x\r\n";
    LaggingSink collected;
    const StreamNumberingOutcome outcome =
        NumberTextToSink(text, {"", ") ", Delete, Right}, "\r\n", collected);
    EXPECT_EQ(outcome.result, (NumberingResult{90, 90}));
    EXPECT_EQ(collected.bytes.substr(0, 14), "  1) x\r\n  2) x");
    EXPECT_NE(collected.bytes.find("\r\n 90) x\r\n"), std::string::npos);
}

TEST(NumberTextToSink, StopsAtTheFirstRefusedPiece)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "line\n";
    for (const int refused : {1, 2, 5}) {
        RefusingSink sink(refused);
        const StreamNumberingOutcome outcome = NumberTextToSink(text, {}, "\n", sink, 64);
        EXPECT_FALSE(outcome.written) << refused;
        EXPECT_EQ(sink.offered, refused) << "nothing is offered after a refusal";
        EXPECT_EQ(sink.finished, 1) << "a background write is waited for also after a failure";
    }
}

TEST(NumberTextToSink, AFailureReportedAtTheEndCounts)
{
    class FailingAtEnd : public ChunkSink
    {
    public:
        bool write(std::string_view) override { return true; }
        bool finish() override { return false; }
    } sink;
    EXPECT_FALSE(NumberTextToSink("a\nb\n", {}, "\n", sink).written);
}

TEST(NumberTextToSink, EmptyTextWritesNothing)
{
    for (const EmptyLineMode mode : {Number, Skip, Delete}) {
        LaggingSink collected;
        const StreamNumberingOutcome outcome =
            NumberTextToSink("", {"", ". ", mode, Right}, "\r\n", collected);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(outcome.result, (NumberingResult{0, 0}));
        EXPECT_TRUE(collected.sizes.empty()) << static_cast<int>(mode);
        EXPECT_EQ(collected.finished, 1);
    }
}

std::string Utf16Le(std::u16string_view text, bool mark)
{
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16Be(std::u16string_view text)
{
    std::string bytes = "\xFE\xFF";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

TEST(NumberFileToSink, KeepsTheEncodingOfTheFile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        NumberingOptions options;
        std::string expected;
    };
    // "Привет" in Windows-1251 and in UTF-8.
    const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string privetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::vector<Case> cases = {
        {"UTF-8 mark stays in front of the first number",
         "\xEF\xBB\xBF"
         "a\r\nb",
         {"", ". ", Number, Left},
         "\xEF\xBB\xBF"
         "1. a\n2. b\n"},
        {"a file of only a UTF-8 mark keeps it",
         "\xEF\xBB\xBF",
         {"", ". ", Number, Right},
         "\xEF\xBB\xBF"},
        {"UTF-8 without mark takes a non-ASCII suffix as it is",
         privetUtf8 + "\n",
         {"", " \xE2\x86\x92 ", Number, Left},
         "1 \xE2\x86\x92 " + privetUtf8 + "\n"},
        {"Windows-1251 gets its prefix in Windows-1251",
         privet1251 + "\n\n",
         {"\xE2\x84\x96", ". ", Skip, Left}, // "№" is 0xB9 in Windows-1251
         "\xB9"
         "1. " +
             privet1251 + "\n\n"},
        {"Windows-1251 with a character it lacks turns into UTF-8",
         privet1251 + "\n",
         {"\xE2\x86\x92 ", "", Number, Left}, // "→"
         "\xE2\x86\x92 1" + privetUtf8 + "\n"},
        {"Windows-1251 with an ASCII prefix stays byte for byte",
         "\xA0\n" + privet1251,
         {"", ". ", Delete, Left},
         "1. \xA0\n2. " + privet1251 + "\n"},
        {"UTF-16 LE is numbered and encoded back with its mark",
         Utf16Le(u"\u041F\r\n\r\nb", true),
         {"\u2192", ". ", Skip, Right},
         Utf16Le(u"\u21921. \u041F\n\n\u21922. b\n", true)},
        {"UTF-16 BE is numbered and encoded back with its mark",
         Utf16Be(u"x\ry"),
         {"", ". ", Number, Left},
         Utf16Be(u"1. x\n2. y\n")},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunkSize : {std::size_t{3}, kStreamChunkSize}) {
            LaggingSink collected;
            const StreamNumberingOutcome outcome =
                NumberFileToSink(c.bytes, c.options, "\n", collected, chunkSize);
            EXPECT_TRUE(outcome.written) << c.name;
            EXPECT_EQ(collected.finished, 1) << c.name;
            EXPECT_EQ(collected.bytes, c.expected) << c.name << ", chunk " << chunkSize;
        }
    }
}

TEST(NumberFileToSink, UsesTheGivenLineBreakInEveryEncoding)
{
    LaggingSink utf16;
    NumberFileToSink(Utf16Le(u"a\nb", true), {"", ". ", Number, Left}, "\r\n", utf16);
    EXPECT_EQ(utf16.bytes, Utf16Le(u"1. a\r\n2. b\r\n", true));

    LaggingSink bom;
    NumberFileToSink("\xEF\xBB\xBF"
                     "a",
                     {"", "", Number, Left}, "\r\n", bom);
    EXPECT_EQ(bom.bytes, "\xEF\xBB\xBF"
                         "1a\r\n");
}

TEST(NumberFileToSink, ReportsARefusedMark)
{
    RefusingSink sink(1);
    EXPECT_FALSE(NumberFileToSink("\xEF\xBB\xBF"
                                  "a\n",
                                  {}, "\n", sink)
                     .written);
    EXPECT_EQ(sink.offered, 1);
    EXPECT_EQ(sink.finished, 1);
}

} // namespace
} // namespace torvane
