/*
 * Turns the argument list into a CommandLine and builds the help, version and usage texts.
 * ParseCommandLine walks the arguments once: a plain word, "-" or anything after "--" becomes the
 * one input, and a group of short options settles help or version at once. Each long option is
 * found in kOptions by its exact name or a unique prefix, read with its value by ReadLongOption
 * and applied by ApplyOption. --help or --version ends the walk; otherwise CheckCombination judges
 * the finished options last, since conflicting options can come in any order. Each refusal is a
 * thrown UsageError.
 */
#include "cli/CommandLine.h"

#include "core/OldLabel.h"
#include "core/TextCodec.h"
#include "core/Version.h"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>

namespace torvane {
namespace {

// One value per kOptions entry; ApplyOption's switch turns each into a change to the CommandLine.
enum class Option {
    Before,
    After,
    Empty,
    Align,
    Eol,
    Start,
    Step,
    Style,
    Pad,
    Width,
    Renumber,
    Output,
    Stats,
    Help,
    Version
};

// One row of kOptions: the long name without "--", its Option, and whether it takes a value.
struct OptionSpec
{
    std::string_view name;
    Option option;
    // True when the option needs a value, given after '=' or as the next argument; an option with
    // false here that is given a value with '=' is refused.
    bool takesValue;
};

// The array's size must match the 15 entries. A shortened name must fit one entry only: "--st"
// fits start, step, style and stats and is refused as ambiguous, while "--ste" means step and
// "--r" means renumber.
constexpr std::array<OptionSpec, 15> kOptions = {{
    {"before", Option::Before, true},
    {"after", Option::After, true},
    {"empty", Option::Empty, true},
    {"align", Option::Align, true},
    {"eol", Option::Eol, true},
    {"start", Option::Start, true},
    {"step", Option::Step, true},
    {"style", Option::Style, true},
    {"pad", Option::Pad, true},
    {"width", Option::Width, true},
    {"renumber", Option::Renumber, false},
    {"output", Option::Output, true},
    {"stats", Option::Stats, false},
    {"help", Option::Help, false},
    {"version", Option::Version, false},
}};

// The widest --width: far beyond any number's text, small enough that no head is absurd.
constexpr std::int64_t kWidestWidth = 1000;

// The option a name given after "--" stands for: itself, or the one option it abbreviates.
const OptionSpec& FindOption(std::string_view name, const std::string& argument)
{
    const OptionSpec* found = nullptr;
    int matches = 0;
    // An exact name returns at once; otherwise every entry that begins with the name is counted,
    // so "--e" (empty and eol) is ambiguous and "--em" means empty.
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name)
            return spec;
        // An empty name, as in "--=x", is a prefix of all 15 names and so is refused as ambiguous.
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

// The common message for a value an option cannot take, ending with what the option expects.
std::string InvalidValue(const OptionSpec& spec, const std::string& value,
                         const std::string& expected)
{
    return "invalid value '" + value + "' for --" + std::string(spec.name) + " (expected " +
           expected + ")";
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
        // The separator goes before each choice after the first, with " or " before the last:
        // {"number", "skip", "remove"} is listed as "number, skip or remove".
        listed += (index == 0 ? "" : index + 1 == static_cast<int>(choices.size()) ? " or " : ", ");
        listed += choice;
        ++index;
    }
    // Reached only when no choice matched, e.g. "invalid value 'up' for --align (expected left or
    // right)".
    throw UsageError(InvalidValue(spec, value, listed));
}

std::string Text(const OptionSpec& spec, const std::string& value)
{
    // Written into a UTF-8 file, bytes that are not UTF-8 would make it unreadable as UTF-8;
    // converted into another encoding they have no meaning at all.
    if (!IsValidUtf8(value))
        throw UsageError("the value of --" + std::string(spec.name) + " is not UTF-8 text");
    return value;
}

// A decimal integer with an optional sign, from lowest to highest, and not 0 unless zeroAllowed.
std::int64_t Integer(const OptionSpec& spec, const std::string& value, std::int64_t lowest,
                     std::int64_t highest, bool zeroAllowed = true)
{
    // A lone "+" and "+-5" keep their plus, so from_chars stops at the first character and the
    // value is refused; "+5" is read as 5.
    std::string_view digits = value;
    // from_chars takes a minus sign but no plus sign.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    std::int64_t number = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    // Each test refuses one case: an empty value; text that is no number or overflows 64 bits,
    // such as 9223372036854775808, which from_chars reports as out of range; extra characters, as
    // in "12x" or " 12"; a number outside lowest to highest; or 0 where zero is refused.
    if (digits.empty() || error != std::errc() || stop != end || number < lowest ||
        number > highest || (number == 0 && !zeroAllowed)) {
        throw UsageError(InvalidValue(spec, value,
                                      std::string(zeroAllowed ? "an" : "a non-zero") +
                                          " integer from " + std::to_string(lowest) + " to " +
                                          std::to_string(highest)));
    }
    return number;
}

// The option that argument (at index i, a long option) names, and its value; i moves past a
// value given as the next argument.
std::pair<const OptionSpec*, std::string> ReadLongOption(const std::vector<std::string>& arguments,
                                                         std::size_t& i)
{
    const std::string& argument = arguments[i];
    // The caller passes only arguments that start with "--", so body is the rest; without '=',
    // find gives npos and the whole body is the name.
    const std::string_view body = std::string_view(argument).substr(2);
    const std::size_t equals = body.find('=');
    const OptionSpec& spec = FindOption(body.substr(0, equals), argument);
    std::string value;
    if (equals != std::string_view::npos) {
        if (!spec.takesValue)
            throw UsageError("option '--" + std::string(spec.name) + "' doesn't allow an argument");
        // Everything after the first '=' is the value, further '=' signs included; "--before="
        // gives an empty prefix.
        value = std::string(body.substr(equals + 1));
    } else if (spec.takesValue) {
        // Without '=', the next argument is the value whatever it looks like, so "--start -5"
        // gives -5; at the end of the list there is none to take.
        if (i + 1 == arguments.size())
            throw UsageError("option '--" + std::string(spec.name) + "' requires an argument");
        value = arguments[++i];
    }
    return {&spec, value};
}

// Short options, as getopt reads a group of them: the first of -h and -V wins.
CommandLine::Request ReadShortOptions(std::string_view argument)
{
    // The first letter decides: h or V returns its request and any other letter is refused, so
    // "-Vh" asks for the version and "-xh" is an error.
    for (const char letter : argument.substr(1)) {
        if (letter == 'h' || letter == 'V')
            return letter == 'h' ? CommandLine::Request::Help : CommandLine::Request::Version;
        throw UsageError("invalid option -- '" + std::string(1, letter) + "'");
    }
    return CommandLine::Request::Number;
}

// Sets what one option says. Returns false for --help and --version, after which the rest is
// not read: the first of them wins, as with other tools.
bool ApplyOption(CommandLine& line, const OptionSpec& spec, const std::string& value)
{
    using Limits = std::numeric_limits<std::int64_t>;
    NumberingOptions& options = line.options;
    switch (spec.option) {
    case Option::Before:
        options.prefix = Text(spec, value);
        break;
    case Option::After:
        options.suffix = Text(spec, value);
        break;
    case Option::Empty: {
        // The words in the order of the modes they name.
        constexpr EmptyLineMode kModes[] = {EmptyLineMode::Number, EmptyLineMode::Skip,
                                            EmptyLineMode::Delete};
        options.emptyLineMode = kModes[Choose(spec, value, {"number", "skip", "remove"})];
        break;
    }
    case Option::Align: {
        constexpr NumberAlignment kAlignments[] = {NumberAlignment::Left, NumberAlignment::Right};
        options.alignment = kAlignments[Choose(spec, value, {"left", "right"})];
        break;
    }
    case Option::Eol: {
        // A later option replaces an earlier one, so "--eol lf --eol auto" ends with no forced
        // break, an empty optional.
        const int kind = Choose(spec, value, {"auto", "crlf", "lf"});
        if (kind == 0)
            line.eol.reset();
        else
            line.eol = kind == 1 ? "\r\n" : "\n";
        break;
    }
    case Option::Start:
        // The whole 64-bit range is allowed, so only parsing can refuse a start.
        options.firstNumber = Integer(spec, value, Limits::min(), Limits::max());
        break;
    case Option::Step:
        // A step of 0 is refused; a negative step counts down.
        options.step = Integer(spec, value, Limits::min(), Limits::max(), false);
        break;
    case Option::Style: {
        constexpr NumberStyle kStyles[] = {NumberStyle::Decimal, NumberStyle::Roman,
                                           NumberStyle::UpperRoman, NumberStyle::Alpha,
                                           NumberStyle::UpperAlpha};
        options.style =
            kStyles[Choose(spec, value, {"decimal", "roman", "ROMAN", "alpha", "ALPHA"})];
        break;
    }
    case Option::Pad: {
        constexpr NumberPadding kPaddings[] = {NumberPadding::Spaces, NumberPadding::Zeros};
        options.padding = kPaddings[Choose(spec, value, {"space", "zero"})];
        break;
    }
    case Option::Width:
        // The value lies between 1 and kWidestWidth, so narrowing it to int keeps it unchanged.
        options.minimumWidth = static_cast<int>(Integer(spec, value, 1, kWidestWidth));
        break;
    case Option::Renumber:
        options.renumber = true;
        break;
    case Option::Output:
        // Catches "--output=", whose value after the '=' is empty.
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
    // Returning false makes ParseCommandLine stop before CheckCombination, so "--pad zero --style
    // roman --help" still gives the help.
    case Option::Help:
        line.request = CommandLine::Request::Help;
        return false;
    case Option::Version:
        line.request = CommandLine::Request::Version;
        return false;
    }
    // Every other option lets the walk go on.
    return true;
}

// Refuses options that cannot go together, whatever their order.
void CheckCombination(const NumberingOptions& options)
{
    // Checked after all arguments, so "--style roman --pad zero" and "--pad zero --style roman"
    // are refused alike.
    if (options.padding == NumberPadding::Zeros && options.style != NumberStyle::Decimal)
        throw UsageError("--pad zero goes with --style decimal only");
    // When SuffixJoinsNumber holds for this --after text and style, the message says either that a
    // text is needed or which first characters the text must avoid under the style.
    if (options.renumber && SuffixJoinsNumber(options.suffix, options.style)) {
        if (options.suffix.empty())
            throw UsageError("--renumber needs an --after text, to tell where an old number ends");
        const bool roman =
            options.style == NumberStyle::Roman || options.style == NumberStyle::UpperRoman;
        throw UsageError(std::string("--renumber needs an --after text that does not start with ") +
                         (options.style == NumberStyle::Decimal ? "a digit"
                          : roman                               ? "a letter of a roman numeral"
                                                                : "a letter") +
                         ", to tell where an old number ends");
    }
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // Only one input is allowed; haveInput records that it has been seen, even when it was an
    // empty argument.
    bool haveInput = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An argument is the input when options have ended, when it is "-" or empty, or when it
        // does not start with '-'; a second such argument is an extra operand.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            if (haveInput)
                throw UsageError("extra operand '" + argument + "'");
            line.input = argument;
            haveInput = true;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument[1] != '-') {
            // A short option ends the walk at once: later arguments are not read and
            // CheckCombination is not run.
            line.request = ReadShortOptions(argument);
            return line;
        } else if (const auto [spec, value] = ReadLongOption(arguments, i);
                   !ApplyOption(line, *spec, value)) {
            return line;
        }
    }
    // Reached only when neither help nor version was asked for.
    CheckCombination(line.options);
    return line;
}

