// Feeds arbitrary bytes to the INI reader and writer and checks the promises IniFile.h makes:
// a read never fails and yields bounded UTF-8; a write that accepts its names reads back as
// stored, adds exactly the lines it should, leaves every other key alone and is idempotent.

#include "core/IniFile.h"
#include "core/TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Aborts so that the fuzzer keeps the input that broke a promise, with the promise named on
// standard error.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "ini_fuzzer: broken promise: %s\n", what);
        std::abort();
    }
}

// Lowers ASCII letters only; every other byte, UTF-8 included, stays as it is.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strips spaces and tabs from both ends; a text of nothing else gives an empty string.
std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Whether two names are the same the way the checks below expect the reader to match them: ends
// trimmed and ASCII case ignored, so "Option" and " OPTION " agree.
bool SameName(std::string_view a, std::string_view b)
{
    return Lower(Trim(a)) == Lower(Trim(b));
}

// Counted independently of the reader: CR LF, CR and LF each end a line; a last line without a
// break counts too.
std::size_t LineCount(std::string_view text)
{
    // A leading UTF-8 byte-order mark belongs to no line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            ++lines;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
    }
    // Example: "a\r\nb" counts one at the CR LF, skipping its LF, then one for the unended "b",
    // which makes 2.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        ++lines;
    return lines;
}

std::size_t Utf8Length(std::string_view text)
{
    std::size_t n = 0;
    // Counts each byte that is not a continuation byte (10xxxxxx), that is, the first byte of each
    // character.
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Case and space variants of one name, and a name with a bracket, test how the reader matches and
// parses names.
const std::vector<std::string> kSections = {"Option", "option", " OPTION ", "Other", "[x"};
const std::vector<std::string> kKeys = {"Left",  "Top",   "Width", "Height",  "Empty",
                                        "Align", "Befor", "After", " befor ", "k"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace torvane;
    FuzzedDataProvider input(data, size);
    // The first bytes choose the names, from the lists or free-form; the value and then the rest
    // of the bytes, as the file, follow.
    const bool freeNames = input.ConsumeBool();
    std::string section =
        kSections[input.ConsumeIntegralInRange<std::size_t>(0, kSections.size() - 1)];
    std::string key = kKeys[input.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
    if (freeNames) {
        section = input.ConsumeRandomLengthString(12);
        key = input.ConsumeRandomLengthString(12);
    }
    const std::string value = input.ConsumeRandomLengthString(64);
    const std::string content = input.ConsumeRemainingBytesAsString();

    for (const auto& s : kSections) {
        for (const auto& k : kKeys) {
            const auto raw = ini::FindValue(content, s, k);
            if (!raw)
                continue;
            const std::string text = ini::TextOfValue(*raw);
            Check(IsValidUtf8(text), "a value reads as valid UTF-8");
            Check(Utf8Length(text) <= kMaxTextValueLength, "a value is cut at 2047 characters");
            // Only text made of digits alone is held to converting back to the same number.
            if (const auto n = ParseInteger(text);
                n && text.find_first_not_of("0123456789") == std::string::npos)
                Check(ParseInteger(std::to_string(*n)) == n, "decimal text converts back");
        }
    }

    std::string updated;
    try {
        // A rejected name is an allowed outcome; the checks after this cover only writes that took
        // their names.
        updated = ini::WithValue(content, section, key, value);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    const std::string stored = ini::StoredValue(value);
    Check(stored.find_first_of("\r\n") == std::string::npos, "a stored value holds no break");
    const auto readBack = ini::FindValue(updated, section, key);
    Check(readBack && *readBack == stored, "a written value reads back as stored");
    Check(ini::WithValue(updated, section, key, value) == updated,
          "a second write changes nothing");

    const bool keyExisted = ini::FindValue(content, section, key).has_value();
    const std::size_t before = LineCount(content);
    const std::size_t after = LineCount(updated);
    // Writing a key that exists changes its line in place; a new key adds one line, or two when
    // its section has to be added too.
    Check(keyExisted ? after == before : (after == before + 1 || after == before + 2),
          "a write adds the key's line, and the section's when it is new, and nothing else");

    for (const auto& s : kSections) {
        for (const auto& k : kKeys) {
            // The written key, under any name the checks take as its own, may change; every other
            // pair must read the same before and after.
            if (SameName(s, section) && SameName(k, key))
                continue;
            Check(ini::FindValue(content, s, k) == ini::FindValue(updated, s, k),
                  "a write leaves every other key as it was");
        }
    }
    return 0;
}
