/*
 * Cross-checks the streaming numberer against the in-memory model. Random texts and options are
 * numbered twice: once by NumberTextToSink or a NumberingPass, and once by model::NumberLines over
 * SplitLines. The bytes, the counts and any stop must then agree. Each scan path that
 * StreamVectorPathAvailable reports is run, with chunk sizes from one byte up to kStreamChunkSize,
 * and NumberingPass is fed arbitrary pieces with handOn calls between them. LaggingSink copies
 * each chunk only at the next call, so a chunk that does not stay valid until then shows up as
 * wrong bytes. Fixed cases cover refusals, empty text, widths, long old labels and PieceNumberer's
 * whole-line pieces.
 */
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
    // The model numbers the lines in place and returns the counts, which each caller compares with
    // the stream's result.
    result = model::NumberLines(lines, options);
    return JoinLines(lines, eol);
}

// Texts built from pieces that matter to the rules: blanks and control characters (empty lines),
// a no-break space and other bytes above 127, NUL, and every kind of break, runs of breaks
// included, with or without a final break.
std::string RandomText(std::mt19937& random)
{
    // Each entry is one of the kinds of piece the comment above lists, so random lines mix text,
    // blanks, control bytes, NUL and bytes above 127.
    static const std::vector<std::string> kPieces = {
        "a",    "word",     " ",    "\t",  "\x01",    std::string(1, '\0'),
        "\xA0", "\xC3\xA9", "\x7F", "1. ", "\x20\x21"};
    // Some entries hold two breaks in a row, so runs of breaks occur even with a single draw.
    static const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r", "\n\r", "\r\r\n"};
    std::string text;
    // Zero lines can be drawn, so the empty text is tested as well.
    const int lineCount = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < lineCount; ++i) {
        const int pieceCount = std::uniform_int_distribution<int>(0, 4)(random);
        for (int j = 0; j < pieceCount; ++j)
            text += kPieces[random() % kPieces.size()];
        // The last line gets a break only half the time, so texts both with and without a final
        // break occur.
        if (i + 1 < lineCount || random() % 2 == 0)
            text += kBreaks[random() % kBreaks.size()];
    }
    return text;
}

// First numbers for the cross-checks: 1 most of the time, and the others where the count crosses
// zero, gains a digit early, or leaves the 64-bit range.
std::int64_t RandomFirstNumber(std::mt19937& random)
{
    // 1 is listed three times out of twelve entries, so it is drawn a quarter of the time. max() -
    // 3 reaches the top of int64 at the fourth line, so any longer text numbers past it.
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

// Four hundred rounds, each with its own random text, affixes, empty-line mode, alignment, first
// number, eol and chunk size.
TEST(NumberTextToSink, WritesWhatTheModelWrites)
{
    std::mt19937 random(20240521);
    const std::vector<std::string> affixes = {"", ". ", " ", "[", "\xE2\x86\x92 ", "\t"};
    const EmptyLineMode modes[] = {Number, Skip, Delete};
    const NumberAlignment alignments[] = {Left, Right};
    const std::string eols[] = {"\r\n", "\n"};
    // A chunk size of 1 forces every head and every line to be split across writes.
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
        // Only the sink could refuse, and LaggingSink never refuses, so the outcome must report
        // the text as written.
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(collected.bytes, expected);
        EXPECT_EQ(outcome.result, expectedResult);
        // finish must be called exactly once, whatever the text.
        EXPECT_EQ(collected.finished, 1);
        // No write may be empty, and none may be larger than the chunk size asked for.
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
        // One line in eight draws up to 300 bytes, past the 128 the comment above names; the other
        // lines stay at 70 bytes or fewer.
        const int length = random() % 8 == 0 ? std::uniform_int_distribution<int>(0, 300)(random)
                                             : std::uniform_int_distribution<int>(0, 70)(random);
        for (int j = 0; j < length; ++j)
            text += random() % 5 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
        if (i + 1 < lineCount || random() % 2 == 0)
            text += lfOnly ? "\n" : kCrBreaks[random() % kCrBreaks.size()];
    }
    return text;
}

// Every path is listed; most tests skip the ones this processor lacks.
constexpr StreamVectorPath kEveryPath[] = {StreamVectorPath::Scalar, StreamVectorPath::Sse2,
                                           StreamVectorPath::Avx2};

