#include "win32/BaseWindow.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace torvane::win32 {
namespace {

// What a window's handler was given, owned by the test so that it outlives the window's object.
struct Seen
{
    bool objectGone = false;
    std::vector<UINT> whileAlive;
    std::vector<UINT> afterDestruction;
};

// A window that leaves its destruction to BaseWindow, as a new window might: its destructor does
// not destroy the window, and its handler tells the messages that reach a living object from
// those that reach it after its destructor ran.
class PlainWindow final : public BaseWindow<PlainWindow>
{
public:
    static constexpr const wchar_t* kClassName = L"TorvaneBaseWindowTest";

    explicit PlainWindow(Seen& seen) : seen_(seen)
    {
        RegisterWindowClass(nullptr, nullptr, nullptr);
        CreateTopLevel(L"", WS_OVERLAPPEDWINDOW, 0, nullptr);
    }
    ~PlainWindow() { seen_.objectGone = true; }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        (seen_.objectGone ? seen_.afterDestruction : seen_.whileAlive).push_back(message);
        return DefaultHandling(message, wParam, lParam);
    }

private:
    Seen& seen_;
};

bool Has(const std::vector<UINT>& messages, UINT message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

TEST(BaseWindow, AWindowLeftOpenIsDestroyedWithoutReachingTheDestroyedObject)
{
    Seen seen;
    HWND window = nullptr;
    {
        PlainWindow object(seen);
        window = object.Window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(IsWindow(window));
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(Has(seen.whileAlive, WM_NCCREATE));
    EXPECT_TRUE(Has(seen.whileAlive, WM_CREATE));
    // The messages that reached the object after its destructor, by number.
    EXPECT_EQ(seen.afterDestruction, std::vector<UINT>{});
}

TEST(BaseWindow, AWindowDestroyedWhileItsObjectLivesSeesItsLastMessages)
{
    Seen seen;
    PlainWindow object(seen);
    const HWND window = object.Window();
    ASSERT_NE(window, nullptr);
    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(object.Window(), nullptr);
    EXPECT_TRUE(Has(seen.whileAlive, WM_DESTROY));
    EXPECT_TRUE(Has(seen.whileAlive, WM_NCDESTROY));
    EXPECT_EQ(seen.afterDestruction, std::vector<UINT>{});
}

} // namespace
} // namespace torvane::win32
