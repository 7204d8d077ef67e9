#include "core/TextCodec.h"

#include "core/Simd.h"
#include "core/StreamScan.h"
#include "core/TextLines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace torvane {
namespace {

using Byte = unsigned char;

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr char32_t kReplacement = 0xFFFD;

std::uint64_t Load64(const Byte* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

const Byte* Bytes(std::string_view text)
{
    return reinterpret_cast<const Byte*>(text.data());
}

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

struct Sequence
{
    std::size_t length; // bytes taken; for an ill-formed part, its maximal subpart (at least 1)
    char32_t code;
    bool valid;
};

// Reads the sequence at p (p != end). An ill-formed part is as long as its longest prefix that
// could still have begun a well-formed sequence, so that each part becomes one U+FFFD, as
// Unicode recommends. With allowSurrogates, ED A0 80 .. ED BF BF are accepted: the form in which
// the program keeps lone UTF-16 surrogates.
Sequence ReadSequence(const Byte* p, const Byte* end, bool allowSurrogates)
{
    const Byte lead = p[0];
    if (lead < 0x80)
        return {1, lead, true};
    std::size_t trail;
    char32_t code;
    Byte low = 0x80;
    Byte high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        code = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0; // overlong below U+0800
        else if (lead == 0xED && !allowSurrogates)
            high = 0x9F; // U+D800 .. U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        code = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return {1, 0, false};
    }
    const auto available = static_cast<std::size_t>(end - p);
    for (std::size_t i = 1; i <= trail; ++i) {
        if (i == available || p[i] < low || p[i] > high)
            return {i, 0, false};
        code = (code << 6) | (p[i] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {trail + 1, code, true};
}

// Whether the sequence at p (p != end) is cut short by end: it begins with a lead byte and every
// byte up to end could go on it. Such a part of a piece waits for the next piece.
bool RunsOut(const Byte* p, const Byte* end)
{
    if (*p < 0xC2 || *p > 0xF4)
        return false;
    const Sequence s = ReadSequence(p, end, false);
    return !s.valid && s.length == static_cast<std::size_t>(end - p);
}

// The bytes at the end of [begin, end) that a sequence cut short by end began with: 0 to 3. The
// last lead byte always starts a sequence, since no sequence takes a lead byte as a trail byte.
std::size_t UnfinishedTail(const Byte* begin, const Byte* end)
{
    for (std::size_t back = 1; back <= 3 && back <= static_cast<std::size_t>(end - begin); ++back) {
        const Byte b = end[-static_cast<std::ptrdiff_t>(back)];
        if (b < 0x80 || b >= 0xC0)
            return RunsOut(end - back, end) ? back : 0;
    }
    return 0;
}

// Goes on with the sequence a piece ended within, whose first bytes are held, with the first bytes
// of the next piece, which are taken from it: nothing while that piece too ends before the
// sequence does; else the sequence, or its ill-formed part, that the held bytes begin.
std::optional<Sequence> ContinueHeldSequence(std::string& held, std::string_view& piece)
{
    const std::size_t before = held.size();
    const std::size_t taken = std::min(piece.size(), 4 - before);
    held.append(piece.substr(0, taken));
    const Byte* const p = Bytes(held);
    const Byte* const end = p + held.size();
    if (taken == piece.size() && RunsOut(p, end)) {
        piece.remove_prefix(taken);
        return std::nullopt;
    }
    const Sequence s = ReadSequence(p, end, false);
    piece.remove_prefix(s.length - before);
    return s;
}

#if defined(TORVANE_HAS_SSE2)
// Skips, from p (where a sequence starts), the 16-byte blocks that hold only ASCII and whole
// two-byte sequences (U+0080 to U+07FF: Cyrillic, Greek, Latin accents), a sequence that starts
// in a block's last byte taking its second byte from the next. Returns the start of the first
// block that holds anything else, or of the last bytes, fewer than 17: a sequence starts there.
const Byte* SkipAsciiAndTwoByteBlocks(const Byte* p, const Byte* end)
{
    // As signed bytes, second bytes 80..BF are -128..-65 and the first bytes of two-byte
    // sequences C2..DF are -62..-33; ASCII is not negative.
    const __m128i belowFirst = _mm_set1_epi8(-63);
    const __m128i aboveFirst = _mm_set1_epi8(-32);
    const __m128i aboveSecond = _mm_set1_epi8(-64);
    while (end - p >= 17) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (nonAscii == 0) {
            p += 16;
            continue;
        }
        const auto second =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, aboveSecond)));
        const auto first = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(bytes, belowFirst), _mm_cmplt_epi8(bytes, aboveFirst))));
        // Each non-ASCII byte is a first or a second byte, and the second bytes are exactly the
        // bytes after a first byte, within the block.
        if ((first | second) != nonAscii || second != ((first << 1) & 0xFFFF))
            return p;
        if ((first & 0x8000) == 0) {
            p += 16;
        } else if ((p[16] & 0xC0) == 0x80) {
            p += 17;
        } else {
            return p;
        }
    }
    return p;
}
#endif

