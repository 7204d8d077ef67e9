/*
 * Tests how the codec detects a file's encoding from its bytes, decodes it to UTF-8 text and
 * encodes it back. The encodings are UTF-8 with or without a mark, UTF-16 in either byte order,
 * and Windows-1251. Most checks form a round trip: DetectEncoding picks the encoding, StrayByte
 * sets aside an odd final byte, DecodeText turns the rest into text, and EncodeText, which takes
 * the encoding by reference and may change it, must give the bytes back. Seeded random inputs are
 * checked against a byte-by-byte validator written from the standard's table. Files fed in pieces
 * through StreamDecoder and EncodingDetector must match the whole file read at once.
 */
#include "core/TextCodec.h"
#include "core/TextLines.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace {

using namespace std::string_literals;

// Comparing these names instead of enum values makes a failing EXPECT_EQ print a readable
// encoding.
const char* Name(TextEncoding e)
{
    switch (e) {
    case TextEncoding::Utf8:
        return "Utf8";
    case TextEncoding::Utf8Bom:
        return "Utf8Bom";
    case TextEncoding::Utf16Le:
        return "Utf16Le";
    case TextEncoding::Utf16Be:
        return "Utf16Be";
    case TextEncoding::Windows1251:
        return "Windows1251";
    }
    // Reached only for a value outside the listed enumerators; "?" then matches no real name, so
    // such a value fails the comparison.
    return "?";
}

// The file's bytes come back unchanged through decoding and encoding in the detected encoding,
// a stray byte kept aside and put back after them.
void ExpectRoundTrip(const std::string& bytes, const std::string& label)
{
    const TextEncoding detected = DetectEncoding(bytes);
    TextEncoding encoding = detected;
    // Empty unless the detected encoding leaves one odd byte at the end, as after a UTF-16 mark;
    // it is cut off before decoding and appended after encoding.
    const std::string_view stray = StrayByte(bytes, detected);
    const std::string text =
        DecodeText(std::string_view(bytes).substr(0, bytes.size() - stray.size()), encoding);
    EXPECT_EQ(EncodeText(text, encoding).append(stray), bytes) << label;
    EXPECT_EQ(encoding, detected) << label;
}

// One file's bytes, the encoding DetectEncoding must choose for them, and the UTF-8 text
// DecodeText must give in that encoding.
struct DetectCase
{
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::string text;
};

TEST(TextCodec, DetectsDecodesAndRoundTripsFiles)
{
    // The s suffix is needed wherever the bytes hold a NUL, since a plain literal would stop at
    // the first zero. A mark is never part of the text, and the mark before invalid UTF-8 decodes
    // as Windows-1251 into three characters. The odd UTF-16 tails decode to U+FFFD, while the
    // round trip keeps the stray byte apart.
    const std::vector<DetectCase> cases = {
        {"empty file", "", TextEncoding::Utf8, ""},
        {"pure ASCII", "line 1\r\nline 2\r\n", TextEncoding::Utf8, "line 1\r\nline 2\r\n"},
        {"UTF-8 Cyrillic", "Привет, мир", TextEncoding::Utf8, "Привет, мир"},
        {"UTF-8 mark", "\xEF\xBB\xBFЁж", TextEncoding::Utf8Bom, "Ёж"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", TextEncoding::Utf8Bom, ""},
        {"UTF-16 LE mark", "\xFF\xFE"s + "A\0\x16\x04"s, TextEncoding::Utf16Le, "AЖ"},
        {"UTF-16 BE mark", "\xFE\xFF"s + "\0A\x04\x16"s, TextEncoding::Utf16Be, "AЖ"},
        {"UTF-16 LE mark alone", "\xFF\xFE", TextEncoding::Utf16Le, ""},
        {"invalid UTF-8 is Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", TextEncoding::Windows1251,
         "Привет"},
        {"odd byte count after LE mark: a stray byte", "\xFF\xFE"s + "A\0B"s, TextEncoding::Utf16Le,
         "A\xEF\xBF\xBD"},
        {"odd byte count after BE mark: a stray byte", "\xFE\xFF\0"s, TextEncoding::Utf16Be,
         "\xEF\xBF\xBD"},
        {"UTF-8 mark before invalid UTF-8", "\xEF\xBB\xBF\xE0\xF2", TextEncoding::Windows1251,
         "п»їат"},
        {"NUL bytes are text", "a\0b"s, TextEncoding::Utf8, "a\0b"s},
    };
    for (const DetectCase& c : cases) {
        // Names are compared so a failure shows which encoding was detected.
        EXPECT_EQ(Name(DetectEncoding(c.bytes)), Name(c.encoding)) << c.name;
        EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.text) << c.name;
        // Detection, stray byte and round trip are checked for every case as well.
        ExpectRoundTrip(c.bytes, c.name);
    }
}

