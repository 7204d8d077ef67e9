#include "StreamNumbering.h"

#include "TextCodec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvane {
namespace {

// Room the fast copies below may write past the bytes they are asked for.
constexpr std::size_t kSlack = 128;

// Collects output in two buffers used in turn and hands each on whole, so that the sink may write
// one while the other is filled. After the sink has refused once, everything is dropped.
class ChunkWriter
{
public:
    ChunkWriter(ChunkSink& sink, std::size_t capacity)
        : sink_(sink), capacity_(std::max<std::size_t>(capacity, 1)),
          // Not value-initialised: a page of a buffer is touched only once output reaches it.
          buffers_{std::unique_ptr<char[]>(new char[capacity_ + kSlack]),
                   std::unique_ptr<char[]>(new char[capacity_ + kSlack])},
          buffer_(buffers_[0].get())
    {}

    bool failed() const { return failed_; }

    std::size_t room() const { return capacity_ - used_; }

    // Where the next byte goes. The kSlack bytes after room() may be written, and are dropped.
    char* cursor() { return buffer_ + used_; }
    // REQUIRES: end lies in [cursor(), cursor() + room()].
    void advanceTo(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    void put(std::string_view bytes)
    {
        while (bytes.size() > room()) {
            const std::size_t part = room();
            std::memcpy(cursor(), bytes.data(), part);
            used_ += part;
            bytes.remove_prefix(part);
            if (!flush())
                return;
        }
        std::memcpy(cursor(), bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    bool flush()
    {
        if (used_ > 0 && !failed_ && !sink_.write(std::string_view(buffer_, used_)))
            failed_ = true;
        used_ = 0;
        current_ ^= 1;
        buffer_ = buffers_[current_].get();
        return !failed_;
    }

    // Hands on what is left and waits until the sink is done with both buffers.
    bool finish()
    {
        flush();
        if (!sink_.finish())
            failed_ = true;
        return !failed_;
    }

private:
    ChunkSink& sink_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffers_[2];
    int current_ = 0;
    char* buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Keeps what a pass writes in memory.
class StringSink : public ChunkSink
{
public:
    explicit StringSink(std::string& bytes) : bytes_(bytes) {}
    bool write(std::string_view chunk) override
    {
        bytes_.append(chunk);
        return true;
    }

private:
    std::string& bytes_;
};

// Copies n bytes exactly, without a call for the short lengths a number's head has: two copies of
// a fixed size that overlap in the middle cover every length between that size and twice it.
inline char* CopyExact(char* to, const char* from, std::size_t n)
{
    if (n >= 8 && n <= 32) {
        if (n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        }
    } else if (n >= 2 && n < 8) {
        if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            std::memcpy(to, from, 2);
            std::memcpy(to + n - 2, from + n - 2, 2);
        }
    } else if (n == 1) {
        *to = *from;
    } else if (n != 0) {
        std::memcpy(to, from, n);
    }
    return to + n;
}

// Copies a line of the text. Most lines are shorter than kSlack: for them a copy of fixed size,
// which reads past the line (but not past the text) and writes into the slack, spares the branches
// on the length that mispredict with every change of it. REQUIRES: kSlack bytes of room at to.
inline char* CopyLine(char* to, std::string_view line, const char* textEnd)
{
    if (line.size() <= kSlack && static_cast<std::size_t>(textEnd - line.data()) >= kSlack)
        std::memcpy(to, line.data(), kSlack);
    else
        std::memcpy(to, line.data(), line.size());
    return to + line.size();
}

#if defined(__SSE2__)
// The sum of the 16 byte counters of counts.
std::uint64_t SumBytes(__m128i counts)
{
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#endif

// CountLines in one pass that stays as fast for CR LF and lone CR as for LF: a line ends at every
// LF and at every CR that no LF follows, and a last line without a break counts too.
std::uint64_t CountLinesQuickly(std::string_view text)
{
    if (text.empty())
        return 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t crlf = 0;
#if defined(__SSE2__)
    const __m128i lfByte = _mm_set1_epi8('\n');
    const __m128i crByte = _mm_set1_epi8('\r');
    // 16 bytes at a time, with the 16 after each of them for "CR followed by LF": so one byte
    // beyond the block must exist. Byte counters overflow after 255 blocks.
    while (end - p > 16) {
        const std::size_t blocks =
            std::min<std::size_t>(static_cast<std::size_t>(end - p - 1) / 16, 255);
        __m128i lfCounts = _mm_setzero_si128();
        __m128i crCounts = _mm_setzero_si128();
        __m128i crlfCounts = _mm_setzero_si128();
        for (std::size_t i = 0; i < blocks; ++i, p += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i isCr = _mm_cmpeq_epi8(here, crByte);
            lfCounts = _mm_sub_epi8(lfCounts, _mm_cmpeq_epi8(here, lfByte));
            crCounts = _mm_sub_epi8(crCounts, isCr);
            crlfCounts =
                _mm_sub_epi8(crlfCounts, _mm_and_si128(isCr, _mm_cmpeq_epi8(after, lfByte)));
        }
        lf += SumBytes(lfCounts);
        cr += SumBytes(crCounts);
        crlf += SumBytes(crlfCounts);
    }
#endif
    for (; p != end; ++p) {
        if (*p == '\n') {
            ++lf;
        } else if (*p == '\r') {
            ++cr;
            crlf += p + 1 != end && p[1] == '\n';
        }
    }
    const char last = text.back();
    return lf + cr - crlf + (last == '\n' || last == '\r' ? 0 : 1);
}

// Finds the line breaks (CR and LF) of a text from front to back, 64 bytes at a time: a block is
// compared once into a bit mask, and every line within it costs only a look at that mask.
class BreakFinder
{
public:
    BreakFinder(const char* begin, const char* end)
        : begin_(begin), end_(end), size_(static_cast<std::size_t>(end - begin))
    {}

    // The first CR or LF at or after from, or the end of the text. REQUIRES: from lies in the
    // text, and no earlier than in the previous call.
    const char* next(const char* from)
    {
        const auto offset = static_cast<std::size_t>(from - begin_);
        if (offset >= size_)
            return end_;
        if (offset / 64 != block_)
            load(offset / 64);
        std::uint64_t mask = mask_ & (~std::uint64_t{0} << (offset % 64));
        while (mask == 0) {
            if ((block_ + 1) * 64 >= size_)
                return end_;
            load(block_ + 1);
            mask = mask_;
        }
        return begin_ + block_ * 64 + static_cast<std::size_t>(std::countr_zero(mask));
    }

private:
    void load(std::size_t block)
    {
        block_ = block;
        const char* p = begin_ + block * 64;
        char tail[64];
        if (size_ - block * 64 < 64) {
            // The last, short block: padded with bytes that are no break.
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, p, size_ - block * 64);
            p = tail;
        }
#if defined(__SSE2__)
        const __m128i lfByte = _mm_set1_epi8('\n');
        const __m128i crByte = _mm_set1_epi8('\r');
        std::uint64_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i hits =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lfByte), _mm_cmpeq_epi8(bytes, crByte));
            mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)))
                    << (16 * i);
        }