// The first byte at or after p that does not belong to a well-formed sequence, or end.
const Byte* SkipWellFormed(const Byte* p, const Byte* end)
{
    while (p != end) {
#if defined(TORVANE_HAS_SSE2)
        p = SkipAsciiAndTwoByteBlocks(p, end);
        // The block that stopped the vector path goes the byte-wise way, whole, before the next
        // try: a text of three-byte characters does not try each character twice.
        const Byte* const stretchEnd = end - p > 16 ? p + 16 : end;
#else
        const Byte* const stretchEnd = end;
#endif
        while (p < stretchEnd) {
            while (end - p >= 16 && ((Load64(p) | Load64(p + 8)) & kHighBits) == 0)
                p += 16;
            // Fewer than 16 bytes remain before the next non-ASCII byte or the end.
            while (p != end && *p < 0x80)
                ++p;
            // Two-byte sequences (Cyrillic, Latin accents) take a short path of their own.
            while (end - p >= 2 && *p >= 0xC2 && *p <= 0xDF && (p[1] & 0xC0) == 0x80)
                p += 2;
            if (p == end || *p < 0x80)
                continue;
            const Sequence s = ReadSequence(p, end, false);
            if (!s.valid)
                return p;
            p += s.length;
        }
    }
    return end;
}

// The UTF-8 form of code at out, 1 to 4 bytes; returns its length. A surrogate gets the
// three-byte form the program keeps lone surrogates in.
constexpr std::size_t PutUtf8(char32_t code, char* out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

constexpr std::size_t Utf8Length(char32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

void AppendUtf8(std::string& out, char32_t code)
{
    char buffer[4];
    out.append(buffer, PutUtf8(code, buffer));
}

// Appends text to out with every ill-formed part replaced by U+FFFD. With keptSurrogates, text is
// program text, in which the three-byte form of a lone surrogate is one character, and so becomes
// one U+FFFD; read from a file, the same bytes are three ill-formed parts.
void AppendWellFormedUtf8(std::string& out, std::string_view text, bool keptSurrogates)
{
    const Byte* p = Bytes(text);
    const Byte* const end = p + text.size();
    if (SkipWellFormed(p, end) == end) {
        out.append(text);
        return;
    }
    while (p != end) {
        const Byte* bad = SkipWellFormed(p, end);
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(bad - p));
        if (bad == end)
            break;
        AppendUtf8(out, kReplacement);
        p = bad + ReadSequence(bad, end, keptSurrogates).length;
    }
}

// Calls emit(char16_t) for each UTF-16 code unit of the generalized UTF-8 text.
template <typename Emit> void ForEachUtf16Unit(std::string_view utf8, Emit&& emit)
{
    const Byte* p = Bytes(utf8);
    const Byte* const end = p + utf8.size();
    while (p != end) {
        if (end - p >= 8 && (Load64(p) & kHighBits) == 0) {
            // A local copy: stores through emit could otherwise alias the input bytes and force
            // a reload of each one.
            Byte chunk[8];
            std::memcpy(chunk, p, 8);
            for (const Byte b : chunk)
                emit(static_cast<char16_t>(b));
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            emit(static_cast<char16_t>(*p++));
            continue;
        }
        if (end - p >= 2 && *p >= 0xC2 && *p <= 0xDF && (p[1] & 0xC0) == 0x80) {
            emit(static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
            continue;
        }
        const Sequence s = ReadSequence(p, end, true);
        p += s.length;
        if (!s.valid) {
            emit(static_cast<char16_t>(kReplacement));
        } else if (s.code < 0x10000) {
            emit(static_cast<char16_t>(s.code));
        } else {
            emit(static_cast<char16_t>(0xD800 + ((s.code - 0x10000) >> 10)));
            emit(static_cast<char16_t>(0xDC00 + (s.code & 0x3FF)));
        }
    }
}

// Converts units UTF-16 code units stored at in with the given byte order. A surrogate pair
// becomes one four-byte sequence; an unpaired surrogate its own three-byte sequence. Without
// kWrite it only measures, so that the output can be allocated once at its exact size.
template <bool kBigEndian, bool kWrite>
std::size_t Utf16ToUtf8Pass(const Byte* in, std::size_t units, char* out)
{
    constexpr std::size_t kLow = kBigEndian ? 1 : 0;
    constexpr std::size_t kHigh = 1 - kLow;
    // Four code units below U+0080: the high byte zero, the low byte below 0x80.
    constexpr std::uint64_t kNonAscii = std::bit_cast<std::uint64_t>(
        kBigEndian ? std::array<Byte, 8>{0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80}
                   : std::array<Byte, 8>{0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF});
    const auto unitAt = [in](std::size_t i) {
        return static_cast<char32_t>(in[2 * i + kLow] | (in[2 * i + kHigh] << 8));
    };
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < units) {
        if (units - i >= 4 && (Load64(in + 2 * i) & kNonAscii) == 0) {
            if constexpr (kWrite) {
                Byte chunk[8];
                std::memcpy(chunk, in + 2 * i, 8);
                for (std::size_t k = 0; k < 4; ++k)
                    out[written + k] = static_cast<char>(chunk[2 * k + kLow]);
            }
            written += 4;
            i += 4;
            continue;
        }
        char32_t code = unitAt(i++);
        if (code >= 0xD800 && code <= 0xDBFF && i < units) {
            const char32_t next = unitAt(i);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        if constexpr (kWrite)
            written += PutUtf8(code, out + written);
        else
            written += Utf8Length(code);
    }
    return written;
}

template <bool kBigEndian>
void AppendUtf16Units(std::string& out, const Byte* in, std::size_t units)
{
    const std::size_t start = out.size();
    out.resize(start + Utf16ToUtf8Pass<kBigEndian, false>(in, units, nullptr));
    Utf16ToUtf8Pass<kBigEndian, true>(in, units, out.data() + start);
}

template <bool kBigEndian> std::string Utf16ToUtf8Bytes(const Byte* in, std::size_t units)
{
    std::string out;
    AppendUtf16Units<kBigEndian>(out, in, units);
    return out;
}

void AppendUtf16(std::string& out, std::string_view bytes, bool bigEndian)
{
    if (bigEndian)
        AppendUtf16Units<true>(out, Bytes(bytes), bytes.size() / 2);
    else
        AppendUtf16Units<false>(out, Bytes(bytes), bytes.size() / 2);
}

bool IsHighSurrogate(std::string_view unit, bool bigEndian)
{
    const auto high = static_cast<Byte>(unit[bigEndian ? 0 : 1]);
    return high >= 0xD8 && high <= 0xDB;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    const std::size_t units = bytes.size() / 2;
    std::string out = bigEndian ? Utf16ToUtf8Bytes<true>(Bytes(bytes), units)
                                : Utf16ToUtf8Bytes<false>(Bytes(bytes), units);
    if (bytes.size() % 2 != 0)
        AppendUtf8(out, kReplacement);
    return out;
}

std::string EncodeUtf16(std::string_view utf8, bool bigEndian)
{
    std::size_t units = 0;
    ForEachUtf16Unit(utf8, [&units](char16_t) { ++units; });
    const std::string_view mark = bigEndian ? kUtf16BeBom : kUtf16LeBom;
    std::string out;
    out.resize(mark.size() + 2 * units);
    std::memcpy(out.data(), mark.data(), mark.size());
    char* p = out.data() + mark.size();
    const auto put = [&p, bigEndian](char16_t unit) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        *p++ = bigEndian ? high : low;
        *p++ = bigEndian ? low : high;
    };
    ForEachUtf16Unit(utf8, put);
    return out;
}

// Characters of the bytes 0x80 .. 0xBF; 0xC0 .. 0xFF are U+0410 .. U+044F in order. 0x98 has no
// character in the code page and stands for U+0098, so that every byte has one.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

constexpr char32_t Cp1251Char(Byte b)
{
    if (b < 0x80)
        return b;
    if (b < 0xC0)
        return kCp1251High[b - 0x80];
    return 0x0410 + (b - 0xC0);
}

struct Utf8Form
{
    std::array<char, 3> bytes;
    std::uint8_t length;
};

constexpr std::array<Utf8Form, 256> kCp1251ToUtf8 = [] {
    std::array<Utf8Form, 256> table{};
    for (int b = 0; b < 256; ++b) {
        char form[4] = {};
        const std::size_t length = PutUtf8(Cp1251Char(static_cast<Byte>(b)), form);
        table[static_cast<std::size_t>(b)] = {{form[0], form[1], form[2]},
                                              static_cast<std::uint8_t>(length)};
    }
    return table;
}();

// Byte of each character below U+0800 that the code page holds; 0 where it holds none (no
// character from U+0080 up is byte 0).
constexpr std::array<Byte, 0x800> kCp1251FromBelow800 = [] {
    std::array<Byte, 0x800> table{};
    for (int b = 0x80; b < 256; ++b) {
        const char32_t c = Cp1251Char(static_cast<Byte>(b));
        if (c < 0x800)
            table[c] = static_cast<Byte>(b);
    }
    return table;
}();

struct CharByte
{
    char32_t code;
    Byte byte;
};

constexpr std::size_t kCp1251Above800Count = [] {
    std::size_t n = 0;
    for (int b = 0x80; b < 256; ++b)
        n += Cp1251Char(static_cast<Byte>(b)) >= 0x800 ? 1 : 0;
    return n;
}();

// The code page's characters from U+0800 up, sorted by character.
constexpr auto kCp1251FromAbove800 = [] {
    std::array<CharByte, kCp1251Above800Count> table{};
    std::size_t n = 0;
    for (int b = 0x80; b < 256; ++b) {
        const char32_t c = Cp1251Char(static_cast<Byte>(b));
        if (c >= 0x800)
            table[n++] = {c, static_cast<Byte>(b)};
    }
    std::sort(table.begin(), table.end(),
              [](const CharByte& a, const CharByte& b) { return a.code < b.code; });
    return table;
}();

// The byte of code in Windows-1251, or 0 when the code page has no such character (code >= 0x80).
Byte Cp1251Byte(char32_t code)
{
    if (code < 0x800)
        return kCp1251FromBelow800[code];
    const auto it =
        std::lower_bound(kCp1251FromAbove800.begin(), kCp1251FromAbove800.end(), code,
                         [](const CharByte& entry, char32_t c) { return entry.code < c; });
    return it != kCp1251FromAbove800.end() && it->code == code ? it->byte : 0;
}

// Each byte from 0x80 up takes two or three bytes in UTF-8, each byte below one.
constexpr bool kCp1251FormsAreOneTwoOrThree = [] {
    for (int b = 0; b < 256; ++b) {
        const int length = kCp1251ToUtf8[static_cast<std::size_t>(b)].length;
        if (b < 0x80 ? length != 1 : length != 2 && length != 3)
            return false;
    }
    return true;
}();
static_assert(kCp1251FormsAreOneTwoOrThree);

#if defined(TORVANE_HAS_AVX2_PATH)
// The bytes whose UTF-8 form takes three bytes, as a table of their low halves: entry l has bit
// h - 8 set when byte 16 * h + l takes three (every such byte is at least 0x80).
constexpr std::array<Byte, 16> kThreeByteForms = [] {
    std::array<Byte, 16> columns{};
    for (int b = 0x80; b < 256; ++b) {
        if (kCp1251ToUtf8[static_cast<std::size_t>(b)].length == 3)
            columns[static_cast<std::size_t>(b & 0xF)] |= static_cast<Byte>(1u << ((b >> 4) - 8));
    }
    return columns;
}();

// Cp1251Size of the whole 32-byte blocks from p, which is moved past them: each byte counts one,
// each byte from 0x80 up one more, and each byte of kThreeByteForms one more again (looked up by
// its two halves).
TORVANE_AVX2 std::size_t Cp1251SizeAvx2(const Byte*& p, const Byte* end)
{
    const __m256i highHalves =
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128, //
                         0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i columns =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kThreeByteForms.data()));
    const __m256i lowHalves = _mm256_broadcastsi128_si256(columns);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t size = 0;
    while (end - p >= 32) {
        // Byte counters overflow after 255 blocks.
        const std::size_t blocks =
            std::min<std::size_t>(static_cast<std::size_t>(end - p) / 32, 255);
        __m256i high = zero;
        __m256i three = zero;
        for (std::size_t i = 0; i < blocks; ++i, p += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            high = _mm256_sub_epi8(high, _mm256_cmpgt_epi8(zero, bytes));
            const __m256i byHigh = _mm256_shuffle_epi8(
                highHalves, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
            const __m256i byLow = _mm256_shuffle_epi8(lowHalves, _mm256_and_si256(bytes, nibble));
            three = _mm256_add_epi8(three, _mm256_min_epu8(_mm256_and_si256(byHigh, byLow), one));
        }
        size += blocks * 32 + SumByteCountersAvx2(high) + SumByteCountersAvx2(three);
    }
    return size;
}
#endif