TEST(TextCodec, AnyByteSequenceRoundTrips)
{
    // Pieces that push detection into each branch and the decoders into their fast and slow
    // paths; random joins of them, with a random byte after, must all come back byte for byte.
    const std::vector<std::string> pieces = {
        "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "abcdefghijklmnopq",
        "\r\n",         "Ж",        "😀",        "\xED\xA0\x80",
        "\xED\xB0\x80", "\xC3",     "\x80",     "\xFF",
        "\x98",         "\xD8",     "\xDC",     "x"};
    // A fixed seed makes every round the same on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(1251);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        // Zero to eleven pieces, so the empty file is covered too.
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        // Half the rounds end in one random byte, which often leaves a UTF-16 file with an odd
        // length and so exercises StrayByte.
        if (random() % 2 != 0)
            bytes += static_cast<char>(random() % 256);
        ExpectRoundTrip(bytes, "round " + std::to_string(round));
    }
}

TEST(TextCodec, AllWindows1251BytesRoundTrip)
{
    // All 256 byte values in order; the bytes from A0 up are not valid UTF-8, so detection has to
    // fall back to Windows-1251.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    ASSERT_EQ(DetectEncoding(bytes), TextEncoding::Windows1251);
    const std::string text = DecodeText(bytes, TextEncoding::Windows1251);
    // Decoding must produce well-formed UTF-8 even for the control bytes.
    EXPECT_TRUE(IsValidUtf8(text));
    // The first 128 bytes decode to themselves.
    EXPECT_EQ(text.substr(0, 128), bytes.substr(0, 128));
    TextEncoding encoding = TextEncoding::Windows1251;
    // Getting every byte back proves each of the 256 decoded characters maps back to its own byte,
    // with no fallback to UTF-8.
    EXPECT_EQ(EncodeText(text, encoding), bytes);
    EXPECT_EQ(encoding, TextEncoding::Windows1251);
}

TEST(TextCodec, Windows1251Characters)
{
    // Each byte with its UTF-8 character. The bytes 98 and A0 become U+0098 and U+00A0, written
    // out as C2 98 and C2 A0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xC0", "А"}, {"\xDF", "Я"}, {"\xE0", "а"}, {"\xFF", "я"},        {"\xA8", "Ё"},
        {"\xB8", "ё"}, {"\xB9", "№"}, {"\x88", "€"}, {"\x98", "\xC2\x98"}, {"\xA0", "\xC2\xA0"},
        {"\x85", "…"}, {"\x96", "–"}, {"\x97", "—"}, {"\xAB", "«"},        {"\xBB", "»"},
        {"\xA5", "Ґ"}, {"\xB4", "ґ"}, {"\x99", "™"}, {"\x80", "Ђ"},        {"\xBF", "ї"},
    };
    for (const auto& [byte, character] : cases) {
        EXPECT_EQ(DecodeText(byte, TextEncoding::Windows1251), character) << character;
        TextEncoding encoding = TextEncoding::Windows1251;
        EXPECT_EQ(EncodeText(character, encoding), byte) << character;
        EXPECT_EQ(encoding, TextEncoding::Windows1251) << character;
    }
}

