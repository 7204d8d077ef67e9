#include "core/NumberFile.h"

#include "core/TextCodec.h"
#include "core/TextLines.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace torvane {
namespace {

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

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string_view FirstUtf16LineBreak(std::string_view bytes, bool littleEndian)
{
    const auto unit = [bytes, littleEndian](std::size_t at) -> char32_t {
        const auto byte = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        return littleEndian ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1);
    };
    // The mark takes the first unit; a stray byte after the last whole unit is none.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 1; i < units; ++i) {
        if (const char32_t u = unit(2 * i); IsLineBreakCharacter(u))
            return LineBreakStartingWith(u, i + 1 < units ? unit(2 * i + 2) : 0);
    }
    return {};
}

} // namespace

std::string_view FirstLineBreakOfFile(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16LeBom))
        return FirstUtf16LineBreak(bytes, true);
    if (bytes.starts_with(kUtf16BeBom))
        return FirstUtf16LineBreak(bytes, false);
    return FirstLineBreak(bytes);
}

StreamNumberingOutcome NumberFileToSink(std::string_view bytes, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize)
{
    // Every byte-order mark starts with one of these bytes. Without one, a prefix and suffix of
    // ASCII give the same bytes whether the file is UTF-8 or Windows-1251, so the validation of
    // the whole file that tells the two apart can be left out.
    const bool mayHaveMark =
        !bytes.empty() &&
        (bytes[0] == kUtf8Bom[0] || bytes[0] == kUtf16LeBom[0] || bytes[0] == kUtf16BeBom[0]);
    if (!mayHaveMark && IsAscii(options.prefix) && IsAscii(options.suffix))
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);

    const TextEncoding encoding = DetectEncoding(bytes);
    switch (encoding) {
    case TextEncoding::Utf8:
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);
    case TextEncoding::Utf8Bom:
        // The mark belongs to the file, not to its first line: it stays in front of the number.
        bytes.remove_prefix(std::min(bytes.size(), kUtf8Bom.size()));
        return NumberTextToSink(bytes, options, eol, sink, chunkSize, BestStreamVectorPath(),
                                kUtf8Bom);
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

    // UTF-16: numbered as UTF-8 in memory, then encoded back whole, with a stray byte after it.
    const std::string_view stray = StrayByte(bytes, encoding);
    bytes.remove_suffix(stray.size());
    std::string numbered;
    StreamNumberingOutcome outcome;
    {
        const std::string text = DecodeText(bytes, encoding);
        numbered.reserve(text.size() + text.size() / 4);
        StringSink keep(numbered);
        outcome = NumberTextToSink(text, options, eol, keep);
    }
    if (outcome.stop) {
        outcome.written = sink.finish();
        return outcome;
    }
    TextEncoding outputEncoding = encoding;
    const std::string encoded = EncodeText(numbered, outputEncoding);
    numbered = std::string();
    const std::size_t part = std::max<std::size_t>(chunkSize, 1);
    for (std::string_view rest = encoded; !rest.empty() && outcome.written;
         rest.remove_prefix(std::min(rest.size(), part)))
        outcome.written = sink.write(rest.substr(0, part));
    if (!stray.empty() && outcome.written)
        outcome.written = sink.write(stray);
    // The encoded bytes must outlive the sink's last write.
    if (!sink.finish())
        outcome.written = false;
    return outcome;
}

} // namespace torvane
