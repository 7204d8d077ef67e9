// The main window in this process: its controls as the settings make them, its keys through the
// program's message routing, its commands through the rules, its layout at other scales.

#include "WindowFixture.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/CiRun.h"
#include "win32/Dpi.h"

#include <Scintilla.h>
#include <algorithm>
#include <commctrl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <shellapi.h>
#include <shlobj.h>

namespace torvane::win32 {
namespace {

using testing::Modifiers;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::Windows;
using testing::WriteBytes;

// Prefixes the option section header, so each case lists only its keys.
std::string IniWith(const std::string& lines)
{
    return "[Option]\r\n" + lines;
}

// Screen coordinates of the whole window, frame included.
RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// Posts a drop of the named files on window, as the shell does.
void DropFiles(HWND window, const std::vector<std::wstring>& names)
{
    // The drop is posted, not sent, so it arrives only when the fixture next pumps messages;
    // callers pump after each drop.
    const HGLOBAL memory = testing::DroppedFilesMemory(names);
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

TEST(MainWindow, FirstRunShowsTheDesignedDefaults)
{
    Windows windows;
    TForm1& form = windows.form1();
    EXPECT_EQ(ControlText(form.Window()), kApplicationTitle);
    EXPECT_EQ(form.RGr_Empty.itemIndex(), 0);
    EXPECT_EQ(form.RGr_Align.itemIndex(), 1);
    EXPECT_EQ(ControlText(form.Edit_Befor), "");
    EXPECT_EQ(ControlText(form.Edit_After), ". ");
    EXPECT_EQ(windows.status(), "") << "the status line is emptied at creation";
    EXPECT_EQ(GetFocus(), form.REdit) << "the window opens with the focus in the editor";
    RECT client{};
    GetClientRect(form.Window(), &client);
    const UINT dpi = SystemDpi();
    // The expected client size is 402 by 329 at 96 dpi (written as 410 - 8 and 356 - 27), scaled
    // to the system's dpi.
    EXPECT_EQ(Width(client), Scaled(410 - 8, dpi));
    EXPECT_EQ(Height(client), Scaled(356 - 27, dpi));
}

// Out-of-range indexes are clamped: Empty=5 reads as 2 and Align=7 as 1. Negative values become
// -1, with no button checked. Missing Befor and After keys are written with their defaults, "" and
// ". ".
TEST(MainWindow, StoredSettingsBecomeTheControlsAndGoBackUnchanged)
{
    struct Case
    {
        const char* stored;
        int emptyLines;
        int alignment;
        std::vector<const char*> written; // lines FormClose writes for the option keys
    };
    const Case cases[] = {
        {"Empty=1\r\nAlign=0\r\nBefor=<\r\nAfter=>\r\n",
         1,
         0,
         {"Empty=1\r\n", "Align=0\r\n", "Befor=<\r\n", "After=>\r\n"}},
        {"Empty=5\r\nAlign=7\r\n",
         2,
         1,
         {"Empty=2\r\n", "Align=1\r\n", "Befor=\r\n", "After=. \r\n"}},
        {"Empty=-3\r\nAlign=-1\r\n", -1, -1, {"Empty=-1\r\n", "Align=-1\r\n"}},
    };
    // Each case gets a fresh folder and fixture, so each reads only its own file.
    for (const Case& c : cases) {
        TemporaryFolder folder;
        const std::filesystem::path ini = folder.file(L"Torvane.ini");
        WriteBytes(ini, IniWith(c.stored));
        Windows windows(ini);
        EXPECT_EQ(windows.form1().RGr_Empty.itemIndex(), c.emptyLines) << c.stored;
        EXPECT_EQ(windows.form1().RGr_Align.itemIndex(), c.alignment) << c.stored;
        const auto checked = [](const Win32RadioGroup& group) {
            int count = 0;
            for (const HWND item : group.items())
                count += SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
            return count;
        };
        // A valid index leaves exactly one button checked; -1 leaves none.
        EXPECT_EQ(checked(windows.form1().RGr_Empty), c.emptyLines < 0 ? 0 : 1) << c.stored;

        // WM_CLOSE writes the settings; pumping lets the close finish before the file is read.
        SendMessageW(windows.form1().Window(), WM_CLOSE, 0, 0);
        windows.pump();
        EXPECT_FALSE(windows.mainWindowOpen()) << c.stored;
        for (const char* line : c.written)
            EXPECT_NE(ReadBytes(ini).find(line), std::string::npos)
                << c.stored << " written as " << ReadBytes(ini);
    }
}

TEST(MainWindow, SizeAndPlaceReadBackAsTheyWereStored)
{
    TemporaryFolder folder;
    const std::filesystem::path ini = folder.file(L"Torvane.ini");
    WriteBytes(ini, IniWith("Left=40\r\nTop=30\r\nWidth=500\r\nHeight=400\r\n"));
    {
        Windows windows(ini);
        SendMessageW(windows.form1().Window(), WM_CLOSE, 0, 0);
        windows.pump();
    }
    // rfind(..., 0) == 0 checks that the file begins with the same four lines in the same order.
    EXPECT_EQ(ReadBytes(ini).rfind(IniWith("Left=40\r\nTop=30\r\nWidth=500\r\nHeight=400\r\n"), 0),
              0u)
        << ReadBytes(ini);

    // A width of 300 is below the minimum, so the client width comes out at the designed 402,
    // scaled.
    WriteBytes(ini, IniWith("Width=300\r\n"));
    Windows narrow(ini);
    RECT client{};
    GetClientRect(narrow.form1().Window(), &client);
    EXPECT_EQ(Width(client), Scaled(410 - 8, SystemDpi())) << "a stored width below 410";
}

// F9 numbers the lines only when no Shift, Control or Alt is held. Each case starts from a new
// fixture, so an earlier press leaves no numbering behind.
TEST(MainWindow, TheHiddenMenuTakesBareFunctionKeysOnly)
{
    struct Case
    {
        Modifiers modifiers;
        bool numbers;
    };
    const Case cases[] = {
        {{}, true},
        {{true, false, false}, false},
        {{false, true, false}, false},
        {{false, false, true}, false},
    };
    for (const Case& c : cases) {
        Windows windows;
        windows.setEditorText("a\nb\n");
        SetFocus(windows.form1().REdit);
        windows.press(VK_F9, c.modifiers);
        EXPECT_EQ(windows.editorText() == "1. a\n2. b\n", c.numbers)
            << "shift " << c.modifiers.shift << " control " << c.modifiers.control << " alt "
            << c.modifiers.alt << ": " << windows.editorText();
        // Even with a modifier held, F9 must not close the window.
        EXPECT_TRUE(windows.mainWindowOpen());
    }
}

TEST(MainWindow, NumberingShowsTheResultInTheStatusLine)
{
    Windows windows;
    SetWindowTextW(windows.form1().Edit_Befor, L"[");
    SetWindowTextW(windows.form1().Edit_After, L"] ");
    // Clicks the third empty-lines choice. With it, the expected result drops the empty lines and
    // numbers only x and y.
    SendMessageW(windows.form1().RGr_Empty.items()[2], BM_CLICK, 0, 0);
    windows.pump();
    windows.setEditorText("x\n\ny\n\n");
    SetFocus(windows.form1().REdit);
    windows.press(VK_F9);
    EXPECT_EQ(windows.editorText(), "[1] x\n[2] y\n");
    EXPECT_EQ(windows.status(), "Всего строк: 2, из них пронумеровано: 2");
}

// F9 starts a numbering run over 100000 lines. The callback in commandsBusy.whileAside then sends
// messages that would edit, select, open, start a new text or close. None of them may act while
// the command runs.
TEST(MainWindow, NothingAnotherProgramAsksRunsInsideARunningCommand)
{
    Windows windows;
    TForm1& form = windows.form1();
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "line " + std::to_string(i) + "\n";
    windows.setEditorText(text);
    // A selection is set, so any selection change made during the command would be visible.
    windows.editor().setSelection({2, 4});
    // Queues a file for an open dialog; the later check that no name was offered shows the Open
    // command never reached the dialog.
    windows.dialogs.answers.push_back(ChosenFile{"never-opened.txt", "never-opened.txt"});

    const HWND main = form.Window();
    const HWND editor = form.REdit;
    // Maps a button name to kFirstCommandId plus its index in kCommands, or to 0 if no entry
    // matches.
    const auto commandId = [](std::string_view button) {
        for (std::size_t i = 0; i < std::size(kCommands); ++i) {
            if (kCommands[i].button == button)
                return static_cast<WPARAM>(TForm1::kFirstCommandId + i);
        }
        return WPARAM(0);
    };
    std::vector<LRESULT> answers;
    windows.commandsBusy.whileAside = [&] {
        // Posted first: the window's loop takes it while the command runs.
        PostMessageW(editor, SCI_DELETERANGE, 0, 5);
        // The toolbar's New and the hidden menu's Open, as their clicks and keys send them.
        SendMessageW(main, WM_COMMAND, commandId("TBut_New"),
                     reinterpret_cast<LPARAM>(form.ToolBar1));
        // MAKEWPARAM(id, 1) puts 1 in the high word with no control handle, the form a key
        // accelerator sends.
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(commandId("TBut_Open"), 1), 0);
        // Only WM_SETTEXT's result is recorded; the check below wants exactly one answer, 0, a
        // refusal.
        answers.push_back(
            SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"replaced")));
        SendMessageW(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
        SendMessageW(editor, EM_SETSEL, 0, 1);
        SendMessageW(editor, SCI_CLEARALL, 0, 0);
        SendMessageW(editor, SCI_SETSEL, 0, 3);
        SendMessageW(editor, WM_KEYDOWN, VK_DELETE, 0);
        SendMessageW(editor, WM_CHAR, L'z', 0);
        SendMessageW(main, WM_CLOSE, 0, 0);
    };
    SetFocus(editor);
    windows.press(VK_F9);
    // Clears the hook so later commands run without it, then pumps to deliver the posted delete.
    windows.commandsBusy.whileAside = {};
    windows.pump();

