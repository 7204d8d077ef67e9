// The editor in the main window: Scintilla's control through the shared adapter. Every byte put in
// comes back, through the editor, the files and the clipboard; its keys, context menu and drops go
// through the window's rules; a cancelled long command leaves everything as it was.

#include "WindowFixture.h"
#include "tests/support/ProcessRunner.h"

#include <Scintilla.h>
#include <gtest/gtest.h>
#include <ole2.h>
#include <shlobj.h>

namespace torvane::win32 {
namespace {

using testing::Modifiers;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::Windows;
using testing::WriteBytes;

// Builds a file-dialog answer that puts the same UTF-8 path in both of ChosenFile's fields; queued
// in windows.dialogs.answers, it serves the next dialog that a key such as F3 or F2 opens.
ChosenFile Chosen(const std::filesystem::path& path)
{
    return ChosenFile{TemporaryFolder::utf8(path), TemporaryFolder::utf8(path)};
}

// Scintilla positions are byte offsets into the UTF-8 document, so a 3-byte character takes three
// positions.
std::intptr_t SelectionStart(Windows& windows)
{
    return SendMessageW(windows.form1().REdit, SCI_GETSELECTIONSTART, 0, 0);
}

std::intptr_t SelectionEnd(Windows& windows)
{
    return SendMessageW(windows.form1().REdit, SCI_GETSELECTIONEND, 0, 0);
}

// SCI_SETSEL takes the anchor in wParam and the caret in lParam, so start may be greater than end.
void Select(Windows& windows, std::intptr_t start, std::intptr_t end)
{
    SendMessageW(windows.form1().REdit, SCI_SETSEL, static_cast<WPARAM>(start), end);
}

TEST(Editor, LineCountFollowsTheFinalBreakRule)
{
    struct Case
    {
        const char* text;
        std::uint64_t lines;
    };
    // A final LF does not begin a counted line: "abc\n" is one line, "abc\n\n" two and "" none.
    const Case cases[] = {
        {"", 0},
        {"abc", 1},
        {"abc\n", 1},
        {"abc\n\n", 2},
        {"a\nb", 2},
        {"\n", 1},
        {"a\nb\n", 2},
        // Characters other editors take for breaks of their own count for nothing.
        {"a\vb\fc\xE2\x80\xA8"
         "d\xE2\x80\xA9"
         "e\xC2\x85",
         1},
        {"a\vb\n\fc\n", 2},
    };
    // One window serves every case; setEditorText replaces the whole text each time.
    Windows windows;
    for (const Case& c : cases) {
        windows.setEditorText(c.text);
        EXPECT_EQ(windows.editor().lineCount(), c.lines) << "text '" << c.text << "'";
    }
}

// Texts the editor must carry byte for byte. The clipboard's text ends at a NUL, so a text with
// one goes through the editor and the files only.
struct ExactText
{
    const char* name;
    std::string text;
    // When false, the paste and copy steps are skipped for that text.
    bool clipboardCarries;
};

std::vector<ExactText> ExactTexts()
{
    // The NUL text is built with an explicit length of 7 because a literal would end at the first
    // NUL. The mebibyte case tests a single long line.
    return {
        {"NUL", std::string("a\0b\n\0\nc", 7), false},
        {"paragraph and line separators",
         "a\xE2\x80\xA9"
         "b\xE2\x80\xA8"
         "c\n",
         true},
        {"noncharacters U+FDD0 U+FDD1", "\xEF\xB7\x90x\xEF\xB7\x91\n", true},
        {"lone surrogates as the layer carries them", "x\xED\xA0\x80y\n\xED\xBF\xBF", true},
        {"a line of a mebibyte", std::string(std::size_t(1) << 20, 'y') + "\nend", true},
        {"LF lines, empty lines, tabs", "one\n\ttwo\n\nthree\n", true},
        {"Cyrillic, astral, byte-order mark inside",
         "\xD0\x96\xD0\xB6 \xF0\x9F\x98\x80 \xEF\xBB\xBFz\v\f\n", true},
    };
}

std::uint64_t LinesOf(const std::string& text)
{
    std::uint64_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    // Counts the LFs and adds one for a last line with no break: "a\nb" gives 1 + 1 = 2, "a\n"
    // gives 1 and "" gives 0. It counts no other character as a break.
    return lines + (!text.empty() && text.back() != '\n');
}

TEST(Editor, EveryByteComesBackThroughTheEditorAndTheClipboard)
{
    Windows windows;
    // The editor gets the focus so that the pressed keys reach it.
    SetFocus(windows.form1().REdit);
    for (const ExactText& c : ExactTexts()) {
        windows.setEditorText(c.text);
        EXPECT_EQ(windows.editorText(), c.text) << c.name;
        EXPECT_EQ(windows.editor().lineCount(), LinesOf(c.text)) << c.name;
        windows.editor().selectAll();
        EXPECT_EQ(windows.editor().selectedText(), c.text) << c.name;
        if (!c.clipboardCarries)
            continue;
        // F6 pastes the clipboard over the whole text and F5 copies the whole text out. "before"
        // and "other" are set first so that a key that did nothing fails the check.
        windows.setEditorText("before");
        windows.clipboard.setText(c.text);
        windows.press(VK_F6);
        EXPECT_EQ(windows.editorText(), c.text) << c.name << ": pasted with F6";
        windows.clipboard.setText("other");
        windows.press(VK_F5);
        EXPECT_EQ(windows.clipboard.text(), c.text) << c.name << ": copied with F5";
    }
}

// The window saves with CR LF breaks on Windows, whatever breaks the file had.
TEST(Editor, OpenNumberAndSaveWriteWhatTorvaneNumberWrites)
{
    Windows windows;
    SetFocus(windows.form1().REdit);
    int index = 0;
    for (const ExactText& c : ExactTexts()) {
        // Each case gets its own input and output file, numbered by index.
        const std::filesystem::path input =
            windows.folder().file(L"in" + std::to_wstring(index) + L".txt");
        const std::filesystem::path output =
            windows.folder().file(L"out" + std::to_wstring(index++) + L".txt");
        WriteBytes(input, c.text);
        // An answer is queued before each key that opens a dialog: F3 opens input, F9 numbers the
        // text and F2 saves to output.
        windows.dialogs.answers.push_back(Chosen(input));
        windows.press(VK_F3);
        windows.press(VK_F9);
        windows.dialogs.answers.push_back(Chosen(output));
        windows.press(VK_F2);
        EXPECT_TRUE(windows.errors.texts.empty()) << c.name;

        // The expected bytes are the standard output of TORVANE_NUMBER run on the same input with
        // the listed options. The saved file must equal them byte for byte.
        const torvane::testing::ProcessResult expected = torvane::testing::RunProcess(
            TORVANE_NUMBER,
            torvane::testing::ProcessRun({"--empty", "number", "--align", "right", "--after", ". ",
                                          "--eol", "crlf", TemporaryFolder::utf8(input)}));
        // An empty failure and status 0 are required before the comparison, so a failed run stops
        // this case.
        ASSERT_EQ(expected.failure, "") << c.name;
        ASSERT_EQ(expected.status, 0) << c.name << ": " << expected.err;
        EXPECT_EQ(ReadBytes(output), expected.out) << c.name;
    }
}

TEST(Editor, TabbingIntoTheEditorKeepsItsCaretAndSelection)
{
    Windows windows;
    TForm1& form = windows.form1();
    windows.setEditorText("first line\nsecond\n");
    // Positions 2..5 select "rst", so a caret reset can be told from a kept selection.
    Select(windows, 2, 5);
    // From the last control of the tab order round to the editor, and back from the first field.
    const HWND before[] = {form.RGr_Empty.items()[0], form.Edit_Befor};
    // The first Modifiers field is Shift, matching the "Shift+Tab" message; elsewhere the second
    // field is Ctrl.
    const Modifiers keys[] = {Modifiers{}, Modifiers{true, false, false}};
    for (int i = 0; i < 2; ++i) {
        SetFocus(before[i]);
        windows.press(VK_TAB, keys[i]);
        ASSERT_EQ(GetFocus(), form.REdit);
        EXPECT_EQ(SelectionStart(windows), 2) << "entered with " << (i ? "Shift+Tab" : "Tab");
        EXPECT_EQ(SelectionEnd(windows), 5) << "entered with " << (i ? "Shift+Tab" : "Tab");
    }
    // A Tab in the editor with 2..5 selected replaces the selection with a tab, so "first line"
    // becomes "fi\t line".
    windows.press(VK_TAB);
    EXPECT_EQ(windows.editorText(), "fi\t line\nsecond\n") << "the selection, not the text";
}

TEST(Editor, SelectAllAndCopyPutWhatTheCopyCommandPuts)
{
    Windows windows;
    SetFocus(windows.form1().REdit);
    const std::string text = "a\n\xEF\xB7\x90\n\tb \xD0\x96\n";
    windows.setEditorText(text);
    // Ctrl+A then Ctrl+C; the result is compared with what F5 puts on the clipboard from the same
    // text.
    windows.press('A', {false, true, false});
    windows.press('C', {false, true, false});
    const std::optional<std::string> copied = windows.clipboard.text();
    windows.clipboard.setText("other");
    windows.press(VK_F5);
    EXPECT_EQ(copied, windows.clipboard.text());
    EXPECT_EQ(copied, text);

    // Three rounds of copying everything and pasting it over everything must leave the text
    // unchanged, so neither copy nor paste adds or loses bytes such as breaks.
    for (int round = 0; round < 3; ++round) {
        windows.press('A', {false, true, false});
        windows.press('C', {false, true, false});
        windows.press('A', {false, true, false});
        windows.press('V', {false, true, false});
        EXPECT_EQ(windows.editorText(), text) << "round " << round;
    }
    EXPECT_EQ(windows.status(), "Всего строк: 3");
}

TEST(Editor, KeysActAsInAPlainEditControl)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::intptr_t start;
        std::intptr_t end;
        UINT key;
        Modifiers modifiers;
        const char* after;
        const char* clipboard; // nullptr: left as it was
    };
    // Positions are bytes. In "ab\xEF\xB7\x90\ncd", 1..6 covers "b", the three bytes of U+FDD0 and
    // the LF, which leaves "acd". In the Tab case, 0..8 covers "one\ntwo\n", which leaves
    // "\tthree". Ctrl+C with nothing selected leaves the clipboard empty.
    const Case cases[] = {
        {"Ctrl+X cuts exactly",
         "ab\xEF\xB7\x90\ncd",
         1,
         6,
         'X',
         {false, true, false},
         "acd",
         "b\xEF\xB7\x90\n"},
        {"Shift+Delete cuts", "abc", 0, 2, VK_DELETE, {true, false, false}, "c", "ab"},
        {"Tab replaces lines with one tab",
         "one\ntwo\nthree",
         0,
         8,
         VK_TAB,
         {},
         "\tthree",
         nullptr},
        {"Enter puts in LF", "ab", 1, 1, VK_RETURN, {}, "a\nb", nullptr},
        {"Ctrl+C makes no character", "ab", 1, 1, 'C', {false, true, false}, "ab", ""},
        {"Ctrl+Z undoes a cut", "abc", 0, 2, 'Z', {false, true, false}, "abc", "ab"},
        {"Ctrl+Shift+V types nothing", "abc", 0, 3, 'V', {true, true, false}, "abc", nullptr},
    };
    Windows windows;
    SetFocus(windows.form1().REdit);
    for (const Case& c : cases) {
        windows.setEditorText(c.text);
        // "untouched" marks a clipboard that the key must leave alone, as a case's nullptr asks.
        windows.clipboard.setText("untouched");
        // For the undo case the same range is first cut with Ctrl+X. Ctrl+Z then has a step to
        // undo, and the clipboard keeps the cut "ab".
        if (c.key == 'Z') {
            Select(windows, c.start, c.end);
            windows.press('X', {false, true, false});
        }
        Select(windows, c.start, c.end);
        windows.press(c.key, c.modifiers);
        EXPECT_EQ(windows.editorText(), c.after) << c.name;
        EXPECT_EQ(windows.clipboard.text(), c.clipboard ? c.clipboard : "untouched") << c.name;
        // The status must follow every change; LineCountText gets the line count the expected text
        // has.
        EXPECT_EQ(windows.status(), LineCountText(LinesOf(c.after))) << c.name;
    }
}

