/*
 * Checks the help window's content and behaviour: the help text's lines and the room left for its
 * header, that each command the text quotes with its key is in the command table under that key,
 * the padded date line, the link targets and hints, where the window is first placed, and the
 * ASCII-only lower-casing. Link clicks go to a TargetOpener that only records the targets it is
 * given, so nothing is opened.
 */
#include "window/HelpContent.h"
#include "window/MainCommands.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace torvane {
namespace {

TEST(HelpContentTest, TheHelpTextLeavesItsFirstFiveLinesToTheHeader)
{
    const auto lines = HelpTextLines();
    // Forty lines in all, and the header drawn over the text takes the room of the five empty
    // lines at the top.
    ASSERT_EQ(lines.size(), 40u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].empty()) << "line " << i + 1;
    EXPECT_EQ(lines[5], "     Программа предназначена для нумерования строк ");
}

TEST(HelpContentTest, EveryCommandTheHelpNamesIsInTheCommandTableWithItsKey)
{
    std::string text;
    for (const std::string_view line : HelpTextLines())
        text += std::string(line) + " ";
    // Matches a double-quoted name followed by one space and a bracketed key. Group 1 is the name
    // and group 2 is the key without its brackets. It searches the help lines joined above, with a
    // space after each line.
    const std::regex named("\"([^\"]*) \\(([^()]+)\\)\"");
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
         it != std::sregex_iterator(); ++it) {
        // The text wraps inside a name; its words are what counts.
        const std::string command =
            std::regex_replace(std::string((*it)[1]), std::regex(" +"), " ");
        const std::string key = (*it)[2];
        bool found = false;
        for (const CommandEntry& entry : kCommands) {
            if (AccessibleName(entry) == command) {
                found = true;
                EXPECT_EQ(AccessibleDescription(entry), key) << command;
                // A functionKey of 0 stands for the close command's Alt+F4, and any other n stands
                // for the key Fn, so the table's key and the help text's key must agree.
                EXPECT_EQ(entry.functionKey == 0 ? "Alt+F4"
                                                 : "F" + std::to_string(entry.functionKey),
                          key);
            }
        }
        EXPECT_TRUE(found) << "no command \"" << command << "\"";
        keys.insert(key);
    }
    // The help text quotes each of these eight keys at least once and quotes no other key.
    EXPECT_EQ(keys, (std::set<std::string>{"Alt+F4", "F1", "F2", "F3", "F4", "F5", "F6", "F9"}));
}

TEST(HelpContentTest, TheDateLineEndsWithTheMonthAt97Characters)
{
    const std::string line = HeaderDateLine();
    // Counted by hand: five spaces and the four letters of the town, 79 spaces, and the nine
    // characters of the month make 97.
    EXPECT_EQ(line, "     Энск" + std::string(79, ' ') + "июль 2005");
    // The line is the lead, then a run of spaces, then the month. These checks hold for any width
    // of gap, as long as the gap is all spaces and not empty.
    EXPECT_EQ(line.rfind(DateLineLead(), 0), 0u);
    EXPECT_EQ(line.substr(line.size() - DateLineMonth().size()), DateLineMonth());
    const std::string gap = line.substr(DateLineLead().size(), line.size() - DateLineLead().size() -
                                                                   DateLineMonth().size());
    EXPECT_EQ(gap, std::string(gap.size(), ' '));
    EXPECT_GT(gap.size(), 0u);
}

TEST(HelpContentTest, LinksGoToTheLowerCasedAddressesUnencoded)
{
    // Each target is the lower-cased form of an address that the hints show in mixed case. The
    // subject is the application title as it stands, not percent-encoded.
    EXPECT_EQ(SiteTarget(), "http://torvane.example.org");
    EXPECT_EQ(MailTarget(kApplicationTitle),
              "mailto:author@torvane.example.org?subject=" + std::string(kApplicationTitle));

    struct Opener final : TargetOpener
    {
        std::vector<std::string> targets;
        void open(std::string_view target) override { targets.emplace_back(target); }
    } opener;
    HelpCommands help(opener);
    help.SText_SiteClick();
    help.SText_PostClick();
    EXPECT_EQ(opener.targets,
              (std::vector<std::string>{"http://torvane.example.org",
                                        "mailto:author@torvane.example.org?subject=" +
                                            std::string(kApplicationTitle)}));
    EXPECT_EQ(SiteHint(), "Посетить сайт автора:\r\nTorvane.Example.org");
    EXPECT_EQ(MailHint(), "Написать автору:\r\nAuthor@Torvane.Example.org");
}

TEST(HelpContentTest, TheFirstShowingAloneCentresTheWindowOnTheDesktop)
{
    struct NoTargets final : TargetOpener
    {
        void open(std::string_view) override {}
    } opener;
    HelpCommands help(opener);
    // Centred: (2560 - 398) / 2 = 1081 and (1024 - 448) / 2 = 288. Only this first call returns a
    // place.
    EXPECT_EQ(help.FormShow(398, 448, {0, 0, 2560, 1024}), (ScreenRect{1081, 288, 398, 448}));
    // Hidden and shown again, the window stays where the user left it, also on another desktop.
    EXPECT_EQ(help.FormShow(398, 448, {0, 0, 800, 600}), std::nullopt);
    EXPECT_EQ(help.FormShow(398, 448, {0, 0, 800, 600}), std::nullopt);

    // A desktop smaller than the window puts it at the top-left corner, never off it.
    HelpCommands onSmallDesktop(opener);
    // Centring would give (800 - 1000) / 2 = -100, so the left and top edges are held at 0.
    EXPECT_EQ(onSmallDesktop.FormShow(1000, 700, {0, 0, 800, 600}), (ScreenRect{0, 0, 1000, 700}));
}

TEST(HelpContentTest, AsciiLowerTouchesOnlyAToZ)
{
    const std::pair<std::string, std::string> cases[] = {
        {"ABCXYZ.Example.ORG", "abcxyz.example.org"},
        {"@[\\]^_`{", "@[\\]^_`{"},
        {"ÄÖÜÉ", "ÄÖÜÉ"},
        {"ПРИМЕР.РФ", "ПРИМЕР.РФ"},
        {"İI", "İi"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AsciiLower(text), expected) << text;
}

} // namespace
} // namespace torvane
