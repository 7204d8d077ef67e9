#include "core/IniFile.h"

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/TextCodec.h"
#include "core/TextLines.h"
#include "core/os/File.h"

#include <algorithm>
#include <stdexcept>

namespace torvane {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// One line of the file as offsets into it: [begin, contentEnd) is its text, [contentEnd, end) its
// line break (empty on a last line without one).
struct Line
{
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
};

class LineReader
{
public:
    explicit LineReader(std::string_view text)
        : text_(text), pos_(text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0)
    {}

    bool next(Line& line)
    {
        if (pos_ >= text_.size())
            return false;
        line.begin = pos_;
        const LineBreakAt lineBreak = FindLineBreak(text_, pos_);
        line.contentEnd = lineBreak.at;
        line.end = lineBreak.at + lineBreak.text.size();
        pos_ = line.end;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_;
};

enum class LineKind { Blank, Comment, Section, Key, Other };

struct ClassifiedLine
{
    LineKind kind = LineKind::Blank;
    std::string_view name;      // section or key name, trimmed
    std::size_t valueBegin = 0; // key lines: offset of the first byte after "="
};

ClassifiedLine Classify(std::string_view text, const Line& line)
{
    ClassifiedLine result;
    const std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
    std::size_t first = 0;
    while (first < content.size() && IsBlank(content[first]))
        ++first;
    if (first == content.size())
        return result;
    if (content[first] == ';') {
        result.kind = LineKind::Comment;
        return result;
    }
    if (content[first] == '[') {
        const std::string_view rest = content.substr(first + 1);
        result.kind = LineKind::Section;
        result.name = Trimmed(rest.substr(0, rest.find(']')));
        return result;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        result.kind = LineKind::Other;
        return result;
    }
    result.kind = LineKind::Key;
    result.name = Trimmed(content.substr(0, equals));
    result.valueBegin = line.begin + equals + 1;
    return result;
}

bool HasLineBreak(std::string_view name)
{
    return !FirstLineBreak(name).empty();
}

std::string_view CheckedSectionName(std::string_view section)
{
    const std::string_view name = Trimmed(section);
    if (name.empty() || HasLineBreak(name) || name.find(']') != std::string_view::npos)
        throw std::invalid_argument("INI section name cannot be stored: \"" + std::string(section) +
                                    "\"");
    return name;
}

std::string_view CheckedKeyName(std::string_view key)
{
    const std::string_view name = Trimmed(key);
    if (name.empty() || HasLineBreak(name) || name.find('=') != std::string_view::npos ||
        name.front() == '[' || name.front() == ';')
        throw std::invalid_argument("INI key name cannot be stored: \"" + std::string(key) + "\"");
    return name;
}

// The line break the file already uses, so that added lines match it.
std::string_view LineBreakOf(std::string_view content)
{
    const std::string_view first = FirstLineBreak(content);
    return first.empty() ? "\r\n" : first;
}

// Offset just past the last byte of the first n characters of valid UTF-8.
std::size_t Utf8PrefixBytes(std::string_view utf8, std::size_t n)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) != 0x80) {
            if (characters == n)
                return i;
            ++characters;
        }
    }
    return utf8.size();
}

} // namespace

namespace ini {

std::optional<std::string_view> FindValue(std::string_view content, std::string_view section,
                                          std::string_view key)
{
    const std::string_view sectionName = Trimmed(section);
    const std::string_view keyName = Trimmed(key);
    LineReader reader(content);
    Line line;
    bool inSection = false;
    while (reader.next(line)) {
        const ClassifiedLine c = Classify(content, line);
        if (c.kind == LineKind::Section) {
            if (inSection)
                return std::nullopt; // only the first matching section is searched
            inSection = SameName(c.name, sectionName);
        } else if (inSection && c.kind == LineKind::Key && SameName(c.name, keyName)) {
            return content.substr(c.valueBegin, line.contentEnd - c.valueBegin);
        }
    }
    return std::nullopt;
}

std::string StoredValue(std::string_view value)
{
    std::string stored;
    stored.reserve(value.size());
    for (std::size_t at = 0;;) {
        const LineBreakAt lineBreak = FindLineBreak(value, at);
        stored.append(value.substr(at, lineBreak.at - at));
        if (lineBreak.text.empty())
            return stored;
        stored += ' ';
        at = lineBreak.at + lineBreak.text.size();
    }
}

std::string WithValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value)
{
    const std::string_view sectionName = CheckedSectionName(section);
    const std::string_view keyName = CheckedKeyName(key);
    const std::string stored = StoredValue(value);
    std::string_view lineBreak = LineBreakOf(content);

    LineReader reader(content);
    Line line;
    bool inSection = false;
    bool sectionFound = false;
    Line anchor; // the line a new key goes after
    Line last;   // the last line, once the whole file has been read
    while (reader.next(line)) {
        last = line;
        const ClassifiedLine c = Classify(content, line);
        if (c.kind == LineKind::Section) {
            if (inSection)
                break;
            if (SameName(c.name, sectionName)) {
                inSection = sectionFound = true;
                anchor = line;
            }
        } else if (inSection && c.kind == LineKind::Key) {
            if (SameName(c.name, keyName)) {
                std::string result;
                result.reserve(content.size() + stored.size());
                result.append(content.substr(0, c.valueBegin));
                result.append(stored);
                result.append(content.substr(line.contentEnd));
                return result;
            }
            anchor = line;
        }
    }

    std::string added;
    std::size_t at = content.size();
    if (sectionFound) {
        at = anchor.end;
        if (anchor.contentEnd == anchor.end) {
            added.append(lineBreak);
        } else {
            // The new line ends like the one before it: a lone CR of another style could join an
            // LF that follows into one CR LF break and swallow the user's blank line.
            lineBreak = content.substr(anchor.contentEnd, anchor.end - anchor.contentEnd);
        }
    } else {
        const std::size_t bodyBegin =
            content.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
        if (last.contentEnd != last.end)
            lineBreak = content.substr(last.contentEnd, last.end - last.contentEnd);
        else if (content.size() > bodyBegin)
            added.append(lineBreak); // the last line had none
        added.append("[").append(sectionName).append("]").append(lineBreak);
    }
    added.append(keyName).append("=").append(stored).append(lineBreak);

    std::string result;
    result.reserve(content.size() + added.size());
    result.append(content.substr(0, at));
    result.append(added);
    result.append(content.substr(at));
    return result;
}

