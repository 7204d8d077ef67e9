// The help window in this process: its texts, its links and its focus.

#include "WindowFixture.h"

#include <gtest/gtest.h>

namespace torvane::win32 {
namespace {

using testing::Windows;

TEST(HelpWindow, ShowsTheHelpTextTheNameAndTheLinks)
{
    Windows windows;
    TForm2& help = windows.form2();
    EXPECT_FALSE(IsWindowVisible(help.Window())) << "created hidden";
    EXPECT_EQ(ControlText(help.Window()), "Помощь");
    EXPECT_EQ(ControlText(help.SText_PName), "Torvane  ver 1.0");
    EXPECT_EQ(ControlText(help.SText_Site), AuthorSite());
    EXPECT_EQ(ControlText(help.SText_Post), AuthorName());
    std::string text;
    const auto lines = HelpTextLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? "\r\n" : "") + std::string(lines[i]);
    EXPECT_EQ(ControlText(help.Memo1), text);

    // The name and the links lie over the header panel, the panel over the help text.
    EXPECT_EQ(GetWindow(help.Window(), GW_CHILD), help.SText_PName);
    EXPECT_EQ(GetWindow(help.Memo1, GW_HWNDPREV), help.Memo2);
    EXPECT_EQ(GetWindow(help.Memo1, GW_HWNDNEXT), nullptr);
}

TEST(HelpWindow, LinksOpenTheirTargetsAndTheHeaderPassesTheFocusOn)
{
    Windows windows;
    TForm2& help = windows.form2();
    help.showHelp();
    windows.pump();
    for (const HWND link : {help.SText_Site, help.SText_Post})
        SendMessageW(help.Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), STN_CLICKED),
                     reinterpret_cast<LPARAM>(link));
    EXPECT_EQ(windows.targets.targets,
              (std::vector<std::string>{SiteTarget(), MailTarget("Torvane  ver 1.0")}));

    SetFocus(windows.form1().REdit);
    SendMessageW(help.Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(help.Memo2), STN_CLICKED),
                 reinterpret_cast<LPARAM>(help.Memo2));
    EXPECT_EQ(GetFocus(), help.Memo1);
}

TEST(HelpWindow, AMinimisedHelpWindowStaysMinimised)
{
    Windows windows;
    TForm2& help = windows.form2();
    help.showHelp();
    windows.pump();
    ShowWindow(help.Window(), SW_MINIMIZE);
    windows.pump();
    help.showHelp();
    windows.pump();
    EXPECT_TRUE(IsIconic(help.Window()));
    EXPECT_TRUE(IsWindowVisible(help.Window()));
}

} // namespace
} // namespace torvane::win32
