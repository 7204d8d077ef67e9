#include "core/StreamNumbering.h"
#include "core/TextLines.h"
#include "tests/core/SinkTestSupport.h"
#include "tests/support/NumberingModel.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace {

using enum EmptyLineMode;
using enum NumberAlignment;
using testing::LaggingSink;
using testing::RefusingSink;

// What the model writes for the same text: split, numbered, joined.
std::string NumberedInMemory(std::string_view text, const NumberingOptions& options,
                             std::string_view eol, NumberingResult& result)
{
    TextLines lines = SplitLines(text);
    result = model::NumberLines(lines, options);
    return JoinLines(lines, eol);
}

// Texts built from pieces that matter to the rules: blanks and control characters (empty lines),
// a no-break space and other bytes above 127, NUL, and every kind of break, runs of breaks
// included, with or without a final break.
std::string RandomText(std::mt19937& random)
{
    static const std::vector<std::string> kPieces = {
        "a",    "word",     " ",    "\t",  "\x01",    std::string(1, '\0'),
        "\xA0", "\xC3\xA9", "\x7F", "1. ", "\x20\x21"};
    static const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r", "\n\r", "\r\r\n"};
    std::string text;
    const int lineCount = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < lineCount; ++i) {
        const int pieceCount = std::uniform_int_distribution<int>(0, 4)(random);
        for (int j = 0; j < pieceCount; ++j)
            text += kPieces[random() % kPieces.size()];
        if (i + 1 < lineCount || random() % 2 == 0)
            text += kBreaks[random() % kBreaks.size()];
    }
    return text;
}

// First numbers for the cross-checks: 1 most of the time, and the others where the count crosses
// zero, gains a digit early, or leaves the 64-bit range.
std::int64_t RandomFirstNumber(std::mt19937& random)
{
    static const std::vector<std::int64_t> kFirsts = {1,
                                                      1,
                                                      1,
                                                      0,
                                                      -1,
                                                      -3,
                                                      7,
                                                      98,
                                                      99999,
                                                      -100000,
                                                      std::numeric_limits<std::int64_t>::max() - 3,
                                                      std::numeric_limits<std::int64_t>::min()};
    return kFirsts[random() % kFirsts.size()];
}

TEST(NumberTextToSink, WritesWhatTheModelWrites)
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
        options.firstNumber = RandomFirstNumber(random);
        const std::string& eol = eols[random() % std::size(eols)];
        const std::size_t chunkSize = chunkSizes[random() % std::size(chunkSizes)];

        NumberingResult expectedResult;
        const std::string expected = NumberedInMemory(text, options, eol, expectedResult);
        LaggingSink collected;
        const StreamNumberingOutcome outcome =
            NumberTextToSink(text, options, eol, collected, chunkSize);

        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ", mode " << static_cast<int>(options.emptyLineMode)
                     << ", alignment " << static_cast<int>(options.alignment) << ", first "
                     << options.firstNumber << ", chunk " << chunkSize);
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
    static const std::vector<std::string> kCrBreaks = {"\n", "\r\n", "\r", "\r\r\n", "\n\r"};
    std::string text;
    const int lineCount = std::uniform_int_distribution<int>(0, 300)(random);
    for (int i = 0; i < lineCount; ++i) {
        const int length = random() % 8 == 0 ? std::uniform_int_distribution<int>(0, 300)(random)
                                             : std::uniform_int_distribution<int>(0, 70)(random);
        for (int j = 0; j < length; ++j)
            text += random() % 5 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
        if (i + 1 < lineCount || random() % 2 == 0)
            text += lfOnly ? "\n" : kCrBreaks[random() % kCrBreaks.size()];
    }
    return text;
}

constexpr StreamVectorPath kEveryPath[] = {StreamVectorPath::Scalar, StreamVectorPath::Sse2,
                                           StreamVectorPath::Avx2};