#else
        std::uint64_t mask = 0;
        for (int i = 0; i < 64; ++i)
            mask |= static_cast<std::uint64_t>(p[i] == '\n' || p[i] == '\r') << i;
#endif
        mask_ = mask;
    }

    const char* begin_;
    const char* end_;
    std::size_t size_;
    std::size_t block_ = SIZE_MAX;
    std::uint64_t mask_ = 0;
};

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

} // namespace

StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize)
{
    // Only right alignment needs the count, and counting is a pass of its own over the text.
    const bool needsCount = EffectiveAlignment(options.alignment) == NumberAlignment::Right;
    LineNumberer numberer(options, needsCount ? CountLinesQuickly(text) : 0);
    ChunkWriter out(sink, chunkSize);
    std::uint64_t kept = 0;

    const char* p = text.data();
    const char* const end = p + text.size();
    BreakFinder breaks(p, end);
    while (p != end) {
        const char* const lineEnd = breaks.next(p);
        const std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        if (lineEnd == end)
            p = end;
        else if (*lineEnd == '\r' && lineEnd + 1 != end && lineEnd[1] == '\n')
            p = lineEnd + 2;
        else
            p = lineEnd + 1;

        const LineNumberer::Action action = numberer.classify(line);
        if (action == LineNumberer::Action::Remove)
            continue;
        const std::string_view head =
            action == LineNumberer::Action::Number ? numberer.head() : std::string_view();
        const std::size_t size = head.size() + line.size() + eol.size();
        if (size <= out.room()) {
            char* to = CopyExact(out.cursor(), head.data(), head.size());
            to = CopyLine(to, line, end);
            to = CopyExact(to, eol.data(), eol.size());
            out.advanceTo(to);
        } else {
            out.put(head);
            out.put(line);
            out.put(eol);
            if (out.failed())
                break;
        }
        if (action == LineNumberer::Action::Number)
            numberer.advance();
        ++kept;
    }
    const bool written = out.finish();
    return {{static_cast<std::int64_t>(kept), static_cast<std::int64_t>(numberer.numbered())},
            written};
}

