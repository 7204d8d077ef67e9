#include "StreamNumbering.h"

#include "TextCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace torvane {
namespace {

// Collects output in one reused buffer and hands it on whole. After the sink has refused once,
// everything is dropped.
class ChunkWriter
{
public:
    ChunkWriter(const ChunkSink& sink, std::size_t capacity)
        : sink_(sink), capacity_(std::max<std::size_t>(capacity, 1)),
          // Not value-initialised: a page of the buffer is touched only once output reaches it.
          buffer_(new char[capacity_])
    {
    }

    bool failed() const { return failed_; }

    std::size_t room() const { return capacity_ - used_; }

    // REQUIRES: bytes.size() <= room().
    void putFitting(std::string_view bytes)
    {
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    void put(std::string_view bytes)
    {
        while (bytes.size() > room()) {
            const std::size_t part = room();
            putFitting(bytes.substr(0, part));
            bytes.remove_prefix(part);
            if (!flush())
                return;
        }
        putFitting(bytes);
    }

    bool flush()
    {
        if (used_ > 0 && !failed_ && !sink_(std::string_view(buffer_.get(), used_)))
            failed_ = true;
        used_ = 0;
        return !failed_;
    }

private:
    const ChunkSink& sink_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

const char* FindOrEnd(const char* from, const char* end, char c)
{
    if (from == end)
        return end;
    const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return hit != nullptr ? static_cast<const char*>(hit) : end;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

} // namespace

StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, const ChunkSink& sink,
                                        std::size_t chunkSize)
{
    // Only right alignment needs the count, and counting is a pass of its own over the text.
    const bool needsCount = EffectiveAlignment(options.alignment) == NumberAlignment::Right;
    LineNumberer numberer(options, needsCount ? CountLines(text) : 0);
    ChunkWriter out(sink, chunkSize);
    std::uint64_t kept = 0;

    // Lines end at the nearer of the next CR and the next LF. Each of the two is searched for
    // again only once the scan has passed it, so a text without CR costs one search per line.
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* nextCr = FindOrEnd(p, end, '\r');
    const char* nextLf = FindOrEnd(p, end, '\n');
    while (p != end) {
        const char* lineEnd;
        const char* next;
        if (nextLf < nextCr) {
            lineEnd = nextLf;
            next = nextLf + 1;
        } else if (nextCr < nextLf) {
            lineEnd = nextCr;
            next = nextCr + 1 != end && nextCr[1] == '\n' ? nextCr + 2 : nextCr + 1;
        } else {
            lineEnd = end;
            next = end;
        }
        const std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        p = next;
        if (nextLf < p)
            nextLf = FindOrEnd(p, end, '\n');
        if (nextCr < p)
            nextCr = FindOrEnd(p, end, '\r');

        const LineNumberer::Action action = numberer.classify(line);
        if (action == LineNumberer::Action::Remove)
            continue;
        const std::string_view head =
            action == LineNumberer::Action::Number ? numberer.head() : std::string_view();
        if (head.size() + line.size() + eol.size() <= out.room()) {
            out.putFitting(head);
            out.putFitting(line);
            out.putFitting(eol);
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
    out.flush();
    return {{static_cast<std::int64_t>(kept), static_cast<std::int64_t>(numberer.numbered())},
            !out.failed()};
}

StreamNumberingOutcome NumberFileToSink(std::string_view bytes, const NumberingOptions& options,
                                        std::string_view eol, const ChunkSink& sink,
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
        if (!sink(kUtf8Bom))
            return {{}, false};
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
        outcome = NumberTextToSink(text, options, eol, [&numbered](std::string_view chunk) {
            numbered.append(chunk);
            return true;
        });
    }
    TextEncoding outputEncoding = encoding;
    const std::string encoded = EncodeText(numbered, outputEncoding);
    numbered = std::string();
    for (std::string_view rest = encoded; !rest.empty() && outcome.written;) {
        const std::size_t part = std::min(rest.size(), std::max<std::size_t>(chunkSize, 1));
        outcome.written = sink(rest.substr(0, part));
        rest.remove_prefix(part);
    }
    return outcome;
}

} // namespace torvane