// The size of the UTF-8 text of bytes read as Windows-1251.
std::size_t Cp1251Size(std::string_view bytes)
{
    const Byte* begin = Bytes(bytes);
    const Byte* const end = begin + bytes.size();
    std::size_t size = 0;
#if defined(TORVANE_HAS_AVX2_PATH)
    if (BestStreamVectorPath() == StreamVectorPath::Avx2)
        size += Cp1251SizeAvx2(begin, end);
#endif
    for (const Byte* p = begin; p != end;) {
        if (end - p >= 8 && (Load64(p) & kHighBits) == 0) {
            size += 8;
            p += 8;
        } else {
            size += kCp1251ToUtf8[*p++].length;
        }
    }
    return size;
}

void AppendCp1251(std::string& out, std::string_view bytes)
{
    const Byte* const begin = Bytes(bytes);
    const Byte* const end = begin + bytes.size();
    const std::size_t start = out.size();
    const std::size_t size = Cp1251Size(bytes);
    // Two spare bytes let every character be stored as a fixed three-byte copy.
    out.resize(start + size + 2);
    char* q = out.data() + start;
    for (const Byte* p = begin; p != end;) {
        if (end - p >= 8 && (Load64(p) & kHighBits) == 0) {
            std::memcpy(q, p, 8);
            q += 8;
            p += 8;
        } else {
            const Utf8Form& f = kCp1251ToUtf8[*p++];
            std::memcpy(q, f.bytes.data(), 3);
            q += f.length;
        }
    }
    out.resize(start + size);
}

