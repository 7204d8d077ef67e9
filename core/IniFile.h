#pragma once

#include "core/FileResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// An INI file read and written one key at a time, the way the Windows private-profile functions
// do it, or several keys in one replacement (WriteAll). It holds nothing but the file's name: every
// read opens the file anew and every write replaces it at once, so nothing is cached between
// calls.
//
// Layout rules:
// - A section starts at a line whose first non-blank character is "["; its name is what follows,
//   up to the first "]" (or the end of the line), without blanks at either end. What follows the
//   "]" is ignored.
// - A line whose first non-blank character is ";" is a comment; an empty or all-blank line is
//   blank. Any other line holding "=" is a key line: the key is what stands before the first "=",
//   without blanks (spaces, tabs) at either end, and the value is everything after it, verbatim -
//   nothing is trimmed, so "Key = v" has the value " v". A line without "=" is ignored.
// - Section and key names match without regard to ASCII case. The first matching section counts,
//   and in it the first matching key; later duplicates are never read nor written.
// - CR LF, LF and a lone CR all end a line. A UTF-8 byte-order mark at the start is skipped and
//   kept.
// - A file that begins with a UTF-16 byte-order mark (FF FE or FE FF, as Windows tools write it) is
//   read and written in UTF-16 with that mark, as the private-profile functions do; these rules
//   then apply to its characters. One whose bytes do not decode and encode back to themselves (an
//   odd length) is read but never written.
// - Only a regular file is read or written: anything else under the name (a FIFO, a device) is
//   opened without waiting, reads like a missing file and refuses every write.
//
// Writing keeps every other byte of the file as it was: other sections and keys, comments, blank
// lines, lines before the first section and the file's line breaks. A key that exists gets its new
// value in place; a new key goes after the last key line of its section (right after the section
// line when the section has none); a new section goes at the end of the file. An added line ends
// with the line break of the line it follows, or else with the file's first line break, or else
// (a new file) with CR LF. When something is added after a last line that has no line break,
// that line gets one first.
//
// Values are stored as given (UTF-8 from the program), unquoted. A line break inside a value would
// start a line of its own and could forge keys or sections, so each CR LF, CR or LF in a written
// value is stored as one blank. Names are trimmed of blanks; a name that cannot be stored so that
// it reads back (empty, holding CR or LF, a section name holding "]", a key name holding "=" or
// starting with "[" or ";") is refused with std::invalid_argument before the file is touched.
class IniFile
{
public:
    // fileName is the file's full name; the file need not exist.
    explicit IniFile(std::string fileName);

    // The key's value as UTF-8, or defaultValue when the file cannot be read or has no such section
    // or key. A value that is not valid UTF-8 is taken as Windows-1251. At most
    // kMaxTextValueLength characters are returned; a longer value is cut, never inside a
    // character.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // The key's value read as text with an empty default and converted by ParseInteger;
    // defaultValue when the key is missing or does not convert.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;

    // Sets the key's value, creating the file, the section and the key as needed. The file is
    // replaced atomically. Returns Ok, or the failure (with the system's reason) when the file
    // cannot be read back or written (a missing or read-only folder, a file the process may not
    // write, a directory in its place, a full disk); the file is then left exactly as it was.
    // Every such failure is shown as WriteErrorMessage().
    [[nodiscard]] FileResult WriteString(std::string_view section, std::string_view key,
                                         std::string_view value);

    // Writes the value's decimal text, with "-" when negative, as WriteString does.
    [[nodiscard]] FileResult WriteInteger(std::string_view section, std::string_view key,
                                          std::int32_t value);

    // Values gathered to be written together by WriteAll. Nothing is checked nor written while
    // they are gathered.
    class Batch
    {
    public:
        void WriteString(std::string_view section, std::string_view key, std::string_view value);
        void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

    private:
        friend class IniFile;
        struct Entry
        {
            std::string section;
            std::string key;
            std::string value;
        };
        std::vector<Entry> entries_;
    };

    // Sets every value of batch, in the order they were gathered, in one replacement of the file
    // (AtomicFileWriter, which tells the few files it must rewrite in place): the file ends exactly
    // as the same WriteString calls one after another would leave it, but a reader, or another
    // writer of the whole batch at the same time, sees either the old file or every new value,
    // never some of them. A name that cannot be stored is refused with
    // std::invalid_argument before the file is touched. Returns and leaves the file as
    // WriteString does: on a failure no value of the batch is written. An empty batch writes
    // nothing and returns Ok.
    [[nodiscard]] FileResult WriteAll(const Batch& batch);

    // The message for a write the file refused: "Unable to write to " and the file's name, without
    // the full stop the error box adds (see WithFullStop).
    std::string WriteErrorMessage() const;

private:
    std::string fileName_;
};

// Characters a read returns at most (the private-profile functions read into 2048 characters).
inline constexpr std::size_t kMaxTextValueLength = 2047;

// The integer conversion of the settings file (a signed 32-bit result):
// - blanks (code 32) at the start are skipped, no other character;
// - "-" or "+" may follow, and then only decimal digits, within -2^31 ... 2^31-1;
// - without a sign, "$", "x", "X", "0x" or "0X" starts one or more hexadecimal digits (either
//   case) whose value fits in 32 bits and is read as two's complement ("$FFFFFFFF" is -1);
// - otherwise decimal digits (leading zeros allowed) within the signed 32-bit range.
// Anything after the digits, a blank included, and a text without digits give nullopt.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// The steps of IniFile on a file's bytes held in memory. IniFile reads and writes the file around
// them; they are public so that the rules can be tested and fuzzed without a disk.
namespace ini {

// The raw bytes of the first matching key's value, or nullopt when there is none.
std::optional<std::string_view> FindValue(std::string_view content, std::string_view section,
                                          std::string_view key);

// content with the key set to value (line breaks in value stored as blanks), laid out as
// IniFile describes. Throws std::invalid_argument for a name that cannot be stored.
std::string WithValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

// A raw value as ReadString returns it: UTF-8 (Windows-1251 decoded when it is not valid UTF-8),
// cut after kMaxTextValueLength characters.
std::string TextOfValue(std::string_view raw);

// value as it is stored: each CR LF, CR or LF becomes one blank.
std::string StoredValue(std::string_view value);

} // namespace ini

} // namespace torvane