TEST(NumberTextToSink, EveryVectorPathWritesWhatTheModelWrites)
{
    // Heads short enough to be held in two words, too long for that (a long prefix), and one that
    // outgrows them when the number gains a digit (16 bytes up to line 9 under left alignment).
    const std::vector<std::string> prefixes = {"", "[", "line number: ", "line number no. "};
    // Counts the paths that ran, so the test fails if none did.
    int pathsRun = 0;
    for (const StreamVectorPath path : kEveryPath) {
        if (!StreamVectorPathAvailable(path))
            continue;
        ++pathsRun;
        // Each path starts from the same seed, so every path numbers the same texts with the same
        // options.
        std::mt19937 random(77);
        for (int round = 0; round < 120; ++round) {
            const std::string text = LongRandomText(random, round % 2 == 0);
            NumberingOptions options;
            options.prefix = prefixes[random() % prefixes.size()];
            // The casts draw from the first three values of EmptyLineMode and the first two of
            // NumberAlignment.
            options.emptyLineMode = static_cast<EmptyLineMode>(random() % 3);
            options.alignment = static_cast<NumberAlignment>(random() % 2);
            options.firstNumber = RandomFirstNumber(random);
            const std::string eol = random() % 2 == 0 ? "\n" : "\r\n";
            // In one round out of three, 100-byte chunks make the writes break in the middle of
            // lines.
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
    // The options are given in the order prefix, suffix, empty-line mode, alignment, as elsewhere
    // in this file.
    const NumberingOptions options{"", ". ", Number, Right};
    NumberingResult expectedResult;
    const std::string expected = NumberedInMemory(text, options, "\n", expectedResult);
    // No path is skipped here: a path that is missing must still produce the expected bytes and
    // counts.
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
        // Going from 9 to 10 lines and from 99 to 100 lines adds a digit to the right-aligned
        // width.
        for (const int lines : {9, 10, 99, 100}) {
            // Line lengths next to 16, 32 and 64 shift each break, and the two bytes of a CR LF,
            // across the edges of the blocks as the lines add up.
            for (const std::size_t length : {0, 1, 14, 15, 16, 17, 31, 63}) {
                for (const auto& breaks : breakCycles) {
                    for (const bool finalBreak : {true, false}) {
                        std::string text;
                        for (int i = 0; i < lines; ++i) {
                            text.append(length, 'a');
                            // Breaks cycle through the chosen list by line index; when finalBreak
                            // is false, the last line ends the text.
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
    // The sink refuses the first, the second or the fifth write. 1000 lines of at least eight
    // output bytes each, at chunk size 64, need more than 100 writes, so every refusal comes in
    // the middle of the text.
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
        // Every write succeeds and only finish fails, yet the outcome must still report the text
        // as not written.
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
        // No write happens at all, not even an empty one, yet finish is still called once.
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
        // One piece in four is empty; the others are 1 to 9 bytes long, cut to whatever remains of
        // the text.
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
            // Under right alignment the pass is given the real line count for the width. Under
            // left alignment the count is drawn from 0 to 2, and the output must match the model's
            // whatever the count.
            const std::uint64_t count =
                options.alignment == Right ? CountLines(text) : random() % 3;

            NumberingResult expectedResult;
            const std::string expected = NumberedInMemory(text, options, eol, expectedResult);
            LaggingSink collected;
            // The two 64-byte chunk limits are the same; LineBreaks::Any takes every break form,
            // so the pass splits the text as the model's SplitLines does.
            NumberingPass pass(options, count, eol, collected, LineBreaks::Any, 64, path);
            for (const std::string_view piece : RandomPieces(text, random)) {
                pass.feed(piece);
                // handOn is called at random, so output is pushed at arbitrary points inside lines
                // as well as at their ends.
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

// torvane-number's options beyond the window's, drawn at random: steps of one digit and of many,
// up and down; every style; zeros; least widths; renumbering. First numbers lie near the edges of
// the styles, of the 64-bit range and of what a stepped head holds (10^8).
NumberingOptions RandomCommandLineOptions(std::mt19937& random)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The steps include both int64 extremes and values on either side of 10^8, the limit the
    // comment above gives for what a stepped head holds.
    static const std::vector<std::int64_t> kSteps = {
        1, 1, 2, 3, 7, -1, -2, -9, 10, 11, 99, -100, 12345678, 99999999, 100000000, kMax, kMin};
    static const std::vector<std::int64_t> kFirsts = {
        1, 1, 0, -3, 7, 98, 3990, 3999, 4000, 25, 26, 702, 99999990, 100000000, kMax - 3, kMin + 3};
    static const std::vector<std::string> kPrefixes = {"", "[", " (", "line number no. "};
    static const std::vector<std::string> kSuffixes = {". ", ") ", " ", ".\t ", "] ", ""};
    static const NumberStyle kStyles[] = {NumberStyle::Decimal, NumberStyle::Decimal,
                                          NumberStyle::Roman,   NumberStyle::UpperRoman,
                                          NumberStyle::Alpha,   NumberStyle::UpperAlpha};
    // Least widths of 0 (listed twice, so half of the draws), 2, 9 and 17.
    static const int kWidths[] = {0, 0, 2, 9, 17};
    NumberingOptions options;
    options.prefix = kPrefixes[random() % kPrefixes.size()];
    options.suffix = kSuffixes[random() % kSuffixes.size()];
    options.emptyLineMode = static_cast<EmptyLineMode>(random() % 3);
    options.alignment = static_cast<NumberAlignment>(random() % 2);
    options.firstNumber = kFirsts[random() % kFirsts.size()];
    options.step = kSteps[random() % kSteps.size()];
    options.style = kStyles[random() % std::size(kStyles)];
    // Zero padding is used only with the decimal style, and only half the time.
    if (options.style == NumberStyle::Decimal && random() % 2 == 0)
        options.padding = NumberPadding::Zeros;
    options.minimumWidth = kWidths[random() % std::size(kWidths)];
    options.renumber = random() % 2 == 0;
    return options;
}

// Lines that mostly start with a label of one style or another, padded or not, whole or without
// the blank at its end, followed by the pieces of RandomText.
std::string RandomLabelledText(std::mt19937& random)
{
    // Labels of several shapes, some with padding, some without their final blank or with a tab,
    // so that renumbering meets lines that do and do not carry a label in the drawn options'
    // shape.
    static const std::vector<std::string> kLabels = {
        "1. ", " 12. ", "007. ", "-3. ",  "3.", "iv. ",   "mix) ",
        "B) ", "zz. ",  "[ 4] ", " (x) ", "5]", "1999. ", "line number no. 5. ",
        "12 ", "iv.\t "};
    static const std::vector<std::string> kPieces = {"a",    "word", " ",       "\t",
                                                     "\x01", "1. ",  "\xC3\xA9"};
    static const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r"};
    std::string text;
    const int lineCount = std::uniform_int_distribution<int>(0, 30)(random);
    for (int i = 0; i < lineCount; ++i) {
        // Seven lines in ten start with a label.
        if (random() % 10 < 7)
            text += kLabels[random() % kLabels.size()];
        for (int j = std::uniform_int_distribution<int>(0, 3)(random); j > 0; --j)
            text += kPieces[random() % kPieces.size()];
        if (i + 1 < lineCount || random() % 2 == 0)
            text += kBreaks[random() % kBreaks.size()];
    }
    return text;
}

// The model of a whole text: numbered, or nothing when the check stops it.
struct ModelText
{
    std::string bytes;
    model::Numbered numbered;
};

ModelText NumberedByModel(std::string_view text, const NumberingOptions& options,
                          std::string_view eol)
{
    TextLines lines = SplitLines(text);
    // The checked model also returns checkStop, passStop and widthLines, which the tests below
    // compare with the stream's outcome or pass on to the stream.
    const model::Numbered numbered = model::NumberLinesChecked(lines, options);
    return {JoinLines(lines, eol), numbered};
}

// A text and options drawn at random, with what the model makes of them.
struct CommandLineCase
{
    std::string text;
    NumberingOptions options;
    std::string eol;
    ModelText expected;
};

CommandLineCase RandomCommandLineCase(std::mt19937& random, int round)
{
    CommandLineCase c;
    // One round in three uses RandomText; the other rounds use labelled text, for renumbering.
    c.text = round % 3 == 0 ? RandomText(random) : RandomLabelledText(random);
    c.options = RandomCommandLineOptions(random);
    c.eol = random() % 2 == 0 ? "\n" : "\r\n";
    c.expected = NumberedByModel(c.text, c.options, c.eol);
    return c;
}

// The trace names the path and the round, so a failing draw can be found again from the fixed
// seed.
std::string Described(StreamVectorPath path, int round, const NumberingOptions& options)
{
    return "path " + std::to_string(static_cast<int>(path)) + ", round " + std::to_string(round) +
           ", first " + std::to_string(options.firstNumber) + ", step " +
           std::to_string(options.step) + ", style " +
           std::to_string(static_cast<int>(options.style)) + ", renumber " +
           std::to_string(options.renumber);
}

TEST(NumberTextToSink, CommandLineOptionsWriteWhatTheModelWritesOrNothing)
{
    for (const StreamVectorPath path : kEveryPath) {
        if (!StreamVectorPathAvailable(path))
            continue;
        std::mt19937 random(4711);
        for (int round = 0; round < 1500; ++round) {
            const CommandLineCase c = RandomCommandLineCase(random, round);
            const std::size_t chunkSize = random() % 3 == 0 ? 7 : kStreamChunkSize;
            LaggingSink collected;
            const StreamNumberingOutcome outcome =
                NumberTextToSink(c.text, c.options, c.eol, collected, chunkSize, path);
            SCOPED_TRACE(Described(path, round, c.options));
            // The whole-text call checks first. When the model's check stops, nothing is written,
            // yet the outcome still reports the text as written and finish runs once.
            EXPECT_EQ(outcome.stop, c.expected.numbered.checkStop);
            EXPECT_EQ(collected.bytes, outcome.stop ? "" : c.expected.bytes);
            // The counts are compared only when the text was numbered.
            if (!outcome.stop) {
                EXPECT_EQ(outcome.result, c.expected.numbered.result);
            }
            EXPECT_TRUE(outcome.written);
            EXPECT_EQ(collected.finished, 1);
        }
    }
}

TEST(NumberingPass, CommandLineOptionsFedInAnyPiecesWriteWhatTheModelWrites)
{
    // A stream is not checked first: the pass stops at the line whose number the style cannot
    // write, after handing on the lines before it.
    for (const StreamVectorPath path : kEveryPath) {
        if (!StreamVectorPathAvailable(path))
            continue;
        std::mt19937 random(2718);
        for (int round = 0; round < 1500; ++round) {
            const CommandLineCase c = RandomCommandLineCase(random, round);
            LaggingSink collected;
            // The pass is given the model's widthLines as its line count, because a pass does not
            // count the lines in advance.
            NumberingPass pass(c.options, c.expected.numbered.widthLines, c.eol, collected,
                               LineBreaks::Any, 64, path);
            for (const std::string_view piece : RandomPieces(c.text, random)) {
                pass.feed(piece);
                if (random() % 2 == 0)
                    pass.handOn();
            }
            const StreamNumberingOutcome outcome = pass.finish();
            SCOPED_TRACE(Described(path, round, c.options));
            EXPECT_EQ(outcome.stop, c.expected.numbered.passStop);
            // The bytes are compared even when the pass stops, so they must hold exactly the lines
            // handed on before the stop.
            EXPECT_EQ(collected.bytes, c.expected.bytes);
            EXPECT_EQ(outcome.result, c.expected.numbered.result);
            EXPECT_EQ(collected.finished, 1);
        }
    }
}

TEST(NumberTextToSink, OldLabelsTooLongToBeToldOnAreReadAgain)
{
    // The check tells the pass each label's length in a byte; a longer one is read again.
    NumberingOptions options;
    // A 300-byte prefix makes each old label at least 303 bytes long, beyond the 255 a byte can
    // tell, so the pass has to read the label again.
    options.prefix = std::string(300, '#');
    options.renumber = true;
    for (const std::string eol : {"\n", "\r\n"}) {
        // The second label has two blanks of padding in front of it, and renumbering drops them
        // together with the old label.
        const std::string text = options.prefix + "4. a" + eol + "  " + options.prefix + "9. b";
        LaggingSink collected;
        const StreamNumberingOutcome outcome = NumberTextToSink(text, options, eol, collected);
        EXPECT_FALSE(outcome.stop);
        // The old numbers 4 and 9 become 1 and 2, and an eol is added after the last line, which
        // had none.
        EXPECT_EQ(collected.bytes, options.prefix + "1. a" + eol + options.prefix + "2. b" + eol);
    }
}

TEST(NumberTextToSink, SteppedNumbersCrossEveryDigitCountAndLeaveTheWord)
{
    // Hundreds of lines: numbers gain and lose digits, cross zero and 10^8 (beyond which the
    // numberer takes over), under both alignments, with spaces and zeros, every scan path.
    constexpr std::int64_t kFirsts[] = {0, 1, 95, 9990, 1000, 99999000, 99999990};
    constexpr std::int64_t kSteps[] = {1, 7, -3, 37, -1, 250};
    for (const StreamVectorPath path : kEveryPath) {
        if (!StreamVectorPathAvailable(path))
            continue;
        std::mt19937 random(31);
        for (int round = 0; round < 150; ++round) {
            const std::string text = LongRandomText(random, round % 2 == 0);
            NumberingOptions options;
            options.prefix = round % 4 == 0 ? "line number no. " : "";
            options.emptyLineMode = static_cast<EmptyLineMode>(random() % 3);
            options.alignment = static_cast<NumberAlignment>(random() % 2);
            options.firstNumber = kFirsts[random() % std::size(kFirsts)];
            options.step = kSteps[random() % std::size(kSteps)];
            options.padding = static_cast<NumberPadding>(random() % 2);
            // In one round out of three, a least width of 10 is wider than any number the firsts
            // start from.
            options.minimumWidth = random() % 3 == 0 ? 10 : 0;
            const std::string eol = random() % 2 == 0 ? "\n" : "\r\n";

            const ModelText expected = NumberedByModel(text, options, eol);
            LaggingSink collected;
            const StreamNumberingOutcome outcome =
                NumberTextToSink(text, options, eol, collected, kStreamChunkSize, path);
            SCOPED_TRACE(::testing::Message()
                         << "path " << static_cast<int>(path) << ", round " << round << ", first "
                         << options.firstNumber << ", step " << options.step);
            // No round may stop with these styles and steps.
            EXPECT_FALSE(outcome.stop);
            EXPECT_EQ(collected.bytes, expected.bytes);
            EXPECT_EQ(outcome.result, expected.numbered.result);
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
        // Left alignment with a count of 0, so every byte can go out as soon as it is fed.
        NumberingPass pass({"", ". ", c.mode, Left}, 0, "\n", collected);
        for (const std::string& piece : c.pieces)
            pass.feed(piece);
        // handOn before finish shows what has already gone out; the blanks of a line still open
        // are held back unless text has followed them.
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
        // From 0 to 59 lines, so the empty text is drawn too.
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
        // A final LF adds no line in the split below, because its loop stops once at reaches the
        // end of the text.
        if (random() % 2 == 0 && lines > 0)
            source.back() += '\n';
        std::string text;
        for (const std::string& piece : source)
            text += piece;
        TextLines expected;
        {
            std::vector<std::string> split;
            // Splits at LF only and keeps CR inside the line, as the window's text does; for
            // example "a\r\nb\n" gives "a\r" and "b".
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
        // The line count must be known before any piece is filled, and it must match the LF split.
        EXPECT_EQ(numberer.lineCount(), lineCount);
        std::string numbered;
        for (bool more = true; more;) {
            std::string piece;
            // The second argument is drawn as 1 or 100; either way each piece must hold whole
            // lines, and the return value tells whether any remain.
            more = numberer.fill(piece, random() % 2 == 0 ? 1 : 100);
            EXPECT_TRUE(piece.empty() || piece.back() == '\n') << "whole lines only";
            numbered += piece;
        }
        EXPECT_EQ(numbered, JoinLines(expected, "\n"));
        EXPECT_EQ(numberer.result(), expectedResult);
        // consumed must reach the full size of the text, a final LF included.
        EXPECT_EQ(numberer.consumed(), text.size());
    }
}

} // namespace
} // namespace torvane