    EXPECT_EQ(answers, std::vector<LRESULT>{0});
    EXPECT_TRUE(windows.mainWindowOpen());
    EXPECT_TRUE(windows.dialogs.offeredNames.empty());
    EXPECT_TRUE(windows.errors.texts.empty());
    const std::string numbered = windows.editorText();
    EXPECT_EQ(numbered.substr(0, 22), "     1. line 0\n     2.");
    EXPECT_EQ(windows.editor().lineCount(), 100000u);
    EXPECT_EQ(windows.status(), "Всего строк: 100000, из них пронумеровано: 100000");

    // The command over, the same messages act again.
    SendMessageW(editor, SCI_SETSEL, 0, 3);
    // Once the command is over, the same SCI_SETSEL takes effect.
    EXPECT_EQ(windows.editor().selection(), (EditorSelection{0, 3}));
    // The toolbar's New now empties the editor.
    SendMessageW(main, WM_COMMAND, commandId("TBut_New"), reinterpret_cast<LPARAM>(form.ToolBar1));
    windows.pump();
    EXPECT_EQ(windows.editorText(), "");
}

TEST(MainWindow, NumbersArePaddedToTheWidthOfTheLineCount)
{
    Windows windows;
    std::string text;
    std::string numbered;
    for (int i = 1; i <= 10; ++i) {
        text += "line\n";
        // Ten lines give a two-digit count, so numbers 1 to 9 get one leading space.
        numbered += (i < 10 ? " " : "") + std::to_string(i) + ". line\n";
    }
    windows.setEditorText(text);
    SetFocus(windows.form1().REdit);
    windows.press(VK_F9);
    EXPECT_EQ(windows.editorText(), numbered);
}

TEST(MainWindow, AltF4ClosesThroughTheSystemAndWritesTheSettings)
{
    Windows windows;
    SetFocus(windows.form1().REdit);
    // Alt+F4 goes to the system's close, which writes the settings; the file then starts with the
    // option section.
    windows.press(VK_F4, {false, false, true});
    EXPECT_FALSE(windows.mainWindowOpen());
    EXPECT_EQ(ReadBytes(windows.settingsFile()).rfind("[Option]", 0), 0u);
}

TEST(MainWindow, ARefusedSettingsWriteKeepsTheWindowOpen)
{
    TemporaryFolder folder;
    // A folder where the file should be: the write is refused, for root too.
    const std::filesystem::path ini = folder.file(L"Torvane.ini");
    // A directory at the settings path makes the write fail. The close is abandoned, and exactly
    // one error is shown, under the application title.
    std::filesystem::create_directory(ini);
    Windows windows(ini);
    SendMessageW(windows.form1().Window(), WM_CLOSE, 0, 0);
    windows.pump();
    EXPECT_TRUE(windows.mainWindowOpen());
    ASSERT_EQ(windows.errors.texts.size(), 1u);
    EXPECT_EQ(windows.errors.captions[0], kApplicationTitle);
    EXPECT_EQ(windows.errors.texts[0], "Unable to write to " + TemporaryFolder::utf8(ini) + ".");
}

TEST(MainWindow, TheEditorKeepsTabAndTheFieldsFollowTheDesignedTabOrder)
{
    Windows windows;
    TForm1& form = windows.form1();
    SetFocus(form.REdit);
    // Tab inside the editor types a tab and keeps the focus.
    windows.press(VK_TAB);
    EXPECT_EQ(GetFocus(), form.REdit);
    EXPECT_EQ(windows.editorText(), "\t");

    // Ctrl+Tab leaves the editor; Tab goes on through the fields and the groups' choices.
    const HWND order[] = {form.Edit_Befor, form.Edit_After, form.RGr_Align.items()[1],
                          form.RGr_Empty.items()[0], form.REdit};
    // Ctrl+Tab moves to the first field; each Tab then steps on. Within each radio group only the
    // checked choice is a stop: Align's second and Empty's first by default. The round ends back
    // in the editor.
    windows.press(VK_TAB, {false, true, false});
    EXPECT_EQ(GetFocus(), order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        windows.press(VK_TAB);
        EXPECT_EQ(GetFocus(), order[i]) << "after " << i << " presses of Tab";
    }
    windows.press(VK_TAB, {true, false, false});
    EXPECT_EQ(GetFocus(), form.REdit) << "Shift+Tab in the editor is the editor's";
    windows.press(VK_TAB, {true, true, false});
    // Ctrl+Shift+Tab from the editor goes back to the last stop, Empty's first choice.
    EXPECT_EQ(GetFocus(), form.RGr_Empty.items()[0]) << "Ctrl+Shift+Tab leaves it backwards";
    EXPECT_EQ(windows.editorText(), "\t") << "neither Ctrl+Tab nor Ctrl+Shift+Tab types";
    SetFocus(form.Edit_After);
    windows.press(VK_TAB, {true, false, false});
    EXPECT_EQ(GetFocus(), form.Edit_Befor) << "Shift+Tab goes back";

    // The arrows choose within a group, and Tab then enters the group at its choice.
    SetFocus(form.RGr_Empty.items()[0]);
    // The arrow both moves and checks, so the index becomes 1.
    windows.press(VK_DOWN);
    EXPECT_EQ(form.RGr_Empty.itemIndex(), 1);
    SetFocus(form.RGr_Align.items()[1]);
    // Tab from Align's checked choice now lands on Empty's newly checked second item.
    windows.press(VK_TAB);
    EXPECT_EQ(GetFocus(), form.RGr_Empty.items()[1]);
    // The arrows stay within the group at its ends: never on to the status line or the fields.
    SetFocus(form.RGr_Empty.items()[2]);
    // Down at Empty's third and last choice wraps to its first. Up at Align's first wraps to its
    // second, the last of its two.
    windows.press(VK_DOWN);
    EXPECT_EQ(GetFocus(), form.RGr_Empty.items()[0]);
    SetFocus(form.RGr_Align.items()[0]);
    windows.press(VK_UP);
    EXPECT_EQ(GetFocus(), form.RGr_Align.items()[1]);
}

// A high-contrast scheme, white on black, switched on for as long as the object lives, as the
// user's choice in the system's settings would be.
class HighContrastScheme
{
public:
    HighContrastScheme()
    {
        // The six current colours are kept, so the destructor can restore them.
        for (int i = 0; i < kCount; ++i)
            saved_[i] = GetSysColor(kElements[i]);
        const COLORREF black = RGB(0, 0, 0);
        const COLORREF white = RGB(255, 255, 255);
        // The order follows kElements: button face and window black, window text and button text
        // white, shadow black, highlight white.
        const COLORREF scheme[kCount] = {black, black, white, white, black, white};
        SetSysColors(kCount, kElements, scheme);
        HIGHCONTRASTW contrast{sizeof contrast, HCF_HIGHCONTRASTON, nullptr};
        // SPIF_SENDCHANGE broadcasts the change, so open windows take up the scheme.
        SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof contrast, &contrast, SPIF_SENDCHANGE);
    }
    ~HighContrastScheme()
    {
        // High contrast is turned off first, then the saved colours are put back.
        HIGHCONTRASTW contrast{sizeof contrast, 0, nullptr};
        SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof contrast, &contrast, SPIF_SENDCHANGE);
        SetSysColors(kCount, kElements, saved_);
    }
    HighContrastScheme(const HighContrastScheme&) = delete;
    HighContrastScheme& operator=(const HighContrastScheme&) = delete;