std::string TextOfValue(std::string_view raw)
{
    if (IsValidUtf8(raw))
        return std::string(raw.substr(0, Utf8PrefixBytes(raw, kMaxTextValueLength)));
    // Windows-1251 has one byte per character.
    return DecodeText(raw.substr(0, kMaxTextValueLength), TextEncoding::Windows1251);
}

} // namespace ini

namespace {

// A settings file's text as UTF-8, with what it takes to write it back as it came.
struct IniText
{
    std::string content;
    TextEncoding encoding = TextEncoding::Utf8;
    // A UTF-16 file of an odd length ends in a byte that is no character: it is kept aside and
    // put back at the end, so that a stray byte (an LF a script appended) neither hides the file's
    // keys nor makes every write fail.
    std::string strayByte;
    // False when the file's bytes would not come back from content: rewriting it would change
    // bytes the program never meant to touch.
    bool writable = true;
};

// Reads the file; the failure when it cannot be read (missing, not a regular file, no access).
FileResult ReadIniText(const std::string& fileName, IniText& text)
{
    std::string bytes;
    if (const FileResult read = ReadWholeFile(fileName, bytes); !read.ok())
        return read;
    // Windows tools write UTF-16 behind its byte-order mark, and the private-profile functions
    // then read and write the file in UTF-16; any other file is 8-bit.
    const std::string_view head(bytes.data(), std::min<std::size_t>(bytes.size(), 2));
    if (head == kUtf16LeBom || head == kUtf16BeBom) {
        text.encoding = head == kUtf16LeBom ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
        text.strayByte = StrayByte(bytes, text.encoding);
        bytes.resize(bytes.size() - text.strayByte.size());
        text.content = DecodeText(bytes, text.encoding);
        TextEncoding encoding = text.encoding;
        text.writable = EncodeText(text.content, encoding) == bytes;
    } else {
        text.content = std::move(bytes);
        text.encoding = TextEncoding::Utf8;
    }
    return {};
}

} // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    IniText text;
    if (!ReadIniText(fileName_, text).ok())
        return std::string(defaultValue);
    const std::string& content = text.content;
    const auto raw = ini::FindValue(content, section, key);
    if (!raw)
        return std::string(defaultValue);
    return ini::TextOfValue(*raw);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    return ParseInteger(ReadString(section, key, "")).value_or(defaultValue);
}

FileResult IniFile::WriteString(std::string_view section, std::string_view key,
                                std::string_view value)
{
    Batch batch;
    batch.WriteString(section, key, value);
    return WriteAll(batch);
}

FileResult IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

void IniFile::Batch::WriteString(std::string_view section, std::string_view key,
                                 std::string_view value)
{
    entries_.push_back({std::string(section), std::string(key), std::string(value)});
}

void IniFile::Batch::WriteInteger(std::string_view section, std::string_view key,
                                  std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

FileResult IniFile::WriteAll(const Batch& batch)
{
    if (batch.entries_.empty())
        return {};
    IniText text;
    // A file that exists but cannot be read (a FIFO, a device, no access) must not be replaced by
    // one holding only these keys.
    if (const FileResult read = ReadIniText(fileName_, text); !read.ok()) {
        if (!read.reason.isMissingFile())
            return read;
        text = IniText{};
    }
    // Rewriting it would change bytes the program never meant to touch: the program's own refusal.
    if (!text.writable)
        return {FileStatus::CannotCreate, {}};
    // Every value goes in before anything is written, so that a refused name leaves the file alone
    // and the file is replaced once, with all of them.
    std::string updated = std::move(text.content);
    for (const Batch::Entry& entry : batch.entries_)
        updated = ini::WithValue(updated, entry.section, entry.key, entry.value);
    if (text.encoding != TextEncoding::Utf8) {
        // The text came from UTF-16 and goes back in it, its byte-order mark first.
        TextEncoding encoding = text.encoding;
        updated = EncodeText(updated, encoding) + text.strayByte;
    }
    return ReplaceFileContents(fileName_, updated, TargetPolicy::RegularFilesOnly);
}

std::string IniFile::WriteErrorMessage() const
{
    return "Unable to write to " + fileName_;
}

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return std::nullopt;

    bool negative = false;
    bool hex = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    } else if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hex = true;
        ++i;
    } else if (text[i] == '0' && i + 1 < text.size() &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;

    // Accumulated in 64 bits; every step stops before the value can leave 0 ... 2^32.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (hex)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (negative)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    return static_cast<std::int32_t>(value);
}

} // namespace torvane