TEST(NumberTextToSink, EveryVectorPathWritesWhatTheModelWrites)
{
    // Heads short enough to be held in two words, too long for that (a long prefix), and one that
    // outgrows them when the number gains a digit (16 bytes up to line 9 under left alignment).
    const std::vector<std::string> prefixes = {"", "[", "line number: ", "line number no. "};
    int pathsRun = 0;
    for (const StreamVectorPath path : kEveryPath) {
        if (!StreamVectorPathAvailable(path))
            continue;
        ++pathsRun;
        std::mt19937 random(77);
        for (int round = 0; round < 120; ++round) {
            const std::string text = LongRandomText(random, round % 2 == 0);
            NumberingOptions options;
            options.prefix = prefixes[random() % prefixes.size()];
            options.emptyLineMode = static_cast<EmptyLineMode>(random() % 3);
            options.alignment = static_cast<NumberAlignment>(random() % 2);
            options.firstNumber = RandomFirstNumber(random);
            const std::string eol = random() % 2 == 0 ? "\n" : "\r\n";
            const std::size_t chunkSize = random() % 3 == 0 ? 100 : kStreamChunkSize;

            NumberingResult expectedResult;
            const std::string expected = NumberedInMemory(text, options, eol, expectedResult);
            LaggingSink collected;
            const StreamNumberingOutcome outcome =
                NumberTextToSink(text, options, eol, collected, chunkSize, path);
            SCOPED_TRACE(::testing::Message() << "path " << static_cast<int>(path) << ", round "
                                              << round << ", first " << options.firstNumber);
            EXPECT_TRUE(outcome.written);
            EXPECT_EQ(collected.bytes, expected);
            EXPECT_EQ(outcome.result, expectedResult);
        }
    }
    // The portable path exists everywhere, so at least it has run.
    EXPECT_GE(pathsRun, 1);
}

TEST(StreamVectorPath, AnUnavailablePathIsReplacedByTheBest)
{
    EXPECT_TRUE(StreamVectorPathAvailable(StreamVectorPath::Scalar));
    EXPECT_TRUE(StreamVectorPathAvailable(BestStreamVectorPath()));
    // Where a path is missing (AVX2 on an older processor, every vector path elsewhere), asking
    // for it must neither fault nor write something else.
    const std::string text = "a\r\n\nb\rc";
    const NumberingOptions options{"", ". ", Number, Right};
    NumberingResult expectedResult;
    const std::string expected = NumberedInMemory(text, options, "\n", expectedResult);
    for (const StreamVectorPath path : kEveryPath) {
        LaggingSink collected;
        const StreamNumberingOutcome outcome =
            NumberTextToSink(text, options, "\n", collected, kStreamChunkSize, path);
        EXPECT_EQ(collected.bytes, expected) << static_cast<int>(path);
        EXPECT_EQ(outcome.result, expectedResult);
    }
}