// With Windows-1251 asked for, EncodeText writes single bytes when every character has one.
// Otherwise it switches the encoding to Utf8 and returns the text unchanged.
TEST(TextCodec, Windows1251FallsBackToUtf8ForForeignCharacters)
{
    struct Case
    {
        std::string text;
        TextEncoding encoding;
        std::string bytes;
    };
    // The first case splits "1" off because "\xB91" would be read as one hex escape. U+0081,
    // unlike U+0098 above, has no byte and forces UTF-8. The 40 x's put the foreign character far
    // from the start, yet it still switches the whole text.
    const std::vector<Case> cases = {
        {"Цена: 5 € №1\r\n", TextEncoding::Windows1251, "\xD6\xE5\xED\xE0: 5 \x88 \xB9"s + "1\r\n"},
        {"Стрелка → вправо", TextEncoding::Utf8, "Стрелка → вправо"},
        {"漢字", TextEncoding::Utf8, "漢字"},
        {"emoji 😀 at the end", TextEncoding::Utf8, "emoji 😀 at the end"},
        {"C1 control \xC2\x81", TextEncoding::Utf8, "C1 control \xC2\x81"},
        {"long ASCII run before it: " + std::string(40, 'x') + "ä", TextEncoding::Utf8,
         "long ASCII run before it: " + std::string(40, 'x') + "ä"},
    };
    for (const Case& c : cases) {
        TextEncoding encoding = TextEncoding::Windows1251;
        EXPECT_EQ(EncodeText(c.text, encoding), c.bytes) << c.text;
        EXPECT_EQ(Name(encoding), Name(c.encoding)) << c.text;
    }
}

// Builds a UTF-16 file: the mark for the byte order, then each unit's two bytes in that order. For
// example u'A' (0x0041) gives 41 00 little-endian and 00 41 big-endian.
std::string Utf16Bytes(const std::u16string& units, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A lone surrogate is kept in the text as its three-byte ED form, for example D800 as ED A0 80, so
// it survives both directions. Only a high surrogate directly followed by a low one combines into
// a four-byte character.
TEST(TextCodec, Utf16RoundTripsIncludingLoneSurrogates)
{
    struct Case
    {
        const char* name;
        std::u16string units;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", u"", ""},
        {"ASCII in blocks of four and a tail", u"abcdefghij\r\n", "abcdefghij\r\n"},
        {"Cyrillic and ASCII", u"Строка 1", "Строка 1"},
        {"units whose other byte is not zero", u"abc\u0080\u4100\u0100xyz",
         "abc\xC2\x80\xE4\x84\x80\xC4\x80xyz"},
        {"surrogate pair", u"a\U0001F600b", "a\xF0\x9F\x98\x80"s + "b"},
        {"lone high surrogate", {u'a', char16_t(0xD800), u'b'}, "a\xED\xA0\x80"s + "b"},
        {"lone low surrogate", {char16_t(0xDFFF), u'b'}, "\xED\xBF\xBF"s + "b"},
        {"high surrogate at the end", {u'a', char16_t(0xDBFF)}, "a\xED\xAF\xBF"},
        {"reversed pair stays two lone surrogates",
         {char16_t(0xDC00), char16_t(0xD800)},
         "\xED\xB0\x80\xED\xA0\x80"},
        {"two high surrogates then a low",
         {char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
         "\xED\xA0\x80\xF0\x9F\x98\x80"},
        {"noncharacter U+FFFF", {char16_t(0xFFFF)}, "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        for (const bool bigEndian : {false, true}) {
            const std::string bytes = Utf16Bytes(c.units, bigEndian);
            const TextEncoding expected = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
            TextEncoding encoding = DetectEncoding(bytes);
            EXPECT_EQ(Name(encoding), Name(expected)) << c.name;
            EXPECT_EQ(DecodeText(bytes, encoding), c.text) << c.name;
            EXPECT_EQ(EncodeText(c.text, encoding), bytes) << c.name;
            EXPECT_EQ(encoding, expected) << c.name;
        }
        // The direct converters must agree with the file path, with no mark involved.
        EXPECT_EQ(Utf16ToUtf8(c.units), c.text) << c.name;
        EXPECT_EQ(Utf8ToUtf16(c.text), c.units) << c.name;
    }
}

TEST(TextCodec, Utf16ConversionsAreLosslessForAnyUnits)
{
    // The pool sits on boundaries: 07FF and 0800 where UTF-8 grows from two bytes to three, the
    // ends of both surrogate ranges, U+FFFD, U+FFFF and NUL.
    const std::vector<char16_t> pool = {u'a',   u'\r',  u'Ж',   0x07FF, 0x0800, 0xD800,
                                        0xDBFF, 0xDC00, 0xDFFF, 0xFFFD, 0xFFFF, 0};
    std::mt19937 random(16);
    for (int round = 0; round < 3000; ++round) {
        std::u16string units;
        const int count = static_cast<int>(random() % 10);
        for (int i = 0; i < count; ++i)
            units += pool[random() % pool.size()];
        // Only UTF-16 to UTF-8 and back is checked here, so any mix of lone and paired surrogates
        // must return unit for unit.
        EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(units)), units) << "round " << round;
    }
}