std::string HelpText()
{
    // Names the break that --eol auto writes when the input holds none, as the help text states.
    const std::string systemBreak = kSystemLineBreak == "\n" ? "LF" : "CR LF";
    // Built at each call so that the --eol entry can name the system's line break.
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
           "  --align SIDE         right (default): pad numbers on the left to the width\n"
           "                         of the widest number the count of lines allows,\n"
           "                         empty lines counted; left: no padding\n"
           "  --start N            number from N (default: 1), any integer from\n"
           "                         -9223372036854775808 to 9223372036854775807; a\n"
           "                         minus sign counts in the width of right alignment\n"
           "  --step N             add N from one number to the next (default: 1), any\n"
           "                         integer but 0 in the same range; a negative N counts\n"
           "                         down. Under another step than 1 a number outside\n"
           "                         that range stops the run\n"
           "  --style STYLE        decimal (default); roman (i, ii, ..., mmmcmxcix) or\n"
           "                         ROMAN (I, II, ...) for 1 to 3999; alpha (a, b, ...,\n"
           "                         z, aa, ab, ...) or ALPHA (A, B, ...) from 1 up. A\n"
           "                         number the style cannot write stops the run\n"
           "  --pad KIND           right alignment pads with space (default) or zero;\n"
           "                         zeros go behind a minus sign (-01), and only with\n"
           "                         decimal numbers\n"
           "  --width N            right-aligned numbers are at least N wide (1 to\n"
           "                         1000); a wider number widens them all\n"
           "  --renumber           take the old label off each line before numbering\n"
           "                         it: spaces, the --before text, spaces, a number in\n"
           "                         the --style (any number) and the --after text\n"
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
           "A run that stops at a line names it and writes nothing, except from a pipe\n"
           "under left alignment, which is numbered as it arrives: the lines before the\n"
           "one that stops it are written. --pad and --width do not change left\n"
           "alignment.\n"
           "\n"
           "With --renumber every line that --empty numbers must start with an old label,\n"
           "or nothing is written; --empty then applies to what remains of a line, and\n"
           "under --empty remove right alignment counts only the lines that remain. An\n"
           "--after text that ends in blanks also matches without them at the end of a\n"
           "line. A pipe is read whole before anything is written.\n"
           "\n"
           "Exit status: 0 on success, and also when the reader of the output stops\n"
           "reading early (as head does; the rest is not written and nothing is said);\n"
           "1 when a file cannot be read or written, or a line stops the run; 2 when the\n"
           "command line is wrong.\n";
}

std::string VersionText()
{
    // The same license name appears twice in the license line.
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
    // The short hint shown for a wrong command line, without the list of options.
    return "Usage: torvane-number [OPTION]... [FILE]\n"
           "Try 'torvane-number --help' for more information.\n";
}

} // namespace torvane