TEST(Editor, HomeInsertAndTheWheelActAsInAPlainEditControl)
{
    Windows windows;
    const HWND editor = windows.form1().REdit;
    SetFocus(editor);
    windows.setEditorText("    ab\n");

    // Home goes to the line's first column, not to its first character that is no blank.
    Select(windows, 6, 6);
    windows.press(VK_HOME);
    EXPECT_EQ(SelectionStart(windows), 0) << "Home";
    Select(windows, 6, 6);
    windows.press(VK_HOME, {true, false, false});
    EXPECT_EQ(SelectionStart(windows), 0) << "Shift+Home";
    EXPECT_EQ(SelectionEnd(windows), 6) << "Shift+Home";

    // Insert does not switch to typing over.
    Select(windows, 0, 0);
    windows.press(VK_INSERT);
    windows.type(L"x");
    EXPECT_EQ(windows.editorText(), "x    ab\n");

    // Ctrl with the wheel leaves the text at its size, either way and at any speed.
    const LRESULT lineHeight = SendMessageW(editor, SCI_TEXTHEIGHT, 0, 0);
    RECT area{};
    GetWindowRect(editor, &area);
    // A wheel message's lParam is in screen coordinates, so the point is taken 20 pixels inside
    // the editor's window rectangle.
    const LPARAM inside = MAKELPARAM(area.left + 20, area.top + 20);
    for (const int delta : {WHEEL_DELTA, -WHEEL_DELTA, 3 * WHEEL_DELTA, -5 * WHEEL_DELTA}) {
        PostMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, delta), inside);
        windows.pump();
        EXPECT_EQ(SendMessageW(editor, SCI_TEXTHEIGHT, 0, 0), lineHeight) << "wheel " << delta;
    }
}