// How many of text's bytes are byte (an ASCII character).
std::size_t CountByte(std::string_view text, char byte)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t everyByte = 0x0101010101010101u * static_cast<Byte>(byte);
    const Byte* p = Bytes(text);
    const Byte* const end = p + text.size();
    std::size_t n = 0;
    for (; end - p >= 8; p += 8) {
        const std::uint64_t x = Load64(p) ^ everyByte;
        // The high bit of each byte that is zero in x, with no carry from one byte into the next;
        // the multiplication adds the eight bits up in the top byte (no population count
        // instruction is assumed: without one, std::popcount is a library call).
        const std::uint64_t zeros = (~(((x & kLow7) + kLow7) | x) & kHighBits) >> 7;
        n += static_cast<std::size_t>((zeros * 0x0101010101010101u) >> 56);
    }
    for (; p != end; ++p)
        n += *p == static_cast<Byte>(byte) ? 1 : 0;
    return n;
}

std::size_t CountLineFeeds(std::string_view text)
{
    return CountByte(text, '\n');
}

// False, with out unspecified, when utf8 holds a character the code page lacks (or an ill-formed
// byte, which it cannot represent either).
bool EncodeCp1251(std::string_view utf8, std::string& out)
{
    const Byte* p = Bytes(utf8);
    const Byte* const end = p + utf8.size();
    out.resize(utf8.size()); // no character takes more bytes in the code page than in UTF-8
    char* q = out.data();
    while (p != end) {
        if (end - p >= 8 && (Load64(p) & kHighBits) == 0) {
            std::memcpy(q, p, 8);
            q += 8;
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            *q++ = static_cast<char>(*p++);
            continue;
        }
        if (end - p >= 2 && *p >= 0xC2 && *p <= 0xDF && (p[1] & 0xC0) == 0x80) {
            const Byte b = kCp1251FromBelow800[((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu)];
            if (b == 0)
                return false;
            *q++ = static_cast<char>(b);
            p += 2;
            continue;
        }
        const Sequence s = ReadSequence(p, end, false);
        const Byte b = s.valid ? Cp1251Byte(s.code) : 0;
        if (b == 0)
            return false;
        *q++ = static_cast<char>(b);
        p += s.length;
    }
    out.resize(static_cast<std::size_t>(q - out.data()));
    return true;
}

} // namespace