private:
    static constexpr int kCount = 6;
    static constexpr int kElements[kCount] = {COLOR_BTNFACE, COLOR_WINDOW,   COLOR_WINDOWTEXT,
                                              COLOR_BTNTEXT, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT};
    // Filled by the constructor and read by the destructor.
    COLORREF saved_[kCount];
};

// The contrast (1 to 21, as the accessibility guidelines count it) of the pixel of a rectangle of
// the control's picture that stands out most from the rectangle's commonest colour.
double TextContrast(HWND control, RECT area)
{
    const HDC context = GetDC(control);
    // Counts each pixel colour in the area; the commonest one is taken as the background.
    std::map<COLORREF, int> counts;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x)
            ++counts[GetPixel(context, x, y)];
    }
    ReleaseDC(control, context);
    // An empty rectangle has no pixels and yields 0, which fails any minimum.
    if (counts.empty())
        return 0;
    const COLORREF background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    // Starts at 1, a colour's ratio with itself, so a one-colour area yields 1.
    double best = 1;
    // The result is the highest ratio any colour in the area has against the background; white
    // text on black would give 21.
    for (const auto& [colour, count] : counts)
        best = std::max(best, ContrastRatio(colour, background));
    return best;
}

TEST(MainWindow, UnderAHighContrastSchemeTheGroupCaptionsRead)
{
    // Declared before the fixture, so the windows are made under the scheme and destroyed before
    // the scheme is undone.
    const HighContrastScheme scheme;
    Windows windows;
    TForm1& form = windows.form1();
    const struct
    {
        const char* name;
        HWND box;
    } boxes[] = {{"characters", form.GBox_Simv},
                 {"alignment", form.RGr_Align.box()},
                 {"empty lines", form.RGr_Empty.box()}};
    for (const auto& box : boxes) {
        // Forces an immediate repaint, so GetPixel reads what is drawn now.
        RedrawWindow(box.box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // The caption, over the box's top edge, from a little inside the frame's corner.
        const HDC context = GetDC(box.box);
        const HGDIOBJ old =
            SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(box.box, WM_GETFONT, 0, 0)));
        const std::wstring caption = Wide(ControlText(box.box));
        SIZE size{};
        GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &size);
        SelectObject(context, old);
        ReleaseDC(box.box, context);
        // Samples from x = 12, over half the caption's width and its full height at the box's top.
        // 4.5 is the least contrast accepted.
        const RECT area{12, 0, 12 + size.cx / 2, size.cy};
        EXPECT_GE(TextContrast(box.box, area), 4.5) << box.name;
    }
}

