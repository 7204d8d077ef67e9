// Another program's messages to Torvane.exe while its F9 runs: it waits for the progress window,
// then sends and posts what a test tool or a hostile program could (a toolbar command, the hidden
// menu's Open, WM_SETTEXT, EM_REPLACESEL, Scintilla's own edits, a key, a close), checks that the
// command was still running when all had been asked, and once F9 has ended, that the window
// answers, opened no dialog and holds the numbered text.
// Usage: torvane_foreign_sender FIRST-NUMBERED-LINE  (exit 0 when all held)

#include <Scintilla.h>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <windows.h>
// After windows.h, whose types it takes.
#include <commctrl.h>

namespace {

constexpr wchar_t kMainTitle[] = L"Torvane  ver 1.0";
constexpr wchar_t kProgressTitle[] = L"Нумерование строк";
// The toolbar's command identifiers: the first command's, then one for each in the toolbar's
// order (New, Open, ...).
constexpr WPARAM kNewCommand = 100;
constexpr WPARAM kOpenCommand = 101;

HWND WaitForWindow(const wchar_t* title, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (const HWND window = FindWindowW(nullptr, title))
            return window;
        Sleep(50);
    }
    return nullptr;
}

bool WaitGone(const wchar_t* title, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (!FindWindowW(nullptr, title))
            return true;
        Sleep(50);
    }
    return false;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: torvane_foreign_sender FIRST-NUMBERED-LINE\n", stderr);
        return 2;
    }
    const std::wstring firstLine = argv[1];
    const HWND main = WaitForWindow(kMainTitle, 60);
    const HWND editor = main ? FindWindowExW(main, nullptr, L"Scintilla", nullptr) : nullptr;
    const HWND toolbar = main ? FindWindowExW(main, nullptr, TOOLBARCLASSNAMEW, nullptr) : nullptr;
    if (!editor || !toolbar) {
        std::fputs("the main window, its editor or its toolbar was not found\n", stderr);
        return 1;
    }
    if (!WaitForWindow(kProgressTitle, 120)) {
        std::fputs("F9 showed no progress window\n", stderr);
        return 1;
    }

    PostMessageW(editor, SCI_DELETERANGE, 0, 5);
    SendMessageW(main, WM_COMMAND, kNewCommand, reinterpret_cast<LPARAM>(toolbar));
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(kOpenCommand, 1), 0);
    const LRESULT setText =
        SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"replaced"));
    SendMessageW(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
    SendMessageW(editor, SCI_CLEARALL, 0, 0);
    SendMessageW(editor, SCI_SETSEL, 0, 3);
    SendMessageW(editor, WM_KEYDOWN, VK_DELETE, 0);
    SendMessageW(editor, WM_CHAR, L'z', 0);
    SendMessageW(main, WM_CLOSE, 0, 0);
    if (!FindWindowW(nullptr, kProgressTitle)) {
        std::fputs("F9 ended before everything was asked: the test needs a longer text\n", stderr);
        return 1;
    }

    int problems = 0;
    const auto problem = [&problems](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        ++problems;
    };
    if (setText != 0)
        problem("WM_SETTEXT during F9 was answered as done");
    if (!WaitGone(kProgressTitle, 120))
        problem("F9 did not end");
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer))
        problem("the window does not answer");
    if (!IsWindow(main))
        problem("the window closed");
    if (FindWindowW(nullptr, L"Open"))
        problem("a file dialog opened");
    wchar_t start[64] = {};
    SendMessageW(editor, WM_GETTEXT, std::size(start), reinterpret_cast<LPARAM>(start));
    if (std::wstring(start).rfind(firstLine, 0) != 0) {
        std::fprintf(stderr, "the text begins \"%ls\"\n", start);
        problem("the numbered text is not whole");
    }
    // The command over, the same message acts again.
    SendMessageW(main, WM_COMMAND, kNewCommand, reinterpret_cast<LPARAM>(toolbar));
    if (SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0) != 0)
        problem("after F9 the toolbar's New left the text in the editor");
    return problems == 0 ? 0 : 1;
}
