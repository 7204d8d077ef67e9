#include "cli/CommandLine.h"

#include "core/TextCodec.h"
#include "core/Version.h"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace torvane {
namespace {

enum class Option { Before, After, Empty, Align, Eol, Start, Output, Stats, Help, Version };

struct OptionSpec
{
    std::string_view name;
    Option option;
    bool takesValue;
};

constexpr std::array<OptionSpec, 10> kOptions = {{
    {"before", Option::Before, true},
    {"after", Option::After, true},
    {"empty", Option::Empty, true},
    {"align", Option::Align, true},
    {"eol", Option::Eol, true},
    {"start", Option::Start, true},
    {"output", Option::Output, true},
    {"stats", Option::Stats, false},
    {"help", Option::Help, false},
    {"version", Option::Version, false},
}};

// The option a name given after "--" stands for: itself, or the one option it abbreviates.
const OptionSpec& FindOption(std::string_view name, const std::string& argument)
{
    const OptionSpec* found = nullptr;
    int matches = 0;
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name)
            return spec;
        if (spec.name.substr(0, name.size()) == name) {
            found = &spec;
            ++matches;
        }
    }
    if (matches == 0)
        throw UsageError("unrecognized option '" + argument + "'");
    if (matches > 1)
        throw UsageError("option '" + argument + "' is ambiguous");
    return *found;
}

// The index of value among choices, for an option whose value names one of them.
int Choose(const OptionSpec& spec, const std::string& value,
           std::initializer_list<std::string_view> choices)
{
    int index = 0;
    std::string listed;
    for (const std::string_view choice : choices) {
        if (value == choice)
            return index;
        listed += (index == 0 ? "" : index + 1 == static_cast<int>(choices.size()) ? " or " : ", ");
        listed += choice;
        ++index;
    }
    throw UsageError("invalid value '" + value + "' for --" + std::string(spec.name) +
                     " (expected " + listed + ")");
}

std::string Text(const OptionSpec& spec, const std::string& value)
{
    // Written into a UTF-8 file, bytes that are not UTF-8 would make it unreadable as UTF-8;
    // converted into another encoding they have no meaning at all.
    if (!IsValidUtf8(value))
        throw UsageError("the value of --" + std::string(spec.name) + " is not UTF-8 text");
    return value;
}

// A decimal integer with an optional sign, within the signed 64-bit range.
std::int64_t Integer(const OptionSpec& spec, const std::string& value)
{
    std::string_view digits = value;
    // from_chars takes a minus sign but no plus sign.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    std::int64_t number = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    if (digits.empty() || error != std::errc() || stop != end) {
        using Limits = std::numeric_limits<std::int64_t>;
        throw UsageError("invalid value '" + value + "' for --" + std::string(spec.name) +
                         " (expected an integer from " + std::to_string(Limits::min()) + " to " +
                         std::to_string(Limits::max()) + ")");
    }
    return number;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool haveInput = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            if (haveInput)
                throw UsageError("extra operand '" + argument + "'");
            line.input = argument;
            haveInput = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument[1] != '-') {
            // Short options, as getopt reads a group of them: the first of -h and -V wins.
            for (const char letter : std::string_view(argument).substr(1)) {
                if (letter == 'h' || letter == 'V') {
                    line.request =
                        letter == 'h' ? CommandLine::Request::Help : CommandLine::Request::Version;
                    return line;
                }
                throw UsageError("invalid option -- '" + std::string(1, letter) + "'");
            }
        }

        const std::string_view body = std::string_view(argument).substr(2);
        const std::size_t equals = body.find('=');
        const OptionSpec& spec = FindOption(body.substr(0, equals), argument);
        std::string value;
        if (equals != std::string_view::npos) {
            if (!spec.takesValue)
                throw UsageError("option '--" + std::string(spec.name) +
                                 "' doesn't allow an argument");
            value = std::string(body.substr(equals + 1));
        } else if (spec.takesValue) {
            if (i + 1 == arguments.size())
                throw UsageError("option '--" + std::string(spec.name) + "' requires an argument");
            value = arguments[++i];
        }

        switch (spec.option) {
        case Option::Before:
            line.options.prefix = Text(spec, value);
            break;
        case Option::After:
            line.options.suffix = Text(spec, value);
            break;
        case Option::Empty: {
            // The words in the order of the modes they name.
            constexpr EmptyLineMode kModes[] = {EmptyLineMode::Number, EmptyLineMode::Skip,
                                                EmptyLineMode::Delete};
            line.options.emptyLineMode = kModes[Choose(spec, value, {"number", "skip", "remove"})];
            break;
        }
        case Option::Align: {
            constexpr NumberAlignment kAlignments[] = {NumberAlignment::Left,
                                                       NumberAlignment::Right};
            line.options.alignment = kAlignments[Choose(spec, value, {"left", "right"})];
            break;
        }
        case Option::Eol:
            switch (Choose(spec, value, {"auto", "crlf", "lf"})) {
            case 0:
                line.eol.reset();
                break;
            case 1:
                line.eol = "\r\n";
                break;
            default:
                line.eol = "\n";
                break;
            }
            break;
        case Option::Start:
            line.options.firstNumber = Integer(spec, value);
            break;
        case Option::Output:
            if (value.empty())
                throw UsageError("the value of --output is an empty file name");
            // "-" names standard output, as it names standard input.
            if (value == "-")
                line.output.reset();
            else
                line.output = value;
            break;
        case Option::Stats:
            line.stats = true;
            break;
        case Option::Help:
            // The first of --help and --version wins, as with other tools; the rest is not read.
            line.request = CommandLine::Request::Help;
            return line;
        case Option::Version:
            line.request = CommandLine::Request::Version;
            return line;
        }
    }
    return line;
}