TEST(MainWindow, LabelsComeRightBeforeTheFieldsTheyName)
{
    Windows windows;
    TForm1& form = windows.form1();
    // GW_HWNDPREV gives the previous sibling in window order, so each label must sit directly
    // before the field it names.
    EXPECT_EQ(GetWindow(form.Edit_Befor, GW_HWNDPREV), form.Lab_Befor);
    EXPECT_EQ(GetWindow(form.Edit_After, GW_HWNDPREV), form.Lab_After);
    EXPECT_EQ(ControlText(form.Lab_Befor), "До номера");
    EXPECT_EQ(ControlText(form.Lab_After), "После ном.");
}

TEST(MainWindow, TypingKeepsTheLineCountCurrent)
{
    Windows windows;
    SetFocus(windows.form1().REdit);
    // "ab" makes one line. Return adds a final break, which does not count. "c" then starts the
    // second line.
    windows.type(L"ab");
    EXPECT_EQ(windows.status(), "Всего строк: 1");
    windows.press(VK_RETURN);
    EXPECT_EQ(windows.status(), "Всего строк: 1") << "a final break opens no line";
    windows.type(L"c");
    EXPECT_EQ(windows.status(), "Всего строк: 2");
}

TEST(MainWindow, TheEditorsClipboardKeysActOnce)
{
    Windows windows;
    TForm1& form = windows.form1();
    SetFocus(form.REdit);
    windows.clipboard.setText("pasted\nline");
    // One Ctrl+V must paste once; Shift+Insert then pastes again after the first paste.
    windows.press('V', {false, true, false});
    EXPECT_EQ(windows.editorText(), "pasted\nline") << "the control must not paste a second time";
    windows.press(VK_INSERT, {true, false, false});
    EXPECT_EQ(windows.editorText(), "pasted\nlinepasted\nline");

    windows.editor().selectAll();
    windows.clipboard.setText("other");
    // Ctrl+Insert copies the whole selection over "other".
    windows.press(VK_INSERT, {false, true, false});
    EXPECT_EQ(windows.clipboard.text(), "pasted\nlinepasted\nline");
    // Ctrl+Shift+V is no paste key.
    windows.press('V', {true, true, false});
    EXPECT_EQ(windows.editorText(), "pasted\nlinepasted\nline");
}

