#pragma once

#include "core/Numbering.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// The line break of an output whose input holds none: the system's own.
#if defined(_WIN32)
inline constexpr std::string_view kSystemLineBreak = "\r\n";
#else
inline constexpr std::string_view kSystemLineBreak = "\n";
#endif

// What the command line asks for. The defaults are the program's first-run settings.
struct CommandLine
{
    enum class Request { Number, Help, Version };

    Request request = Request::Number;
    NumberingOptions options; // prefix and suffix as given: UTF-8
    // The line break written after every line; absent (--eol auto): the input's own.
    std::optional<std::string> eol;
    std::string input = "-";           // "-" is standard input
    std::optional<std::string> output; // absent (or "-" given): standard output
    bool stats = false;
};

// A command line that cannot be followed; what() says why in one line.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name (UTF-8). Long options take their value as the next
// argument or after "="; a unique abbreviation of an option's name is accepted; "-h" and "-V" stand
// for --help and --version, also grouped ("-hV"); "--" ends the options. Throws UsageError for an
// unknown or ambiguous option, a missing or invalid value (a --start or --step outside the signed
// 64-bit range, a --step of 0, a --width outside 1 to 1000 included), a TEXT that is not UTF-8,
// more than one FILE, or options that do not go together (--pad zero with another style than
// decimal; --renumber with an --after text after which the end of a number could not be told).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string HelpText();

// The text of --version: the program, its version, the copyright and the licence.
std::string VersionText();

// The short text shown under a usage error.
std::string UsageHint();

} // namespace torvane