StreamNumberingOutcome NumberFileToSink(std::string_view bytes, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize)
{
    // Every byte-order mark starts with one of these bytes. Without one, a prefix and suffix of
    // ASCII give the same bytes whether the file is UTF-8 or Windows-1251, so the validation of
    // the whole file that tells the two apart can be left out.
    const bool mayHaveMark =
        !bytes.empty() && (bytes[0] == '\xEF' || bytes[0] == '\xFE' || bytes[0] == '\xFF');
    if (!mayHaveMark && IsAscii(options.prefix) && IsAscii(options.suffix))
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);

    const TextEncoding encoding = DetectEncoding(bytes);
    switch (encoding) {
    case TextEncoding::Utf8:
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);
    case TextEncoding::Utf8Bom: {
        // The mark belongs to the file, not to its first line: it stays in front of the number.
        bytes.remove_prefix(std::min(bytes.size(), kUtf8Bom.size()));
        if (!sink.write(kUtf8Bom)) {
            sink.finish();
            return {{}, false};
        }
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);
    }
    case TextEncoding::Windows1251: {
        TextEncoding prefixEncoding = TextEncoding::Windows1251;
        TextEncoding suffixEncoding = TextEncoding::Windows1251;
        NumberingOptions local = options;
        local.prefix = EncodeText(options.prefix, prefixEncoding);
        local.suffix = EncodeText(options.suffix, suffixEncoding);
        if (prefixEncoding == TextEncoding::Windows1251 &&
            suffixEncoding == TextEncoding::Windows1251)
            return NumberTextToSink(bytes, local, eol, sink, chunkSize);
        const std::string text = DecodeText(bytes, TextEncoding::Windows1251);
        return NumberTextToSink(text, options, eol, sink, chunkSize);
    }
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        break;
    }

    // UTF-16: numbered as UTF-8 in memory, then encoded back whole.
    std::string numbered;
    StreamNumberingOutcome outcome;
    {
        const std::string text = DecodeText(bytes, encoding);
        numbered.reserve(text.size() + text.size() / 4);
        StringSink keep(numbered);
        outcome = NumberTextToSink(text, options, eol, keep);
    }
    TextEncoding outputEncoding = encoding;
    const std::string encoded = EncodeText(numbered, outputEncoding);
    numbered = std::string();
    const std::size_t part = std::max<std::size_t>(chunkSize, 1);
    for (std::string_view rest = encoded; !rest.empty() && outcome.written;
         rest.remove_prefix(std::min(rest.size(), part)))
        outcome.written = sink.write(rest.substr(0, part));
    // The encoded bytes must outlive the sink's last write.
    if (!sink.finish())
        outcome.written = false;
    return outcome;
}

} // namespace torvane