TEST(MainWindow, APasteIntoAFieldStopsAtTheFirstLineBreak)
{
    Windows windows;
    // Multi-line text pasted into a one-line field keeps only its first line.
    windows.clipboard.setText("first\nsecond");
    for (const HWND field : {windows.form1().Edit_Befor, windows.form1().Edit_After}) {
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        windows.press('V', {false, true, false});
        EXPECT_EQ(ControlText(field), "first");
    }
}

TEST(MainWindow, CopyAndPasteCommandsGoThroughTheClipboard)
{
    Windows windows;
    SetFocus(windows.form1().REdit);
    // F6 replaces the editor's text with the clipboard's, empty and break-only texts included; F5
    // copies it back unchanged.
    for (const char* text : {"abc\ndef", "x\n", "", "\n\n"}) {
        windows.clipboard.setText(text);
        windows.press(VK_F6);
        EXPECT_EQ(windows.editorText(), text);
        windows.clipboard.setText("other");
        windows.press(VK_F5);
        EXPECT_EQ(windows.clipboard.text(), text);
    }
    windows.clipboard.setText("one\ntwo\n");
    windows.press(VK_F6);
    EXPECT_EQ(windows.editorText(), "one\ntwo\n");
    EXPECT_EQ(windows.status(), "Всего строк: 2");
    // F9 numbers both lines, and F5 copies the numbered result.
    windows.press(VK_F9);
    windows.press(VK_F5);
    EXPECT_EQ(windows.clipboard.text(), "1. one\n2. two\n");

    // A clipboard without text changes nothing.
    ASSERT_TRUE(OpenClipboard(windows.form1().Window()));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(windows.clipboard.text(), std::nullopt);
    windows.press(VK_F6);
    EXPECT_EQ(windows.editorText(), "1. one\n2. two\n");
}

