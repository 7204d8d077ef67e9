// The progress dialog of a long command, with a clock of the test's own: nothing for the first
// half second, then a dialog that is the program's only window taking input, and that Esc or its
// Cancel button cancel.

#include "WindowFixture.h"

#include <gtest/gtest.h>

namespace torvane::win32 {
namespace {

using testing::Windows;

class ProgressTest : public ::testing::Test
{
protected:
    std::uint64_t now = 1000;
    Windows windows;
    SystemBusyIndicator busy{windows.windows, [this] { return now; }};
};

TEST_F(ProgressTest, TheDialogShowsAfterHalfASecondAndEscapeCancels)
{
    std::unique_ptr<Progress> progress = busy.beginProgress("Нумерование строк");
    EXPECT_TRUE(progress->advance(10, 100));
    now += SystemBusyIndicator::kProgressDelayMs - 1;
    EXPECT_TRUE(progress->advance(20, 100));
    EXPECT_EQ(busy.progressWindow(), nullptr) << "nothing shows before half a second";

    now += 1;
    EXPECT_TRUE(progress->advance(30, 100));
    const HWND dialog = busy.progressWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(ControlText(dialog), "Нумерование строк");
    EXPECT_FALSE(IsWindowEnabled(windows.form1().Window()));
    EXPECT_FALSE(IsWindowEnabled(windows.form2().Window()));

    PostMessageW(GetDlgItem(dialog, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(progress->advance(40, 100));
    progress.reset();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(windows.form1().Window()));
    EXPECT_TRUE(IsWindowEnabled(windows.form2().Window()));
}

TEST_F(ProgressTest, TheCancelButtonCancels)
{
    std::unique_ptr<Progress> progress = busy.beginProgress("Открытие файла");
    now += SystemBusyIndicator::kProgressDelayMs;
    EXPECT_TRUE(progress->advance(1, 2));
    const HWND button = GetDlgItem(busy.progressWindow(), IDCANCEL);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ControlText(button), "Отмена");
    PostMessageW(button, BM_CLICK, 0, 0);
    EXPECT_FALSE(progress->advance(2, 2));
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
