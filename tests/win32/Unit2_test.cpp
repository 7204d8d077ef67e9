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
    EXPECT_EQ(ControlText(help.SText_PName), kApplicationTitle);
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

TEST(HelpWindow, IsOwnedByTheMainWindowWithoutATaskbarEntryOfItsOwn)
{
    Windows windows;
    TForm2& help = windows.form2();
    const HWND main = windows.form1().Window();
    EXPECT_EQ(GetWindow(help.Window(), GW_OWNER), main);
    EXPECT_FALSE(GetWindowLongPtrW(help.Window(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

    // Not modal: beside the shown help window the main window takes the keyboard and its keys.
    help.showHelp();
    windows.pump();
    ASSERT_TRUE(IsWindowVisible(help.Window()));
    EXPECT_TRUE(IsWindowEnabled(main));
    SetActiveWindow(main);
    windows.pump();
    EXPECT_EQ(GetActiveWindow(), main);
    SetFocus(windows.form1().REdit);
    windows.type(L"ab");
    EXPECT_EQ(windows.editorText(), "ab");
    EXPECT_TRUE(IsWindowVisible(help.Window())) << "the help window stays open beside it";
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
              (std::vector<std::string>{SiteTarget(), MailTarget(kApplicationTitle)}));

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
    // Still shown, minimised, unless the main window, its owner, is minimised too: a window
    // manager (openbox, under wine) may minimise an owned window together with its owner.
    EXPECT_TRUE(IsWindowVisible(help.Window()) || IsIconic(windows.form1().Window()));
}

} // namespace
} // namespace torvane::win32