// Given the encoding directly, DecodeText reads "A\0" as A and turns the last single byte into
// U+FFFD.
TEST(TextCodec, OddUtf16TailDecodesToReplacementCharacter)
{
    // Only reachable when the caller picks UTF-16 itself; the stray byte is shown, not dropped.
    EXPECT_EQ(DecodeText("\xFF\xFE"s + "A\0B"s, TextEncoding::Utf16Le), "A\xEF\xBF\xBD");
}

TEST(TextCodec, StrictUtf8Validation)
{
    // Each valid case is a boundary of the ranges the invalid list breaks.
    const std::vector<std::string> valid = {
        "",
        "\xC2\x80",         // U+0080
        "\xDF\xBF",         // U+07FF
        "\xE0\xA0\x80",     // U+0800
        "\xED\x9F\xBF",     // U+D7FF, last before the surrogates
        "\xEE\x80\x80",     // U+E000, first after them
        "\xEF\xBF\xBF",     // U+FFFF
        "\xF0\x90\x80\x80", // U+10000
        "\xF4\x8F\xBF\xBF", // U+10FFFF
    };
    // Between them these cover overlong forms, surrogates, values above U+10FFFF, impossible lead
    // bytes, stray continuations and sequences cut short by the end or by ASCII.
    const std::vector<std::pair<const char*, std::string>> invalid = {
        {"overlong two-byte NUL", "\xC0\x80"},
        {"overlong two-byte U+007F", "\xC1\xBF"},
        {"overlong three-byte", "\xE0\x9F\xBF"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
        {"high surrogate", "\xED\xA0\x80"},
        {"low surrogate", "\xED\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead byte F5", "\xF5\x80\x80\x80"},
        {"byte FF", "\xFF"},
        {"stray continuation byte", "\x80"},
        {"truncated two-byte", "\xC3"},
        {"truncated three-byte", "\xE2\x82"},
        {"truncated four-byte", "\xF0\x9F\x98"},
        {"continuation replaced by ASCII", "\xE2\x82x"},
    };
    // Each case alone, after a run long enough for the word-at-a-time path, and between text.
    const std::string run(19, 'a');
    for (const std::string& s : valid) {
        EXPECT_TRUE(IsValidUtf8(s)) << s;
        // Ж, a two-byte character, follows the tested sequence, so the validator must resume
        // correctly after it.
        EXPECT_TRUE(IsValidUtf8(run + s + "Ж" + run)) << s;
    }
    for (const auto& [name, s] : invalid) {
        EXPECT_FALSE(IsValidUtf8(s)) << name;
        EXPECT_FALSE(IsValidUtf8(run + s)) << name;
        EXPECT_FALSE(IsValidUtf8("Ж" + s + run)) << name;
        // An ill-formed sequence after plain ASCII must still rule out UTF-8 in detection.
        EXPECT_EQ(DetectEncoding(run + s), TextEncoding::Windows1251) << name;
    }
}

// Where the first ill-formed sequence of s starts by the Unicode Standard's table of well-formed
// UTF-8 byte sequences, read byte by byte; npos when s is well-formed.
std::size_t FirstIllFormed(std::string_view s)
{
    // True when byte lies in the closed range low..high.
    const auto in = [](unsigned byte, unsigned low, unsigned high) {
        return byte >= low && byte <= high;
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead <= 0x7F) {
            ++i;
            continue;
        }
        std::size_t trail = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF; // the second byte's range; later bytes are always 80..BF
        // C0 and C1 are left out because they could only start overlong two-byte forms.
        if (in(lead, 0xC2, 0xDF)) {
            trail = 1;
        } else if (lead == 0xE0) {
            trail = 2;
            low = 0xA0;
        } else if (in(lead, 0xE1, 0xEC) || in(lead, 0xEE, 0xEF)) {
            trail = 2;
        } else if (lead == 0xED) {
            trail = 2;
            high = 0x9F;
        } else if (lead == 0xF0) {
            trail = 3;
            low = 0x90;
        } else if (in(lead, 0xF1, 0xF3)) {
            trail = 3;
        } else if (lead == 0xF4) {
            trail = 3;
            high = 0x8F;
        } else {
            // Lead bytes 80 to C1 and F5 to FF never start a sequence.
            return i;
        }
        for (std::size_t k = 1; k <= trail; ++k) {
            // A sequence cut short by the end is reported at its lead byte, not where the text
            // ends.
            if (i + k >= s.size())
                return i;
            const auto byte = static_cast<unsigned char>(s[i + k]);
            if (!(k == 1 ? in(byte, low, high) : in(byte, 0x80, 0xBF)))
                return i;
        }
        // A complete sequence is skipped whole, so its trail bytes are never read as leads.
        i += trail + 1;
    }
    return std::string_view::npos;
}