TextEncoding DetectEncoding(std::string_view bytes)
{
    // Also of an odd length: the mark says what the characters are, and the one byte too many
    // that no reading as UTF-16 can take is kept aside (StrayByte). Read as 8-bit text instead,
    // every byte of such a file, halves of characters included, would be taken for a character.
    if (StartsWith(bytes, kUtf16LeBom))
        return TextEncoding::Utf16Le;
    if (StartsWith(bytes, kUtf16BeBom))
        return TextEncoding::Utf16Be;
    // A UTF-8 mark in front of ill-formed UTF-8 is not trusted: Windows-1251 keeps every byte.
    if (IsValidUtf8(bytes))
        return StartsWith(bytes, kUtf8Bom) ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
    return TextEncoding::Windows1251;
}

std::string_view StrayByte(std::string_view bytes, TextEncoding encoding)
{
    const bool utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    return utf16 && bytes.size() % 2 != 0 ? bytes.substr(bytes.size() - 1) : std::string_view();
}

bool IsValidUtf8(std::string_view bytes)
{
    const Byte* const end = Bytes(bytes) + bytes.size();
    return SkipWellFormed(Bytes(bytes), end) == end;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        if (StartsWith(bytes, kUtf8Bom))
            bytes.remove_prefix(kUtf8Bom.size());
        break;
    case TextEncoding::Utf16Le:
        if (StartsWith(bytes, kUtf16LeBom))
            bytes.remove_prefix(kUtf16LeBom.size());
        return DecodeUtf16(bytes, false);
    case TextEncoding::Utf16Be:
        if (StartsWith(bytes, kUtf16BeBom))
            bytes.remove_prefix(kUtf16BeBom.size());
        return DecodeUtf16(bytes, true);
    case TextEncoding::Windows1251: {
        std::string out;
        AppendCp1251(out, bytes);
        return out;
    }
    case TextEncoding::Utf8:
        break;
    }
    std::string out;
    AppendWellFormedUtf8(out, bytes, false);
    return out;
}