TEST(NumberTextToSink, CountsLinesForTheWidthAcrossEveryKindOfBreak)
{
    // Line counts at the edge of a digit, lines of lengths that put the breaks (and the two bytes
    // of a CR LF) at every place of the blocks the text is scanned in, by every scan path.
    const std::vector<std::vector<std::string>> breakCycles = {
        {"\n"}, {"\r\n"}, {"\r"}, {"\r", "\n", "\r\n"}, {"\r\n", "\r"}};
    for (const StreamVectorPath path : kEveryPath) {
        if (!StreamVectorPathAvailable(path))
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
                        NumberTextToSink(text, options, "\n", collected, kStreamChunkSize, path);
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

// Splits text into pieces at random places: inside lines and blank runs, between a CR and its LF,
// right after a CR, with empty pieces among them.
std::vector<std::string_view> RandomPieces(std::string_view text, std::mt19937& random)
{
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t size =
            std::min<std::size_t>(text.size(), random() % 4 == 0 ? 0 : random() % 9 + 1);
        pieces.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return pieces;
}

TEST(NumberingPass, FedInAnyPiecesWritesWhatTheModelWrites)
{
    // As a stream arrives: the count is unknown under left alignment, and what has been numbered
    // is handed on between pieces.
    std::mt19937 random(1319);
    const std::vector<std::string> affixes = {"", ". ", "[", "line number no. "};
    for (const StreamVectorPath path : kEveryPath) {
        if (!StreamVectorPathAvailable(path))
            continue;
        for (int round = 0; round < 300; ++round) {
            const std::string text = RandomText(random);
            NumberingOptions options;
            options.prefix = affixes[random() % affixes.size()];
            options.emptyLineMode = static_cast<EmptyLineMode>(random() % 3);
            options.alignment = static_cast<NumberAlignment>(random() % 2);
            options.firstNumber = RandomFirstNumber(random);
            const std::string eol = random() % 2 == 0 ? "\n" : "\r\n";
            const std::uint64_t count =
                options.alignment == Right ? CountLines(text) : random() % 3;

            NumberingResult expectedResult;
            const std::string expected = NumberedInMemory(text, options, eol, expectedResult);
            LaggingSink collected;
            NumberingPass pass(options, count, eol, collected, LineBreaks::Any, 64, path);
            for (const std::string_view piece : RandomPieces(text, random)) {
                pass.feed(piece);
                if (random() % 2 == 0)
                    pass.handOn();
            }
            const StreamNumberingOutcome outcome = pass.finish();
            SCOPED_TRACE(::testing::Message()
                         << "path " << static_cast<int>(path) << ", round " << round << ", mode "
                         << static_cast<int>(options.emptyLineMode) << ", first "
                         << options.firstNumber);
            EXPECT_TRUE(outcome.written);
            EXPECT_EQ(collected.bytes, expected);
            EXPECT_EQ(outcome.result, expectedResult);
            EXPECT_EQ(collected.finished, 1);
        }
    }
}

TEST(NumberingPass, WritesAnOpenLineOnAtOnceUnlessItIsBlankSoFar)
{
    const struct
    {
        const char* name;
        EmptyLineMode mode;
        std::vector<std::string> pieces;
        std::string handedOn; // before finish
        std::string numbered; // in the end
    } cases[] = {
        {"a line's start goes out with its head", Skip, {"ab"}, "1. ab", "1. ab\n"},
        {"every line is numbered at its first byte", Number, {"  "}, "1.   ", "1.   \n"},
        {"blanks wait for the rest of their line", Skip, {"a\n", " \t"}, "1. a\n", "1. a\n \t\n"},
        {"held blanks go out behind the head once text follows",
         Delete,
         {" ", "x", "y"},
         "1.  xy",
         "1.  xy\n"},
        {"a removed line leaves nothing", Delete, {"\t", " ", "\r"}, "", ""},
        {"a CR ending a piece ends the line, its LF skipped",
         Number,
         {"a\r", "\nb"},
         "1. a\n2. b",
         "1. a\n2. b\n"},
        {"a CR and a CR after it are two breaks",
         Number,
         {"a\r", "\r"},
         "1. a\n2. \n",
         "1. a\n2. \n"},
    };
    // Takes each piece at once, as the terminal behind tail -f would show it.
    class AtOnce : public ChunkSink
    {
    public:
        bool write(std::string_view chunk) override
        {
            bytes.append(chunk);
            return true;
        }
        std::string bytes;
    };
    for (const auto& c : cases) {
        AtOnce collected;
        NumberingPass pass({"", ". ", c.mode, Left}, 0, "\n", collected);
        for (const std::string& piece : c.pieces)
            pass.feed(piece);
        pass.handOn();
        EXPECT_EQ(collected.bytes, c.handedOn) << c.name;
        const StreamNumberingOutcome outcome = pass.finish();
        EXPECT_EQ(collected.bytes, c.numbered) << c.name;
        EXPECT_TRUE(outcome.written) << c.name;
    }
}

// The window's form: a text of lines separated by LF, read in place and numbered into pieces of
// whole lines.
TEST(PieceNumberer, NumbersATextIntoPiecesOfWholeLines)
{
    std::mt19937 random(9);
    for (int round = 0; round < 200; ++round) {
        // Lines with CR in them: in the window's text a CR is an ordinary character.
        std::vector<std::string> source(1);
        const int lines = static_cast<int>(random() % 60);
        for (int i = 0; i < lines; ++i) {
            if (i > 0)
                source.back() += '\n';
            if (source.back().size() > 40)
                source.emplace_back();
            const char* parts[] = {"a", " ", "\t", "\r", "word", "\xD0\x96"};
            for (unsigned j = random() % 4; j > 0; --j)
                source.back() += parts[random() % std::size(parts)];
        }
        if (random() % 2 == 0 && lines > 0)
            source.back() += '\n';
        std::string text;
        for (const std::string& piece : source)
            text += piece;
        TextLines expected;
        {
            std::vector<std::string> split;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t lf = std::min(text.find('\n', at), text.size());
                split.push_back(text.substr(at, lf - at));
                at = lf + 1;
            }
            expected = TextLines(std::move(split));
        }
        const auto lineCount = expected.count();
        NumberingOptions options;
        options.emptyLineMode = static_cast<EmptyLineMode>(random() % 3);
        options.alignment = static_cast<NumberAlignment>(random() % 2);
        const NumberingResult expectedResult = model::NumberLines(expected, options);

        SCOPED_TRACE(::testing::Message() << "round " << round);
        PieceNumberer numberer(text, options);
        EXPECT_EQ(numberer.lineCount(), lineCount);
        std::string numbered;
        for (bool more = true; more;) {
            std::string piece;
            more = numberer.fill(piece, random() % 2 == 0 ? 1 : 100);
            EXPECT_TRUE(piece.empty() || piece.back() == '\n') << "whole lines only";
            numbered += piece;
        }
        EXPECT_EQ(numbered, JoinLines(expected, "\n"));
        EXPECT_EQ(numberer.result(), expectedResult);
        EXPECT_EQ(numberer.consumed(), text.size());
    }
}

} // namespace
} // namespace torvane