// The WS_HSCROLL style bit tells whether the horizontal bar is shown.
bool HorizontalBarShown(HWND editor)
{
    return (GetWindowLongPtrW(editor, GWL_STYLE) & WS_HSCROLL) != 0;
}

// The caret's line lies whole within the view, above the horizontal scroll bar.
bool CaretLineInView(HWND editor)
{
    // SCI_LINESONSCREEN counts the lines that fit whole, so the caret's line is in view only if it
    // falls in that span from the first visible line.
    const LRESULT line = SendMessageW(editor, SCI_LINEFROMPOSITION,
                                      SendMessageW(editor, SCI_GETCURRENTPOS, 0, 0), 0);
    const LRESULT first = SendMessageW(editor, SCI_GETFIRSTVISIBLELINE, 0, 0);
    return line >= first && line < first + SendMessageW(editor, SCI_LINESONSCREEN, 0, 0);
}

TEST(Editor, TheCaretsLineStaysInViewAndTheScrollBarFollowsTheLines)
{
    Windows windows;
    const HWND editor = windows.form1().REdit;
    SetFocus(editor);
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    // After 60 short lines comes one 400-character line with no break, so that only the last line
    // is wide.
    text += std::string(400, 'x');
    windows.setEditorText(text);
    UpdateWindow(editor);
    windows.pump();
    ASSERT_FALSE(HorizontalBarShown(editor)) << "no bar before the long line has been seen";

    // The long line shows only at the end, and the bar comes then: the caret's line stays above it.
    windows.press(VK_END, {false, true, false});
    // The ASSERT stops the test if the bar never appears, because the checks after it would mean
    // nothing.
    ASSERT_TRUE(windows.pumpUntil([&] { return HorizontalBarShown(editor); }));
    EXPECT_TRUE(windows.pumpUntil([&] {
        UpdateWindow(editor);
        return CaretLineInView(editor);
    })) << "the caret's line is under the scroll bar";

    // A short text in its place: the bar goes.
    windows.clipboard.setText("abc");
    windows.press(VK_F6);
    EXPECT_TRUE(windows.pumpUntil([&] {
        UpdateWindow(editor);
        return !HorizontalBarShown(editor);
    })) << "the bar stays after 'abc' replaced the long line";
}