std::string EncodeText(std::string_view utf8, TextEncoding& encoding)
{
    std::string out;
    switch (encoding) {
    case TextEncoding::Windows1251:
        if (EncodeCp1251(utf8, out))
            return out;
        encoding = TextEncoding::Utf8;
        out.clear();
        break;
    case TextEncoding::Utf16Le:
        return EncodeUtf16(utf8, false);
    case TextEncoding::Utf16Be:
        return EncodeUtf16(utf8, true);
    case TextEncoding::Utf8Bom:
        out.reserve(kUtf8Bom.size() + utf8.size());
        out.append(kUtf8Bom);
        break;
    case TextEncoding::Utf8:
        break;
    }
    AppendWellFormedUtf8(out, utf8, true);
    return out;
}

std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out)
{
    char16_t* q = out;
    ForEachUtf16Unit(utf8, [&q](char16_t unit) { *q++ = unit; });
    return static_cast<std::size_t>(q - out);
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.resize(utf8.size());
    out.resize(Utf8ToUtf16(utf8, out.data()));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    const auto* bytes = reinterpret_cast<const Byte*>(utf16.data());
    if constexpr (std::endian::native == std::endian::big)
        return Utf16ToUtf8Bytes<true>(bytes, utf16.size());
    else
        return Utf16ToUtf8Bytes<false>(bytes, utf16.size());
}

namespace {

// NormalizeLineBreaksInPlace on the part of text from from on.
void NormalizeLineBreaksFrom(std::string& text, std::size_t from)
{
    std::size_t q = text.find('\r', from);
    if (q == std::string::npos)
        return;
    // Everything before the first CR stays where it is; from there on the text moves down by one
    // byte for each CR LF, never up.
    const std::string_view whole = text;
    for (std::size_t p = q;;) {
        const LineBreakAt lineBreak = FindLineBreak(whole, p);
        std::memmove(text.data() + q, text.data() + p, lineBreak.at - p);
        q += lineBreak.at - p;
        if (lineBreak.text.empty())
            break;
        text[q++] = '\n';
        p = lineBreak.at + lineBreak.text.size();
    }
    text.resize(q);
}

} // namespace

void NormalizeLineBreaksInPlace(std::string& text)
{
    NormalizeLineBreaksFrom(text, 0);
}

std::string NormalizeLineBreaks(std::string_view text)
{
    std::string out(text);
    NormalizeLineBreaksInPlace(out);
    return out;
}

std::string LfToCrLf(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const std::size_t breaks = CountLineFeeds(text);
    if (breaks == 0)
        return std::string(text);
    std::string out;
    out.resize(text.size() + breaks);
    char* q = out.data();
    const void* lf = std::memchr(p, '\n', text.size());
    while (lf != nullptr) {
        const char* l = static_cast<const char*>(lf);
        const auto run = static_cast<std::size_t>(l - p);
        std::memcpy(q, p, run);
        q += run;
        if (l == text.data() || l[-1] != '\r')
            *q++ = '\r';
        *q++ = '\n';
        p = l + 1;
        lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    }
    const auto rest = static_cast<std::size_t>(end - p);
    std::memcpy(q, p, rest);
    q += rest;
    out.resize(static_cast<std::size_t>(q - out.data()));
    return out;
}