TEST(MainWindow, OpenSaveAndNewThroughTheDialogs)
{
    Windows windows;
    const std::filesystem::path input = windows.folder().file(L"вход.txt");
    const std::filesystem::path output = windows.folder().file(L"out.txt");
    // Mixed CR LF, a bare CR and no final break: all become LF on opening. F2 saves with CR LF
    // between lines and still no final break.
    WriteBytes(input, "alpha\r\nbeta\rgamma");
    windows.dialogs.answers.push_back(
        ChosenFile{TemporaryFolder::utf8(input), TemporaryFolder::utf8(input)});
    SetFocus(windows.form1().REdit);
    windows.press(VK_F3);
    EXPECT_EQ(windows.editorText(), "alpha\nbeta\ngamma");
    EXPECT_EQ(windows.status(), "Всего строк: 3");

    windows.dialogs.answers.push_back(
        ChosenFile{TemporaryFolder::utf8(output), TemporaryFolder::utf8(output)});
    windows.press(VK_F2);
    EXPECT_EQ(ReadBytes(output), "alpha\r\nbeta\r\ngamma");

    // F4 empties both the editor and the status line.
    windows.press(VK_F4);
    EXPECT_EQ(windows.editorText(), "");
    EXPECT_EQ(windows.status(), "");

    const std::filesystem::path missing = windows.folder().file(L"missing.txt");
    windows.dialogs.answers.push_back(
        ChosenFile{TemporaryFolder::utf8(missing), TemporaryFolder::utf8(missing)});
    // The chosen name is of a file that does not exist; opening reports one error naming it.
    windows.press(VK_F3);
    ASSERT_EQ(windows.errors.texts.size(), 1u);
    EXPECT_EQ(windows.errors.texts[0], "Cannot open file " + TemporaryFolder::utf8(missing) + ".");
}

// A name the dialog gives may hold a lone surrogate: the file opened and the file saved are the
// ones of that name, not ones named with U+FFFD in its place.
TEST(MainWindow, ANameWithALoneSurrogateOpensAndSavesThatFile)
{
    Windows windows;
    const std::filesystem::path folder = windows.folder().file(L"files");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::string whyNot;
    if (!torvane::testing::NamesMayHoldLoneSurrogates(folder.wstring(), whyNot))
        GTEST_SKIP() << whyNot;
    // 0xD800 alone is an unpaired high surrogate; it is allowed in the name but is not valid
    // UTF-16.
    const std::filesystem::path named =
        folder / std::wstring{L'a', wchar_t(0xD800), L'.', L't', L'x', L't'};
    const std::filesystem::path other = folder / L"other.txt";
    WriteBytes(named, "alpha\r\nbeta");
    WriteBytes(other, "gamma");
    const std::string name = TemporaryFolder::utf8(named);
    // The UTF-8 name carries the surrogate as three bytes of its own, not as U+FFFD. The last 8
    // bytes are 'a', those three bytes and ".txt".
    EXPECT_EQ(name.substr(name.size() - 8), "a\xED\xA0\x80.txt");

    windows.dialogs.answers.push_back(ChosenFile{name, name});
    SetFocus(windows.form1().REdit);
    windows.press(VK_F3);
    EXPECT_TRUE(windows.errors.texts.empty());
    EXPECT_EQ(windows.editorText(), "alpha\nbeta");

    const std::string otherName = TemporaryFolder::utf8(other);
    // Loads other.txt, then saves under the surrogate name. That file must get "gamma", and no
    // third file may appear.
    windows.dialogs.answers.push_back(ChosenFile{otherName, otherName});
    windows.press(VK_F3);
    windows.dialogs.answers.push_back(ChosenFile{name, name});
    windows.press(VK_F2);
    EXPECT_TRUE(windows.errors.texts.empty());
    EXPECT_EQ(ReadBytes(named), "gamma");
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    EXPECT_TRUE(names == (std::vector<std::wstring>{named.filename().wstring(), L"other.txt"}))
        << "the text was saved under another name";
}