// Seeded texts of mostly well-formed characters of every length, with now and then an ill-formed
// part, so that each falls at every place of the 16-byte blocks the validation reads at once: the
// text is well-formed exactly when the table says so, and its decoding keeps everything before the
// first ill-formed part.
TEST(TextCodec, Utf8ValidationAgreesWithTheStandardAnywhereInALongText)
{
    const std::vector<std::string> wellFormed = {"a",
                                                 " ",
                                                 "\n",
                                                 "0",
                                                 "\xD0\x96",
                                                 "\xD1\x8F",
                                                 "\xC2\x80",
                                                 "\xDF\xBF",
                                                 "\xE2\x82\xAC",
                                                 "\xEF\xBF\xBF",
                                                 "\xE0\xA0\x80",
                                                 "\xED\x9F\xBF",
                                                 "\xF0\x9F\x98\x80",
                                                 "\xF4\x8F\xBF\xBF"};
    const std::vector<std::string> illFormed = {"\x80",
                                                "\xBF",
                                                "\xC0\x80",
                                                "\xC1\xBF",
                                                "\xC3",
                                                "\xD0",
                                                "\xE0\x9F\xBF",
                                                "\xED\xA0\x80",
                                                "\xE2\x82",
                                                "\xF0\x8F\xBF\xBF",
                                                "\xF4\x90\x80\x80",
                                                "\xF5",
                                                "\xFF"};
    std::mt19937 random(20261214);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // One to sixty pieces of up to four bytes each, so texts span several 16-byte blocks and
        // pieces land on every offset.
        const std::size_t pieces = 1 + random() % 60;
        // Many texts are mostly two-byte letters, as Russian text is.
        const bool letters = random() % 2 == 0;
        for (std::size_t i = 0; i < pieces; ++i) {
            // About one piece in forty is ill-formed, so many texts are well-formed and many have
            // their first fault late.
            if (random() % 40 == 0)
                text += illFormed[random() % illFormed.size()];
            else if (letters && random() % 3 != 0)
                text += wellFormed[4 + random() % 4];
            else
                text += wellFormed[random() % wellFormed.size()];
        }
        // The reference answer from the table: npos for a well-formed text, otherwise the offset
        // of the first fault.
        const std::size_t bad = FirstIllFormed(text);
        ASSERT_EQ(IsValidUtf8(text), bad == std::string_view::npos) << round;
        if (bad != std::string_view::npos) {
            const std::string decoded = DecodeText(text, TextEncoding::Utf8);
            // The decoding must keep every byte before the fault unchanged and then give U+FFFD,
            // which takes three bytes, hence bad + 3.
            ASSERT_EQ(decoded.substr(0, bad + 3), text.substr(0, bad) + "\xEF\xBF\xBD") << round;
        }
    }
}