namespace {

std::string_view MarkOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return kUtf8Bom;
    case TextEncoding::Utf16Le:
        return kUtf16LeBom;
    case TextEncoding::Utf16Be:
        return kUtf16BeBom;
    case TextEncoding::Utf8:
    case TextEncoding::Windows1251:
        break;
    }
    return {};
}

bool IsUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
}

} // namespace

void StreamDecoder::decode(std::string_view piece, std::string& out)
{
    if (!markLookedFor_) {
        // DecodeText drops the mark only where the file begins with it.
        const std::string_view mark = MarkOf(encoding_);
        const std::size_t taken = std::min(piece.size(), mark.size() - held_.size());
        held_.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        if (held_.size() < mark.size())
            return;
        markLookedFor_ = true;
        const std::string head = std::exchange(held_, {});
        if (head != mark)
            decodeBytes(head, out);
    }
    decodeBytes(piece, out);
}

std::string StreamDecoder::finish(std::string& out)
{
    if (!markLookedFor_) {
        // A file shorter than the mark: its bytes are text.
        markLookedFor_ = true;
        decodeBytes(std::exchange(held_, {}), out);
    }
    std::string rest = std::exchange(held_, {});
    std::string stray;
    if (IsUtf16(encoding_) && rest.size() % 2 != 0) {
        stray = rest.substr(rest.size() - 1);
        rest.pop_back();
    }
    const std::size_t start = out.size();
    // Whatever the next piece would have completed stands alone: a lone surrogate, an unfinished
    // UTF-8 sequence (one U+FFFD, as DecodeText gives it).
    if (IsUtf16(encoding_))
        AppendUtf16(out, rest, encoding_ == TextEncoding::Utf16Be);
    else if (!rest.empty())
        AppendUtf8(out, kReplacement);
    if (crHeld_ && (out.size() == start || out[start] != '\n'))
        out.insert(start, 1, '\n');
    crHeld_ = false;
    NormalizeLineBreaksFrom(out, start);
    return stray;
}

void StreamDecoder::decodeBytes(std::string_view bytes, std::string& out)
{
    const std::size_t start = out.size();
    switch (encoding_) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        decodeUtf8(bytes, out);
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        decodeUtf16(bytes, out);
        break;
    case TextEncoding::Windows1251:
        AppendCp1251(out, bytes);
        break;
    }
    if (out.size() == start)
        return;
    // A CR held from the text before is a break of its own unless this text begins with LF.
    if (std::exchange(crHeld_, false) && out[start] != '\n')
        out.insert(start, 1, '\n');
    if (out.back() == '\r') {
        out.pop_back();
        crHeld_ = true;
    }
    NormalizeLineBreaksFrom(out, start);
}

void StreamDecoder::decodeUtf8(std::string_view bytes, std::string& out)
{
    if (!held_.empty()) {
        const std::optional<Sequence> s = ContinueHeldSequence(held_, bytes);
        if (!s)
            return;
        if (s->valid)
            out.append(held_, 0, s->length);
        else
            AppendUtf8(out, kReplacement);
        held_.clear();
    }
    const std::size_t tail = UnfinishedTail(Bytes(bytes), Bytes(bytes) + bytes.size());
    AppendWellFormedUtf8(out, bytes.substr(0, bytes.size() - tail), false);
    held_.assign(bytes.substr(bytes.size() - tail));
}

void StreamDecoder::decodeUtf16(std::string_view bytes, std::string& out)
{
    const bool bigEndian = encoding_ == TextEncoding::Utf16Be;
    // Held bytes first (an odd byte, a high surrogate, or both), completed with the first bytes of
    // this piece into two code units.
    while (!held_.empty()) {
        const std::size_t before = held_.size();
        std::string joined = held_;
        joined.append(bytes.substr(0, 4 - before));
        if (joined.size() < 4) {
            held_ = std::move(joined);
            return;
        }
        const std::size_t whole =
            IsHighSurrogate(std::string_view(joined).substr(2), bigEndian) ? 2 : 4;
        AppendUtf16(out, std::string_view(joined).substr(0, whole), bigEndian);
        // What is left undecoded stays held where it was held, and goes back to this piece where
        // it came from it.
        held_ = joined.substr(whole, before > whole ? before - whole : 0);
        bytes.remove_prefix(whole > before ? whole - before : 0);
    }
    std::size_t whole = bytes.size() / 2 * 2;
    // A high surrogate at the end waits for the low one that may begin the next piece.
    if (whole >= 2 && IsHighSurrogate(bytes.substr(whole - 2, 2), bigEndian))
        whole -= 2;
    AppendUtf16(out, bytes.substr(0, whole), bigEndian);
    held_.assign(bytes.substr(whole));
}