// Files a program of another system named with bytes that are no UTF-8 (under wine, which lists
// them with U+FFFD in their place): each opens under the name the system lists it by, and a save
// under that name writes that file, never one of another name beside it.
TEST(MainWindow, EveryNameTheSystemListsOpensAndSavesThatFile)
{
    // The folder comes from the environment and is prepared outside the test; without it the test
    // is skipped.
    const char* foreign = std::getenv("TORVANE_FOREIGN_NAMES");
    if (!foreign || !*foreign)
        TORVANE_SKIP_FOR_WANT_OF("no folder of files named by another system "
                                 "(TORVANE_FOREIGN_NAMES, made by with_foreign_names.sh)");
    const std::filesystem::path folder = std::filesystem::path(Wide(foreign));
    std::vector<std::wstring> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        listed.push_back(entry.path().filename().wstring());
    std::sort(listed.begin(), listed.end());
    // The prepared folder must hold exactly three files.
    ASSERT_EQ(listed.size(), 3u);

    Windows windows;
    const std::filesystem::path other = windows.folder().file(L"other.txt");
    WriteBytes(other, "gamma");
    const std::string otherName = TemporaryFolder::utf8(other);
    for (const std::wstring& name : listed) {
        const std::filesystem::path named = folder / name;
        const std::string utf8 = TemporaryFolder::utf8(named);
        // Each file's bytes are read first, so the editor's text can be compared with them.
        const std::string before = ReadBytes(named);
        ASSERT_FALSE(before.empty()) << utf8;
        windows.dialogs.answers.push_back(ChosenFile{utf8, utf8});
        windows.press(VK_F3);
        EXPECT_TRUE(windows.errors.texts.empty()) << utf8;
        // Each file holds one line ended by CR LF, which the editor holds as LF.
        EXPECT_EQ(windows.editorText(), before.substr(0, before.size() - 2) + "\n") << utf8;

        // Loads other.txt, then saves under the listed name, which must overwrite that very file.
        windows.dialogs.answers.push_back(ChosenFile{otherName, otherName});
        windows.press(VK_F3);
        windows.dialogs.answers.push_back(ChosenFile{utf8, utf8});
        windows.press(VK_F2);
        EXPECT_TRUE(windows.errors.texts.empty()) << utf8;
        EXPECT_EQ(ReadBytes(named), "gamma") << utf8;
        // Errors are cleared, so each file's checks start from none.
        windows.errors.texts.clear();
    }
    std::vector<std::wstring> after;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        after.push_back(entry.path().filename().wstring());
    std::sort(after.begin(), after.end());
    // The listing afterwards must equal the one before: no file added.
    EXPECT_TRUE(after == listed) << "a text was saved under another name";
}

TEST(MainWindow, ADroppedFileOpensAndTwoDoNot)
{
    Windows windows;
    const std::filesystem::path first = windows.folder().file(L"first.txt");
    const std::filesystem::path second = windows.folder().file(L"second.txt");
    WriteBytes(first, "dropped\n");
    WriteBytes(second, "other\n");
    // A drop of two files is ignored; the pump delivers the posted drop.
    DropFiles(windows.form1().Window(), {first.wstring(), second.wstring()});
    windows.pump();
    EXPECT_EQ(windows.editorText(), "");
    DropFiles(windows.form1().Window(), {first.wstring()});
    windows.pump();
    EXPECT_EQ(windows.editorText(), "dropped\n");
    EXPECT_EQ(windows.status(), "Всего строк: 1");
    // The open dialog then offers the dropped file.
    windows.press(VK_F3, {}, windows.form1().REdit);
    ASSERT_EQ(windows.dialogs.offeredNames.size(), 1u);
    EXPECT_EQ(windows.dialogs.offeredNames[0], TemporaryFolder::utf8(first));
}