std::string HelpText()
{
    const std::string systemBreak = kSystemLineBreak == "\n" ? "LF" : "CR LF";
    return "Usage: torvane-number [OPTION]... [FILE]\n"
           "Number the lines of FILE, or of standard input when FILE is absent or -.\n"
           "Every line of the result ends with a line break.\n"
           "\n"
           "Options:\n"
           "  --before TEXT        write TEXT before each number (default: nothing)\n"
           "  --after TEXT         write TEXT after each number (default: \". \")\n"
           "  --empty MODE         what happens to empty lines: number (default), skip\n"
           "                         (kept, not numbered) or remove; a line of blanks and\n"
           "                         control characters only counts as empty\n"
           "  --align SIDE         right (default): pad numbers with spaces on the left to\n"
           "                         the width of the widest number the count of lines\n"
           "                         allows, empty lines counted; left: no padding\n"
           "  --start N            number from N (default: 1), any integer from\n"
           "                         -9223372036854775808 to 9223372036854775807; a\n"
           "                         minus sign counts in the width of right alignment\n"
           "  --eol KIND           line break after every line: auto (default) keeps the\n"
           "                         first break the input holds (CR LF, LF or CR), or\n"
           "                         writes " +
           systemBreak +
           " when it holds none; crlf or lf force one\n"
           "  --output FILE        replace FILE with the result once all of it is written\n"
           "                         (FILE may be the input; a device, a pipe or - is\n"
           "                         written as it is); default: standard output\n"
           "  --stats              report the line counts on standard error\n"
           "  -h, --help           display this help and exit\n"
           "  -V, --version        output version information and exit\n"
           "\n"
           "Lines end at CR LF, LF or CR. The result keeps the input's encoding (UTF-8,\n"
           "UTF-8 or UTF-16 with a byte-order mark, or Windows-1251); TEXT is UTF-8. A\n"
           "Windows-1251 input whose TEXT that code page cannot hold is written as UTF-8.\n"
           "A message about a file ends with the system's reason for the failure.\n"
           "\n"
           "Exit status: 0 on success, and also when the reader of the output stops\n"
           "reading early (as head does; the rest is not written and nothing is said);\n"
           "1 when a file cannot be read or written; 2 when the command line is wrong.\n";
}

std::string VersionText()
{
    const std::string license(kLicense);
    std::string text = "torvane-number (Torvane) " + std::string(kVersion) + "\n";
    text += std::string(kCopyright) + "\n";
    text += "License " + license + ": <https://opensource.org/licenses/" + license + ">\n";
    text += "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n";
    return text;
}

std::string UsageHint()
{
    return "Usage: torvane-number [OPTION]... [FILE]\n"
           "Try 'torvane-number --help' for more information.\n";
}

} // namespace torvane