// The share of the pixels of a rectangle of the control's picture that are of colour.
double ShareOf(HWND control, RECT area, COLORREF colour)
{
    // Each pixel is read with GetPixel from the control's client area, the same coordinates the
    // SCI_POINT messages give. all counts the pixels visited, so an empty rectangle gives 0
    // instead of a division by zero.
    const HDC context = GetDC(control);
    int matching = 0;
    int all = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x, ++all)
            matching += GetPixel(context, x, y) == colour;
    }
    ReleaseDC(control, context);
    return all ? double(matching) / all : 0;
}

TEST(Editor, TheSelectionShowsInTheSystemsHighlightColoursWithOrWithoutTheFocus)
{
    Windows windows;
    TForm1& form = windows.form1();
    const HWND editor = form.REdit;
    SetFocus(editor);
    windows.setEditorText("selected words\nnot selected\n");
    Select(windows, 0, 14);
    // The selected words' line, from the first character to the last.
    const RECT words{static_cast<LONG>(SendMessageW(editor, SCI_POINTXFROMPOSITION, 0, 0)),
                     static_cast<LONG>(SendMessageW(editor, SCI_POINTYFROMPOSITION, 0, 0)),
                     static_cast<LONG>(SendMessageW(editor, SCI_POINTXFROMPOSITION, 0, 14)),
                     static_cast<LONG>(SendMessageW(editor, SCI_POINTYFROMPOSITION, 0, 0) +
                                       SendMessageW(editor, SCI_TEXTHEIGHT, 0, 0))};
    // The same colours are required while the editor has the focus and again after the focus moves
    // to Edit_Befor.
    for (const HWND focus : {editor, form.Edit_Befor}) {
        SetFocus(focus);
        windows.pump();
        // RDW_UPDATENOW repaints before the pixels are read, so they show the current state of the
        // focus.
        RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const char* state = focus == editor ? "focused" : "without the focus";
        // Mostly the highlight behind the words, and letters in the highlight's text colour.
        EXPECT_GT(ShareOf(editor, words, GetSysColor(COLOR_HIGHLIGHT)), 0.5) << state;
        EXPECT_GT(ShareOf(editor, words, GetSysColor(COLOR_HIGHLIGHTTEXT)), 0.0) << state;
    }
}