EncodingDetector::EncodingDetector() = default;
EncodingDetector::~EncodingDetector() = default;

void EncodingDetector::add(std::string_view piece)
{
    fileBytes_ += piece.size();
    const std::size_t seen = first_.size();
    if (seen < kUtf8Bom.size())
        first_.append(piece.substr(0, kUtf8Bom.size() - seen));
    if (kind_ == Kind::Undecided) {
        // The first two bytes tell a UTF-16 mark; until then nothing is counted.
        if (first_.size() < 2)
            return;
        const std::string_view head = std::string_view(first_).substr(0, 2);
        if (head == kUtf16LeBom || head == kUtf16BeBom) {
            kind_ = Kind::Utf16;
            utf16_ = std::make_unique<StreamDecoder>(encoding());
        } else {
            kind_ = Kind::Bytes;
        }
        addOfKind(std::string_view(first_).substr(0, seen));
    }
    addOfKind(piece);
}

void EncodingDetector::finish()
{
    if (kind_ == Kind::Undecided) {
        kind_ = Kind::Bytes;
        addBytes(first_);
    }
    if (kind_ == Kind::Utf16) {
        std::string rest;
        utf16_->finish(rest);
        countUtf16(rest);
    }
    // A file that ends within a sequence is not well-formed UTF-8.
    if (!unfinished_.empty())
        utf8_ = false;
}

void EncodingDetector::addOfKind(std::string_view piece)
{
    if (kind_ == Kind::Utf16) {
        decoded_.clear();
        utf16_->decode(piece, decoded_);
        countUtf16(decoded_);
    } else {
        addBytes(piece);
    }
}

void EncodingDetector::countUtf16(std::string_view text)
{
    if (text.empty())
        return;
    utf16TextBytes_ += text.size();
    utf16LineFeeds_ += CountLineFeeds(text);
    utf16Last_ = text.back();
}

void EncodingDetector::addBytes(std::string_view piece)
{
    if (piece.empty())
        return;
    // One vector pass for the three counts; a CR LF split between two pieces is counted here.
    const BreakTally breaks = TallyBreaks(piece, BestStreamVectorPath());
    lineFeeds_ += breaks.lf;
    carriageReturns_ += breaks.cr;
    crLfs_ += breaks.crlf + (last_ == '\r' && piece.front() == '\n' ? 1 : 0);
    last_ = piece.back();
    windows1251Bytes_ += Cp1251Size(piece);
    if (utf8_)
        checkUtf8(piece);
}

void EncodingDetector::checkUtf8(std::string_view piece)
{
    if (!unfinished_.empty()) {
        const std::optional<Sequence> s = ContinueHeldSequence(unfinished_, piece);
        if (!s)
            return;
        unfinished_.clear();
        if (!s->valid) {
            utf8_ = false;
            return;
        }
    }
    const Byte* const end = Bytes(piece) + piece.size();
    const Byte* const bad = SkipWellFormed(Bytes(piece), end);
    if (bad == end)
        return;
    if (RunsOut(bad, end))
        unfinished_.assign(reinterpret_cast<const char*>(bad), static_cast<std::size_t>(end - bad));
    else
        utf8_ = false;
}

TextEncoding EncodingDetector::encoding() const
{
    if (kind_ == Kind::Utf16)
        return first_.compare(0, 2, kUtf16LeBom) == 0 ? TextEncoding::Utf16Le
                                                      : TextEncoding::Utf16Be;
    if (utf8_)
        return first_ == kUtf8Bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
    return TextEncoding::Windows1251;
}

std::uint64_t EncodingDetector::textBytes() const
{
    if (kind_ == Kind::Utf16)
        return utf16TextBytes_;
    switch (encoding()) {
    case TextEncoding::Utf8Bom:
        return fileBytes_ - kUtf8Bom.size() - crLfs_;
    case TextEncoding::Windows1251:
        return windows1251Bytes_ - crLfs_;
    default:
        return fileBytes_ - crLfs_;
    }
}

std::uint64_t EncodingDetector::textLines() const
{
    if (kind_ == Kind::Utf16)
        return utf16LineFeeds_ + (utf16TextBytes_ > 0 && utf16Last_ != '\n' ? 1 : 0);
    // Each LF, CR LF and lone CR ends a line; a text that does not end in one has one line more.
    const std::uint64_t breaks = lineFeeds_ + carriageReturns_ - crLfs_;
    const bool ended = last_ == '\n' || last_ == '\r';
    return breaks + (textBytes() > 0 && !ended ? 1 : 0);
}

} // namespace torvane
