// Every caption the windows show whole at 96 dots per inch is whole at the scale the program runs
// at: each text, measured with its control's own font, fits the room its control gives it, and
// the help text keeps its designed lines. The test program runs at 96 with the other tests and,
// through at_dpi.sh, at 120, 144 and 192 (wine's LogPixels).

#include "WindowFixture.h"
#include "win32/Dpi.h"

#include <Scintilla.h>
#include <algorithm>
#include <commctrl.h>
#include <gtest/gtest.h>

namespace torvane::win32 {
namespace {

using testing::Windows;

// The width of text in control's font, on one line.
int TextWidth(HWND control, const std::wstring& text)
{
    const HDC context = GetDC(control);
    const HGDIOBJ old =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(context, old);
    ReleaseDC(control, context);
    return size.cx;
}

int ClientWidth(HWND control)
{
    RECT client{};
    GetClientRect(control, &client);
    return client.right;
}

std::wstring TextOf(HWND control)
{
    return Wide(ControlText(control));
}

std::wstring WithoutTrailingSpaces(std::wstring text)
{
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

TEST(Scale, TheWindowsRunAtTheSystemsScale)
{
    Windows windows;
    EXPECT_EQ(WindowDpi(windows.form1().Window()), SystemDpi());
    EXPECT_EQ(WindowDpi(windows.form2().Window()), SystemDpi());
}

TEST(Scale, TheEditorsCaretIsAsWideAsAStrokeAtTheScale)
{
    Windows windows;
    const UINT dpi = WindowDpi(windows.form1().Window());
    // One pixel at 96 dots per inch, scaled as the text beside it is.
    EXPECT_EQ(SendMessageW(windows.form1().REdit, SCI_GETCARETWIDTH, 0, 0),
              std::max(1, Scaled(1, dpi)))
        << "at " << dpi << " dots per inch";
}

TEST(Scale, EveryCaptionOfTheMainWindowIsWhole)
{
    Windows windows;
    TForm1& form = windows.form1();
    const UINT dpi = WindowDpi(form.Window());
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");

    // Labels and the status line: the text within the label.
    struct Label
    {
        HWND control;
        std::wstring text;
    };
    const Label labels[] = {
        {form.Lab_Befor, TextOf(form.Lab_Befor)},
        {form.Lab_After, TextOf(form.Lab_After)},
        // The status line's longest designed text.
        {form.Lab_Count, L"Всего строк: 5000, из них пронумеровано: 4500"},
    };
    for (const Label& label : labels)
        EXPECT_LE(TextWidth(label.control, label.text), ClientWidth(label.control))
            << Narrow(label.text);

    // A group box's caption, between the frame's corners.
    for (const HWND box : {form.GBox_Simv, form.RGr_Align.box(), form.RGr_Empty.box()})
        EXPECT_LE(TextWidth(box, TextOf(box)) + 2 * Scaled(6, dpi), ClientWidth(box))
            << ControlText(box);

    // A radio button's text beside its round mark: the size the button asks for (measured by
    // the control itself where it can), within the button.
    for (const Win32RadioGroup* group : {&form.RGr_Align, &form.RGr_Empty}) {
        for (const HWND item : group->items()) {
            SIZE ideal{};
            const int mark = SystemMetricForDpi(SM_CXMENUCHECK, dpi) + Scaled(4, dpi);
            const int wanted =
                SendMessageW(item, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))
                    ? static_cast<int>(ideal.cx)
                    : TextWidth(item, TextOf(item)) + mark;
            EXPECT_LE(std::max(wanted, TextWidth(item, TextOf(item)) + mark), ClientWidth(item))
                << ControlText(item);
        }
    }
}

TEST(Scale, TheHelpWindowKeepsItsLinesAndCaptionsWhole)
{
    Windows windows;
    TForm2& help = windows.form2();
    const UINT dpi = WindowDpi(help.Window());
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");

    // Each designed line of the help text fits the memo's text area, so that the memo shows the
    // designed lines and wraps none of them.
    RECT area{};
    SendMessageW(help.Memo1, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const auto lines = HelpTextLines();
    for (const std::string_view line : lines)
        EXPECT_LE(TextWidth(help.Memo1, WithoutTrailingSpaces(Wide(line))), area.right - area.left)
            << line;
    EXPECT_EQ(SendMessageW(help.Memo1, EM_GETLINECOUNT, 0, 0), LRESULT(lines.size()));

    for (const HWND link : {help.SText_Site, help.SText_Post})
        EXPECT_LE(TextWidth(link, TextOf(link)), ClientWidth(link)) << ControlText(link);
    // The program's name sizes itself, within the header panel.
    RECT name{};
    RECT panel{};
    GetWindowRect(help.SText_PName, &name);
    GetWindowRect(help.Memo2, &panel);
    EXPECT_LE(TextWidth(help.SText_PName, TextOf(help.SText_PName)), ClientWidth(help.SText_PName));
    EXPECT_LE(name.right, panel.right);
}

} // namespace
} // namespace torvane::win32