// The context menu as the editor builds it, recorded, with one item chosen by its caption.
struct MenuRecord
{
    int opened = 0;
    POINT point{};
    std::vector<std::string> items; // captions; "-" for a separator
    std::vector<bool> enabled;
    // The caption to choose. If no enabled item matches it, the runner returns 0.
    std::string choose;
};

void RecordMenus(Windows& windows, MenuRecord& record)
{
    // The editor's menu runner is replaced, so the menu is read rather than shown. record is
    // captured by reference and must outlive the windows' use of the runner.
    windows.form1().Editor().runMenu = [&record](HMENU menu, POINT point, HWND) -> UINT {
        ++record.opened;
        record.point = point;
        record.items.clear();
        record.enabled.clear();
        UINT chosen = 0;
        // Items are read by position (TRUE). cch 63 leaves room for the terminating NUL in the
        // 64-unit buffer.
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t caption[64] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
            info.dwTypeData = caption;
            info.cch = 63;
            GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
            if (info.fType & MFT_SEPARATOR) {
                record.items.push_back("-");
                record.enabled.push_back(false);
                continue;
            }
            record.items.push_back(Narrow(caption));
            record.enabled.push_back(!(info.fState & MFS_GRAYED));
            // Only an enabled item can be chosen; a matching grayed item leaves chosen at 0.
            if (record.items.back() == record.choose && record.enabled.back())
                chosen = info.wID;
        }
        return chosen;
    };
}