// Every byte, at every place of the blocks the measuring reads at once, counts as much as the
// decoded text takes.
TEST(TextCodec, AWindows1251FileMeasuresAsItDecodes)
{
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.push_back(static_cast<char>(byte));
    // Prefixing 0 to 31 'a's moves every byte value to each offset within a 32-byte stretch; two
    // copies give a second pass at every offset.
    for (std::size_t shift = 0; shift < 32; ++shift) {
        const std::string bytes = std::string(shift, 'a') + everyByte + everyByte;
        EncodingDetector detector;
        detector.add(bytes);
        detector.finish();
        // A const char* compared with std::string compares contents, not pointers.
        ASSERT_EQ(Name(detector.encoding()), std::string("Windows1251")) << shift;
        // The detector must count exactly as many bytes as decoding produces, for the two- and
        // three-byte characters too.
        EXPECT_EQ(detector.textBytes(), DecodeText(bytes, TextEncoding::Windows1251).size())
            << shift;
    }
}

TEST(TextCodec, IllFormedUtf8BecomesReplacementCharacters)
{
    const char16_t r = 0xFFFD;
    // An overlong C0 80 gives two replacements, and F4 90 80 80 gives four, because each byte
    // fails on its own. A truncated sequence such as E2 82 gives only one. ED A0 80 becomes the
    // unit D800, not a replacement.
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"a\xFF"s + "b", {u'a', r, u'b'}},
        {"\xE2\x82", {r}}, // one truncated sequence, one replacement
        {"\xE2\x82x", {r, u'x'}},
        {"\xC0\x80", {r, r}}, // an overlong form is two ill-formed bytes
        {"\xF4\x90\x80\x80", {r, r, r, r}},
        {"\xF0\x9F\x98", {r}},
        {"0123456789\xC3", {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', r}},
        {"\xED\xA0\x80", {char16_t(0xD800)}}, // the program's form of a lone surrogate
    };
    for (const auto& [utf8, expected] : cases) {
        // One unit per input byte is the largest output; the '#' just past that bound must stay
        // untouched by the pointer form.
        std::vector<char16_t> buffer(utf8.size() + 1, u'#');
        // Returns the number of units written into buffer.
        const std::size_t n = Utf8ToUtf16(utf8, buffer.data());
        EXPECT_EQ(std::u16string(buffer.data(), n), expected) << utf8;
        EXPECT_EQ(buffer[utf8.size()], u'#') << utf8;
        // The string form must agree with the pointer form.
        EXPECT_EQ(Utf8ToUtf16(utf8), expected) << utf8;
    }
}

TEST(TextCodec, Utf8OutputIsAlwaysWellFormed)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // A lone surrogate (pasted, never read from a UTF-8 file) would make the saved file fail the
    // UTF-8 test on reopening; it is written as U+FFFD instead.
    for (const TextEncoding target :
         {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Windows1251}) {
        TextEncoding encoding = target;
        // The text holds ED A0 80, the program's lone surrogate, between Ж and "!".
        const std::string bytes = EncodeText("Ж\xED\xA0\x80!", encoding);
        // Checked after the call, since EncodeText may change the encoding. For Windows-1251 the
        // expected bytes are UTF-8, because U+FFFD has no Windows-1251 byte.
        const std::string mark = encoding == TextEncoding::Utf8Bom ? "\xEF\xBB\xBF" : "";
        EXPECT_EQ(bytes, mark + "Ж" + fffd + "!") << Name(target);
        EXPECT_TRUE(IsValidUtf8(bytes)) << Name(target);
    }
    // A truncated sequence at the end is replaced, not dropped.
    EXPECT_EQ(DecodeText("ok\xC3", TextEncoding::Utf8), "ok" + fffd);
    // With Utf8Bom, DecodeText drops the mark and replaces the FF after it.
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xFF", TextEncoding::Utf8Bom), fffd);
}

