// A long command run aside, with a clock of the test's own: the work runs on a worker thread while
// the window's thread keeps the windows painted, drops every input but Esc and the progress
// window's, shows the progress window only after the delay, and turns Esc or Cancel into a cancel.
// The work itself drives each case from the worker thread and waits on conditions, never on time.

#include "WindowFixture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace torvane::win32 {
namespace {

using testing::Windows;

// Waits, polling, until condition() is true; false when it is not within a generous deadline.
template <typename Condition> bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ProgressTest : public ::testing::Test
{
protected:
    // From the worker: returns once the window's thread has answered a message, which it does
    // only from the loop that runs while the work does.
    void roundTrip() { SendMessageW(windows.form1().Window(), WM_NULL, 0, 0); }

    std::atomic<std::uint64_t> now{1000};
    Windows windows;
    Win32BusyIndicator busy{windows.windows, [this] { return now.load(); }};
};

TEST_F(ProgressTest, TheDialogShowsOnlyAfterTheDelayAndEachWayOfCancellingEndsTheWork)
{
    // How the user cancels, once the dialog shows (or before, for Esc in the main window).
    enum class Way { EscapeInTheEditorBeforeTheDialog, EscapeOnTheButton, ClickOnCancel, Close };
    struct Case
    {
        Way way;
        const char* name;
    };
    const Case cases[] = {
        {Way::EscapeInTheEditorBeforeTheDialog, "Esc in the editor before the dialog"},
        {Way::EscapeOnTheButton, "Esc on the dialog's button"},
        {Way::ClickOnCancel, "a click on Cancel"},
        {Way::Close, "the dialog's close box"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Progress> progress = busy.beginProgress("Нумерование строк");
        HWND early = nullptr;
        HWND dialog = nullptr;
        bool cancelled = false;
        busy.runAside(*progress, [&] {
            EXPECT_TRUE(progress->advance(10, 100));
            now += kProgressDelayMs - 1;
            for (int i = 0; i < 5; ++i)
                roundTrip();
            early = busy.progressWindow();
            if (c.way == Way::EscapeInTheEditorBeforeTheDialog) {
                PostMessageW(windows.form1().REdit, WM_KEYDOWN, VK_ESCAPE, 1);
                cancelled = WaitFor([&] { return !progress->advance(20, 100); });
                return;
            }
            now += 1;
            if (!WaitFor([&] { return busy.progressWindow() != nullptr; }))
                return;
            dialog = busy.progressWindow();
            const HWND button = GetDlgItem(dialog, IDCANCEL);
            EXPECT_TRUE(progress->advance(50, 100)) << c.name;
            if (c.way == Way::EscapeOnTheButton)
                PostMessageW(button, WM_KEYDOWN, VK_ESCAPE, 1);
            else if (c.way == Way::ClickOnCancel)
                PostMessageW(button, BM_CLICK, 0, 0);
            else
                PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            cancelled = WaitFor([&] { return !progress->advance(50, 100); });
        });
        EXPECT_EQ(early, nullptr) << c.name << ": nothing shows before the delay";
        EXPECT_TRUE(cancelled) << c.name;
        if (c.way != Way::EscapeInTheEditorBeforeTheDialog) {
            ASSERT_NE(dialog, nullptr) << c.name;
            EXPECT_TRUE(IsWindowVisible(dialog)) << c.name;
            EXPECT_EQ(ControlText(dialog), "Нумерование строк");
            const HWND button = GetDlgItem(dialog, IDCANCEL);
            EXPECT_EQ(ControlText(button), "Отмена");
            // The button shows whole inside the dialog.
            RECT client{};
            RECT place{};
            GetClientRect(dialog, &client);
            GetWindowRect(button, &place);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
            RECT inside{};
            IntersectRect(&inside, &client, &place);
            EXPECT_TRUE(EqualRect(&inside, &place)) << c.name;
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 100), PBM_GETPOS, 0, 0), kProgressSteps / 2)
                << c.name << ": the bar shows the last report before the cancel";
            EXPECT_FALSE(IsWindowEnabled(windows.form1().Window()));
            EXPECT_FALSE(IsWindowEnabled(windows.form2().Window()));
        }
        progress.reset();
        EXPECT_FALSE(dialog && IsWindow(dialog)) << c.name;
        EXPECT_TRUE(IsWindowEnabled(windows.form1().Window())) << c.name;
        EXPECT_TRUE(IsWindowEnabled(windows.form2().Window())) << c.name;
    }
}

TEST_F(ProgressTest, WhileTheWorkRunsTheWindowsArePaintedAndTakeNoInput)
{
    windows.setEditorText("kept\n");
    SetFocus(windows.form1().REdit);
    const HWND main = windows.form1().Window();
    const HWND editor = windows.form1().REdit;
    std::unique_ptr<Progress> progress = busy.beginProgress("Открытие файла");
    bool painted = false;
    busy.runAside(*progress, [&] {
        PostMessageW(editor, WM_CHAR, 'x', 1);
        PostMessageW(editor, WM_KEYDOWN, VK_F4, 1);
        PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(main, WM_CLOSE, 0, 0);
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        InvalidateRect(main, nullptr, TRUE);
        painted = WaitFor([&] {
            RECT update{};
            return !GetUpdateRect(main, &update, FALSE);
        });
        roundTrip();
    });
    EXPECT_TRUE(painted);
    EXPECT_TRUE(progress->advance(1, 2)) << "no input was taken for Esc";
    progress.reset();
    windows.pump();
    EXPECT_TRUE(windows.mainWindowOpen());
    EXPECT_EQ(windows.editorText(), "kept\n") << "no key reached the editor or the commands";
}

TEST_F(ProgressTest, TheWorksFailureAndAQuitReachTheCaller)
{
    std::unique_ptr<Progress> progress = busy.beginProgress("Открытие файла");
    const DWORD thread = GetCurrentThreadId();
    EXPECT_THROW(busy.runAside(*progress,
                               [&] {
                                   PostThreadMessageW(thread, WM_QUIT, 7, 0);
                                   roundTrip();
                                   throw std::runtime_error("the work failed");
                               }),
                 std::runtime_error);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "the program's end is kept for its own loop";
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(ProgressTest, TheBusyCursorCountsNestedCommands)
{
    busy.beginBusy();
    busy.beginBusy();
    busy.endBusy();
    EXPECT_TRUE(busy.busy());
    busy.endBusy();
    EXPECT_FALSE(busy.busy());
    busy.endBusy();
    EXPECT_FALSE(busy.busy());
}

} // namespace
} // namespace torvane::win32