TEST(Editor, TheContextMenuShowsTheEditorsCommandsAsTheyCanBeChosen)
{
    Windows windows;
    MenuRecord record;
    RecordMenus(windows, record);
    const HWND editor = windows.form1().REdit;
    SetFocus(editor);

    // A point given in the message must reach the runner unchanged.
    SendMessageW(editor, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editor), MAKELPARAM(120, 130));
    ASSERT_EQ(record.opened, 1);
    EXPECT_EQ(record.point.x, 120);
    EXPECT_EQ(record.point.y, 130);
    const std::vector<std::string> captions = {"Отменить", "-",       "Вырезать", "Копировать",
                                               "Вставить", "Удалить", "-",        "Выделить все"};
    EXPECT_EQ(record.items, captions);
    // Empty, nothing selected, nothing to undo: only Paste.
    EXPECT_EQ(record.enabled,
              (std::vector<bool>{false, false, false, false, true, false, false, false}));

    windows.type(L"ab");
    Select(windows, 0, 1);
    // MAKELPARAM(-1, -1) is WM_CONTEXTMENU's keyboard form, so the editor chooses the point
    // itself.
    SendMessageW(editor, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editor), MAKELPARAM(-1, -1));
    // With "ab" typed and "a" selected, every item except the two separators is enabled.
    EXPECT_EQ(record.enabled,
              (std::vector<bool>{true, false, true, true, true, true, false, true}));
    // From the keyboard: at the caret, inside the editor.
    RECT area{};
    GetWindowRect(editor, &area);
    EXPECT_TRUE(PtInRect(&area, record.point))
        << record.point.x << "," << record.point.y << " outside the editor";

    // Every way to open it opens it once.
    struct Way
    {
        const char* name;
        std::function<void()> open;
    };
    // Each of the three ways must reach the runner exactly once, so no path opens the menu twice.
    const Way ways[] = {
        {"Shift+F10",
         [&] {
             windows.press(VK_F10, {true, false, false});
         }},
        {"the menu key", [&] { windows.press(VK_APPS); }},
        {"a right click",
         [&] {
             // The right click is posted as a press and a release and then pumped, since posted
             // messages act only once they are dispatched.
             PostMessageW(editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
             PostMessageW(editor, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
             windows.pump();
         }},
    };
    for (const Way& way : ways) {
        const int before = record.opened;
        way.open();
        EXPECT_EQ(record.opened, before + 1) << way.name;
    }
    EXPECT_EQ(windows.editorText(), "ab") << "opening the menu changes nothing";
}

TEST(Editor, TheContextMenusCommandsGoThroughTheWindowsRules)
{
    struct Case
    {
        const char* caption;
        const char* after;
        const char* clipboard;
        std::intptr_t selectionStart;
        std::intptr_t selectionEnd;
    };
    // Each on "one\xEF\xB7\x90 two" with "one\xEF\xB7\x90" selected and "P\r\nQ" on the clipboard.
    const Case cases[] = {
        {"Вырезать", " two", "one\xEF\xB7\x90", 0, 0},
        {"Копировать", "one\xEF\xB7\x90 two", "one\xEF\xB7\x90", 0, 6},
        {"Вставить", "P\nQ two", "P\nQ", 3, 3},
        {"Удалить", " two", "P\nQ", 0, 0},
        {"Выделить все", "one\xEF\xB7\x90 two", "P\nQ", 0, 10},
        {"Отменить", "", "P\nQ", 0, 0},
    };
    Windows windows;
    MenuRecord record;
    RecordMenus(windows, record);
    const HWND editor = windows.form1().REdit;
    SetFocus(editor);
    for (const Case& c : cases) {
        windows.setEditorText("");
        // type enters U+FDD0 as three UTF-8 bytes, so "one" plus that character spans positions
        // 0..6; the whole text has 10 bytes, the span Select All expects.
        windows.type(L"one\xFDD0 two");
        Select(windows, 0, 6);
        windows.clipboard.setText("P\nQ");
        record.choose = c.caption;
        SendMessageW(editor, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editor), MAKELPARAM(-1, -1));
        // Undo takes back all the typing in one step, which leaves "", as the last case expects.
        EXPECT_EQ(windows.editorText(), c.after) << c.caption;
        EXPECT_EQ(windows.clipboard.text(), c.clipboard) << c.caption;
        EXPECT_EQ(SelectionStart(windows), c.selectionStart) << c.caption;
        EXPECT_EQ(SelectionEnd(windows), c.selectionEnd) << c.caption;
        EXPECT_EQ(windows.status(), LineCountText(LinesOf(c.after))) << c.caption;
    }
}