TEST(TextCodec, LineBreaks)
{
    // CR LF and each lone CR become one LF. In "a\r\r\nb" the first CR is alone and the next two
    // bytes form one break, giving two LFs.
    const std::vector<std::pair<std::string, std::string>> normalized = {
        {"", ""},         {"a\r\nb\r\n", "a\nb\n"},   {"a\rb\r", "a\nb\n"},
        {"a\nb", "a\nb"}, {"a\r\r\nb", "a\n\nb"},     {"\n\r", "\n\n"},
        {"\r\r", "\n\n"}, {"x\r\n\n\ry", "x\n\n\ny"},
    };
    for (const auto& [in, out] : normalized)
        EXPECT_EQ(NormalizeLineBreaks(in), out) << in;

    // Each LF becomes CR LF unless a CR already comes right before it.
    const std::vector<std::pair<std::string, std::string>> crlf = {
        {"", ""},
        {"no break", "no break"},
        {"\n", "\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\r\nb", "a\r\nb"}, // already CR LF: no second CR
    };
    for (const auto& [in, out] : crlf)
        EXPECT_EQ(LfToCrLf(in), out) << in;
}

// What LoadTextFile makes of a whole file read in encoding: the text and the stray byte.
struct WholeText
{
    std::string text;
    std::string stray;
};

// Mirrors a whole-file read: the stray byte is cut off first, and the rest is decoded with line
// breaks normalized.
WholeText DecodedWhole(std::string_view bytes, TextEncoding encoding)
{
    const std::string_view stray = StrayByte(bytes, encoding);
    // remove_suffix only shortens the view; the stray byte stays readable through the view stray.
    bytes.remove_suffix(stray.size());
    return {NormalizeLineBreaks(DecodeText(bytes, encoding)), std::string(stray)};
}

// The file's bytes cut at the given places, in order.
std::vector<std::string_view> Pieces(std::string_view bytes, const std::vector<std::size_t>& cuts)
{
    // Cuts are taken as offsets in increasing order within bytes; n cuts give n+1 pieces, and
    // equal cuts give empty pieces.
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        pieces.push_back(bytes.substr(from, cut - from));
        from = cut;
    }
    pieces.push_back(bytes.substr(from));
    return pieces;
}

// Feeds the pieces through a StreamDecoder in encoding and through an EncodingDetector, and
// compares each with what the whole file gives.
void ExpectStreamedAsWhole(const std::string& bytes, const std::vector<std::size_t>& cuts,
                           const std::string& label)
{
    const std::vector<std::string_view> pieces = Pieces(bytes, cuts);
    // Every encoding is forced on the same bytes, so even bytes that would never be detected as
    // UTF-16 are read as UTF-16.
    for (const TextEncoding encoding :
         {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16Le, TextEncoding::Utf16Be,
          TextEncoding::Windows1251}) {
        StreamDecoder decoder(encoding);
        std::string text;
        for (const std::string_view piece : pieces)
            decoder.decode(piece, text);
        // finish appends whatever text is left and returns the stray byte, which must equal what
        // StrayByte gives for the whole file.
        const std::string stray = decoder.finish(text);
        const WholeText whole = DecodedWhole(bytes, encoding);
        EXPECT_EQ(text, whole.text) << label << " decoded as " << Name(encoding);
        EXPECT_EQ(stray, whole.stray) << label << " decoded as " << Name(encoding);
    }
    // The detector sees the same pieces and must agree with DetectEncoding on the whole file.
    EncodingDetector detector;
    for (const std::string_view piece : pieces)
        detector.add(piece);
    detector.finish();
    const TextEncoding detected = DetectEncoding(bytes);
    const WholeText whole = DecodedWhole(bytes, detected);
    EXPECT_EQ(Name(detector.encoding()), std::string(Name(detected))) << label;
    // textBytes and textLines must match the size and line count of the normalized whole-file
    // text.
    EXPECT_EQ(detector.textBytes(), whole.text.size()) << label;
    EXPECT_EQ(detector.textLines(), CountLines(whole.text)) << label;
}