TEST(MainWindow, TheToolbarIsBuiltFromTheCommandTable)
{
    Windows windows;
    const HWND toolbar = windows.form1().ToolBar1;
    // Buttons and separators alternate, one separator between each pair, so n commands give 2n - 1
    // items. Even indexes are 46-pixel buttons and odd ones 2-pixel separators, scaled.
    ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), LRESULT(2 * std::size(kCommands) - 1));
    const UINT dpi = WindowDpi(windows.form1().Window());
    for (int i = 0; i < int(2 * std::size(kCommands) - 1); ++i) {
        RECT item{};
        SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(Width(item), Scaled(i % 2 == 0 ? 46 : 2, dpi)) << "item " << i;
    }
    // Each button's tooltip is its command's hint.
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = nullptr;
        // idFrom is the command id, and the form answers with the matching kCommands entry's hint.
        info.hdr.idFrom = TForm1::kFirstCommandId + i;
        info.hdr.code = TTN_GETDISPINFOW;
        SendMessageW(windows.form1().Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        ASSERT_NE(info.lpszText, nullptr);
        EXPECT_EQ(Narrow(info.lpszText), kCommands[i].hint);
    }
    // A click on the close button closes the window.
    SendMessageW(windows.form1().Window(), WM_COMMAND,
                 MAKEWPARAM(TForm1::kFirstCommandId + 7, BN_CLICKED),
                 reinterpret_cast<LPARAM>(toolbar));
    // The pump lets the close run to its end before the check.
    windows.pump();
    EXPECT_FALSE(windows.mainWindowOpen());
}

TEST(MainWindow, TheLayoutFollowsTheWindowsEdgesAndItsScale)
{
    Windows windows;
    TForm1& form = windows.form1();
    const UINT dpi = WindowDpi(form.Window());
    RECT window = WindowRect(form.Window());
    // Grows the window by 100 by 50. The editor must grow by exactly that much from its designed
    // 386 by 200.
    SetWindowPos(form.Window(), nullptr, 0, 0, Width(window) + 100, Height(window) + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    const RECT editor = WindowRect(form.REdit);
    EXPECT_EQ(Width(editor), Scaled(386, dpi) + 100);
    EXPECT_EQ(Height(editor), Scaled(200, dpi) + 50);
    RECT status = WindowRect(form.GroupBox1);
    RECT client{};
    GetClientRect(form.Window(), &client);
    // Maps the client rectangle to screen coordinates, so it compares with the group box's screen
    // rectangle. The gap stays at 8 (329 - 321), scaled.
    MapWindowPoints(form.Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.bottom - status.bottom, Scaled(329 - 321, dpi)) << "kept to the bottom";

    // Narrower than the minimum the window does not go.
    SetWindowPos(form.Window(), nullptr, 0, 0, 100, Height(window), SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(form.Window(), &client);
    // A request for 100 pixels is held at the minimum client width of 402, scaled.
    EXPECT_EQ(Width(client), Scaled(402, dpi));

    // Moved to a monitor at twice the scale: the suggested rectangle, everything twice as big.
    window = WindowRect(form.Window());
    RECT suggested{window.left, window.top, window.left + 2 * Width(window),
                   window.top + 2 * Height(window)};
    // Sends WM_DPICHANGED directly, with doubled dpi and a rectangle twice the current size. The
    // field, the first toolbar button and the editor's margin must then match their 96-dpi sizes
    // scaled to twice the dpi.
    SendMessageW(form.Window(), WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    GetClientRect(form.Window(), &client);
    const RECT field = WindowRect(form.Edit_Befor);
    EXPECT_EQ(Width(field), Scaled(48, 2 * dpi));
    RECT button{};
    SendMessageW(form.ToolBar1, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(Width(button), Scaled(46, 2 * dpi));
    // The editor fills the client width less 16 (402 - 386), scaled.
    EXPECT_EQ(Width(WindowRect(form.REdit)), client.right - Scaled(402 - 386, 2 * dpi));
}

TEST(MainWindow, FunctionKeysWorkFromTheHelpWindowAndEscapeHidesIt)
{
    Windows windows;
    windows.setEditorText("text\n");
    SetFocus(windows.form1().REdit);
    // F1 shows the help window. F4 pressed in its memo still reaches the main window's commands.
    windows.press(VK_F1);
    const HWND help = windows.form2().Window();
    ASSERT_TRUE(IsWindowVisible(help));
    SetFocus(windows.form2().Memo1);
    windows.press(VK_F4, {}, windows.form2().Memo1);
    EXPECT_EQ(windows.editorText(), "") << "F4 in the help window empties the main editor";
    // Escape hides the help window with no modifier, with Shift and with Control alike.
    for (const Modifiers modifiers :
         {Modifiers{}, Modifiers{true, false, false}, Modifiers{false, true, false}}) {
        windows.press(VK_F1, {}, windows.form2().Memo1);
        ASSERT_TRUE(IsWindowVisible(help));
        windows.press(VK_ESCAPE, modifiers, windows.form2().Memo1);
        EXPECT_FALSE(IsWindowVisible(help)) << "shift " << modifiers.shift;
    }
    // The help window is shown again first, so the close below has something to hide.
    windows.press(VK_F1, {}, windows.form1().REdit);
    SendMessageW(help, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(help)) << "closing only hides";
    EXPECT_TRUE(IsWindow(help));
    EXPECT_TRUE(windows.mainWindowOpen());
}

} // namespace
} // namespace torvane::win32