// A drag's data as another program offers it: what the clipboard holds, through OLE.
class ClipboardData
{
public:
    // OleGetClipboard gives a reference that the destructor releases. On failure data_ stays null,
    // and the tests check get() for that before using it.
    ClipboardData()
    {
        if (OleGetClipboard(&data_) != S_OK)
            data_ = nullptr;
    }
    ~ClipboardData()
    {
        if (data_)
            data_->Release();
    }
    // Copying is deleted so that the one reference is released once.
    ClipboardData(const ClipboardData&) = delete;
    ClipboardData& operator=(const ClipboardData&) = delete;
    IDataObject* get() const { return data_; }

private:
    IDataObject* data_ = nullptr;
};

void PutFilesOnTheClipboard(HWND owner, const std::vector<std::wstring>& names)
{
    const HGLOBAL memory = testing::DroppedFilesMemory(names);
    // A fatal assertion in a void helper returns only from the helper, and the test goes on
    // afterwards.
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // Once SetClipboardData succeeds, the clipboard owns the memory, so it is not freed here.
    SetClipboardData(CF_HDROP, memory);
    CloseClipboard();
}

TEST(Editor, DropsFromOtherProgramsGoThroughTheWindowsRules)
{
    Windows windows;
    // The drop target is called directly with OLE data taken from the clipboard, so no real drag
    // takes place.
    IDropTarget& target = windows.form1().Editor().dropTarget();
    const HWND editor = windows.form1().REdit;
    windows.setEditorText("ab");
    // The point over the gap between "a" and "b".
    POINT gap{static_cast<LONG>(SendMessageW(editor, SCI_POINTXFROMPOSITION, 0, 1)),
              static_cast<LONG>(SendMessageW(editor, SCI_POINTYFROMPOSITION, 0, 1)) + 2};
    ClientToScreen(editor, &gap);
    const POINTL at{gap.x, gap.y};

    // A text: put in at the drop point as a paste is, its breaks made LF, its bytes otherwise kept.
    windows.clipboard.setText("drop\n\xEF\xB7\x90\n");
    {
        const ClipboardData data;
        ASSERT_NE(data.get(), nullptr);
        // Both copy and move are offered; the editor must answer copy alone at enter and at drop,
        // so the source keeps its data.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target.DragEnter(data.get(), 0, at, &effect), S_OK);
        EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target.Drop(data.get(), 0, at, &effect), S_OK);
        EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    }
    // The text goes in at position 1, between "a" and "b".
    EXPECT_EQ(windows.editorText(), "adrop\n\xEF\xB7\x90\nb");
    // The two LFs inside and the last line "b" make 3 lines.
    EXPECT_EQ(windows.status(), "Всего строк: 3");
    EXPECT_TRUE(windows.editor().canUndo()) << "a drop is one undo step";

    // Files: one opens as a dropped file does; two change nothing.
    const std::filesystem::path first = windows.folder().file(L"первый.txt");
    const std::filesystem::path second = windows.folder().file(L"second.txt");
    WriteBytes(first, "dropped\r\n");
    WriteBytes(second, "other\n");
    // The two files come first and must change nothing; then the single file opens, so the final
    // text shows that only it was opened.
    for (const auto& names : {std::vector<std::wstring>{first.wstring(), second.wstring()},
                              std::vector<std::wstring>{first.wstring()}}) {
        PutFilesOnTheClipboard(windows.form1().Window(), names);
        const ClipboardData data;
        ASSERT_NE(data.get(), nullptr);
        DWORD effect = DROPEFFECT_COPY;
        target.DragEnter(data.get(), 0, at, &effect);
        EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
        effect = DROPEFFECT_COPY;
        target.Drop(data.get(), 0, at, &effect);
        // Pumping runs the posted messages before the next round, so the open has happened by the
        // checks.
        windows.pump();
    }
    // The file's CR LF comes back as LF.
    EXPECT_EQ(windows.editorText(), "dropped\n");
    EXPECT_EQ(windows.status(), "Всего строк: 1");
    EXPECT_TRUE(windows.errors.texts.empty());
}