// Every file cut in two and in three anywhere, and byte by byte, reads as the whole file does:
// a cut within a UTF-8 sequence, a surrogate pair, a CR LF, the byte-order mark or before a stray
// byte changes nothing, in any encoding.
TEST(TextCodec, AFileReadInPiecesDecodesAndMeasuresAsTheWholeFile)
{
    // Each file holds the hard spots named in the test: sequences, pairs, CR LF, marks and odd
    // ends.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty", ""},
        {"one byte", "\xFF"},
        {"UTF-8, sequences of 2, 3 and 4 bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\nb"},
        {"UTF-8 mark, and U+FEFF later kept", "\xEF\xBB\xBFx\r\n\xEF\xBB\xBFy"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF"},
        {"the start of a UTF-8 mark", "\xEF\xBB"},
        {"UTF-8 ending within a sequence", "ab\r\xE2\x82"},
        {"ill-formed UTF-8 after a mark", "\xEF\xBB\xBF\xC3\xA9\xFF\xE2\x82\r"},
        {"Windows-1251", "\xCF\xF0\xE8\r\r\n\x98\xE2\x82"},
        {"lone CRs and LFs", "\r\r\n\n\r"},
        {"UTF-16 LE: pair, lone surrogates, CR LF",
         "\xFF\xFE"
         "a\0\x3D\xD8\x00\xDE\x3D\xD8\r\0\n\0\x00\xDE\r\0"s},
        {"UTF-16 BE of odd length", "\xFE\xFF\xD8\x3D\xDE\x00\0\r\0\n\xFE\xFF\n"s},
        {"UTF-16 LE mark and a stray byte", "\xFF\xFE\n"s},
        {"UTF-16 LE ending in a high surrogate", "\xFF\xFEx\0\x3D\xD8"s},
    };
    for (const auto& [name, bytes] : files) {
        // No cuts: a single piece.
        ExpectStreamedAsWhole(bytes, {}, name);
        std::vector<std::size_t> eachByte;
        // A cut after every byte, so every piece is one byte long.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut)
            eachByte.push_back(cut);
        ExpectStreamedAsWhole(bytes, eachByte, std::string(name) + ", byte by byte");
        // Every pair of cuts, including equal cuts and cuts at 0 or at the end, which give empty
        // pieces.
        for (std::size_t first = 0; first <= bytes.size(); ++first) {
            for (std::size_t second = first; second <= bytes.size(); ++second)
                ExpectStreamedAsWhole(bytes, {first, second},
                                      std::string(name) + ", cut at " + std::to_string(first) +
                                          " and " + std::to_string(second));
        }
    }
}

// Seeded files of the bytes that begin and end characters, breaks and marks, cut anywhere.
TEST(TextCodec, AnyBytesReadInPiecesDecodeAsTheWholeFile)
{
    // The s suffix keeps the NUL inside the alphabet.
    const std::string alphabet =
        "\r\n\0a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\xD8\xDC\xFF\xFE\xEF\xBB\xBF\x80\xED\xA0"s;
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const std::size_t length = random() % 24;
        // A mark in front now and then, so that each encoding is detected.
        const std::string_view marks[] = {"", kUtf8Bom, kUtf16LeBom, kUtf16BeBom};
        bytes.append(marks[random() % 4]);
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(alphabet[random() % alphabet.size()]);
        std::vector<std::size_t> cuts;
        // Cuts start at 0 and follow at gaps of one to five bytes, so the first piece is empty.
        for (std::size_t at = 0; at < bytes.size(); at += 1 + random() % 5)
            cuts.push_back(at);
        ExpectStreamedAsWhole(bytes, cuts, "round " + std::to_string(round));
        // Stops at the first failing round, since later rounds would only repeat the same failure
        // thousands of times.
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
} // namespace torvane