TEST(Editor, ACancelledCommandLeavesTextSelectionStatusEncodingAndUndoAsTheyWere)
{
    // A UTF-16 text of more than a piece of the numbering pass, so that it reports before it ends.
    std::u16string lines;
    for (int i = 0; i < 150000; ++i)
        lines += u"line \x0416\n";
    std::string file = "\xFF\xFE";
    // FF FE followed by the raw char16_t bytes makes a little-endian UTF-16 file with a byte-order
    // mark, as Windows stores char16_t little-endian.
    file.append(reinterpret_cast<const char*>(lines.data()), lines.size() * sizeof(char16_t));

    struct Case
    {
        const char* name;
        UINT key;
    };
    // Each key starts a long command: F9 numbers the text, F3 opens other.txt and F6 pastes
    // "pasted\n".
    const Case cases[] = {{"F9, numbering", VK_F9}, {"F3, opening", VK_F3}, {"F6, pasting", VK_F6}};
    for (const Case& c : cases) {
        // Each case gets a fresh window, so its undo history starts empty.
        Windows windows;
        const std::filesystem::path input = windows.folder().file(L"utf16.txt");
        const std::filesystem::path other = windows.folder().file(L"other.txt");
        WriteBytes(input, file);
        WriteBytes(other, "other\n");
        windows.dialogs.answers.push_back(Chosen(input));
        SetFocus(windows.form1().REdit);
        windows.press(VK_F3);
        // Typing "x" makes one undo step after the open; the test later undoes it and expects no
        // step to remain.
        windows.type(L"x");
        // A selection made backwards, as Shift+Left makes it.
        windows.editor().setSelection({9, 4});
        const std::string before = windows.editorText();
        // Each line "line Ж\n" takes 5 + 2 + 1 = 8 UTF-8 bytes, and the typed "x" adds 1, so the
        // total is 1 + 150000 * 8.
        ASSERT_EQ(before.size(), 1 + 150000 * 8u);
        const std::string status = windows.status();
        EXPECT_EQ(status, "Всего строк: 150000");
        ASSERT_EQ(windows.form1().Commands().textEncoding(), TextEncoding::Utf16Le);

        windows.dialogs.answers.push_back(Chosen(other));
        windows.clipboard.setText("pasted\n");
        // The command is cancelled at its first progress report, and the flag is cleared after the
        // key so that nothing later is cancelled.
        windows.commandsBusy.cancelAtFirstReport = true;
        windows.press(c.key);
        windows.commandsBusy.cancelAtFirstReport = false;

        // Comparing as a bool keeps gtest from printing the 1.2-million-byte texts when the check
        // fails.
        EXPECT_EQ(windows.editorText() == before, true) << c.name;
        EXPECT_EQ(windows.editor().selection(), (EditorSelection{9, 4})) << c.name;
        EXPECT_EQ(windows.status(), status) << c.name;
        EXPECT_EQ(windows.form1().Commands().textEncoding(), TextEncoding::Utf16Le) << c.name;
        EXPECT_TRUE(windows.errors.texts.empty()) << c.name;
        ASSERT_TRUE(windows.editor().canUndo()) << c.name;
        windows.editor().undo();
        // before.substr(1) is the text without its first byte, the "x" that was typed at position
        // 0 after the open.
        EXPECT_EQ(windows.editorText() == before.substr(1), true)
            << c.name << ": the typing undone";
        EXPECT_FALSE(windows.editor().canUndo()) << c.name << ": the open left no undo step";
    }
}

} // namespace
} // namespace torvane::win32
