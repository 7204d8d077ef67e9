#include "win32/Busy.h"

#include "win32/BaseWindow.h"
#include "win32/Controls.h"
#include "win32/Dpi.h"
#include "win32/Handles.h"
#include "win32/Wide.h"
#include "window/Design.h"
#include "window/Worker.h"

#include <algorithm>
#include <commctrl.h>
#include <memory>
#include <optional>
#include <shellapi.h>

namespace torvane::win32 {
namespace {

constexpr int kProgressBarId = 100;
// Wakes the window's thread when the work has ended.
constexpr UINT kWorkEnded = WM_APP + 0x2F1;
// The dialog's designed layout, in pixels at 96 dots per inch.
constexpr DesignRect kBarPlace{12, 14, 296, 18};
constexpr DesignRect kCancelPlace{120, 44, 80, 24};
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 80;

std::uint64_t TickClock()
{
    return GetTickCount64();
}

class ProgressWindow : public BaseWindow<ProgressWindow>
{
public:
    static constexpr const wchar_t* kClassName = L"TorvaneProgress";

    // cancelled is set when the user presses Cancel (or Esc on it) or closes the window.
    ProgressWindow(HWND owner, std::string_view caption, std::atomic<bool>& cancelled)
        : cancelled_(cancelled)
    {
        RegisterWindowClass(nullptr, nullptr, GetSysColorBrush(COLOR_BTNFACE));
        constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        constexpr DWORD extendedStyle = WS_EX_DLGMODALFRAME;
        CreateTopLevel(Wide(caption).c_str(), style, extendedStyle, owner);
        if (!Window())
            return;
        const UINT dpi = WindowDpi(owner);
        font_ = DesignFont(kWindowFont, dpi);
        const RECT bar = ScaledRect(kBarPlace, dpi);
        bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, bar.left, bar.top,
                               bar.right - bar.left, bar.bottom - bar.top, Window(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBarId)),
                               nullptr, nullptr);
        SendMessageW(bar_, PBM_SETRANGE32, 0, kProgressSteps);
        const RECT cancel = ScaledRect(kCancelPlace, dpi);
        const HWND button = CreateWindowExW(
            0, L"BUTTON", Wide(kCancelCaption).c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, cancel.left, cancel.top,
            cancel.right - cancel.left, cancel.bottom - cancel.top, Window(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);

        // Centred over the owner.
        RECT frame = FrameAround(style, extendedStyle, dpi);
        const int width = Scaled(kClientWidth, dpi) + frame.right - frame.left;
        const int height = Scaled(kClientHeight, dpi) + frame.bottom - frame.top;
        RECT ownerRect{};
        GetWindowRect(owner, &ownerRect);
        SetWindowPos(Window(), nullptr, (ownerRect.left + ownerRect.right - width) / 2,
                     (ownerRect.top + ownerRect.bottom - height) / 2, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    ~ProgressWindow()
    {
        // Destroyed while the font its button uses still lives.
        if (Window())
            DestroyWindow(Window());
    }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // step: 0 to kProgressSteps.
    void show(int step)
    {
        SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(step), 0);
        if (!IsWindowVisible(Window())) {
            ShowWindow(Window(), SW_SHOW);
            SetFocus(GetDlgItem(Window(), IDCANCEL));
            // Painted now: the next chance to paint may be a piece of the command away.
            UpdateWindow(Window());
        }
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL)
                cancelled_.store(true, std::memory_order_relaxed);
            return 0;
        case WM_CLOSE:
            cancelled_.store(true, std::memory_order_relaxed);
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    HWND bar_ = nullptr;
    OwnedFont font_;
    std::atomic<bool>& cancelled_;
};

// Input a window takes from the user: keys, clicks, the wheel, drops and requests to close.
bool IsInput(const MSG& message)
{
    const UINT code = message.message;
    return (code >= WM_KEYFIRST && code <= WM_KEYLAST) ||
           (code >= WM_MOUSEFIRST && code <= WM_MOUSELAST) ||
           (code >= WM_NCMOUSEMOVE && code <= WM_NCXBUTTONDBLCLK) ||
           (code >= WM_IME_STARTCOMPOSITION && code <= WM_IME_KEYLAST) ||
           (code >= WM_IME_SETCONTEXT && code <= WM_IME_KEYUP) || code == WM_DROPFILES ||
           code == WM_CLOSE || code == WM_CONTEXTMENU || code == WM_APPCOMMAND ||
           (code == WM_SYSCOMMAND && (message.wParam & 0xFFF0) == SC_CLOSE);
}

} // namespace

// The progress of one long command. The worker reports through advance(); the window's thread
// shows the reports and takes the user's cancel. Only the two atomics are shared between them.
class Win32BusyIndicator::CommandProgress final : public Progress
{
public:
    CommandProgress(Win32BusyIndicator& owner, std::string_view caption)
        : owner_(owner), caption_(caption), start_(owner.clock_())
    {}

    ~CommandProgress() override
    {
        // The windows are enabled again before the dialog goes, so that the system hands the
        // activation back to them and not to another program.
        disabled_.clear();
        if (shown_)
            owner_.progressWindow_.store(nullptr, std::memory_order_release);
        window_.reset();
        if (shown_ && focus_ && IsWindow(focus_))
            SetFocus(focus_);
    }

    bool advance(std::uint64_t done, std::uint64_t total) override
    {
        step_.store(ProgressStep(done, total), std::memory_order_relaxed);
        return !cancelled_.load(std::memory_order_relaxed);
    }

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }

    // How long the window's thread may wait for messages: a tick, or less when the progress
    // window is due sooner, so that it shows when the delay ends.
    DWORD wait() const
    {
        const std::uint64_t ran = owner_.clock_() - start_;
        if (shown_ || ran >= static_cast<std::uint64_t>(kProgressDelayMs))
            return kProgressTickMs;
        return static_cast<DWORD>(std::min<std::uint64_t>(
            kProgressTickMs, static_cast<std::uint64_t>(kProgressDelayMs) - ran));
    }

    // The progress window, or nothing while it does not show.
    HWND window() const { return shown_ ? window_->Window() : nullptr; }

    // On the window's thread: shows the progress window once the command has run for the delay,
    // or at once, and moves its bar to the last report. A command still running at half the
    // delay has its window made then, hidden, so that making it (slow under wine) does not
    // hold back its showing.
    void show(bool atOnce = false)
    {
        if (!shown_) {
            const std::uint64_t ran = owner_.clock_() - start_;
            if (!atOnce && ran < static_cast<std::uint64_t>(kProgressDelayMs) / 2)
                return;
            make();
            if (!window_ || (!atOnce && ran < static_cast<std::uint64_t>(kProgressDelayMs)))
                return;
            open();
        }
        window_->show(step_.load(std::memory_order_relaxed));
    }

private:
    void make()
    {
        if (window_)
            return;
        window_ = std::make_unique<ProgressWindow>(owner_.windows_.main, caption_, cancelled_);
        if (!window_->Window())
            window_.reset();
    }

    void open()
    {
        shown_ = true;
        focus_ = GetFocus();
        for (const HWND window : {owner_.windows_.main, owner_.windows_.help})
            disabled_.push_back(std::make_unique<WindowDisabled>(window));
        owner_.progressWindow_.store(window_->Window(), std::memory_order_release);
    }

    Win32BusyIndicator& owner_;
    std::string caption_;
    std::uint64_t start_;
    std::atomic<int> step_{0};
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<ProgressWindow> window_;
    bool shown_ = false;
    std::vector<std::unique_ptr<WindowDisabled>> disabled_;
    HWND focus_ = nullptr;
};

Win32BusyIndicator::Win32BusyIndicator(const ProgramWindows& windows, Clock clock)
    : windows_(windows), clock_(clock ? std::move(clock) : Clock(&TickClock))
{}

void Win32BusyIndicator::beginBusy()
{
    if (busyLevel_++ == 0)
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void Win32BusyIndicator::endBusy()
{
    if (busyLevel_ > 0 && --busyLevel_ == 0)
        RefreshCursor();
}

std::unique_ptr<Progress> Win32BusyIndicator::beginProgress(std::string_view caption)
{
    return std::make_unique<CommandProgress>(*this, caption);
}

void Win32BusyIndicator::runAside(Progress& progress, const std::function<void()>& work)
{
    auto& shown = static_cast<CommandProgress&>(progress);
    const DWORD thread = GetCurrentThreadId();
    Worker worker(work, [thread] { PostThreadMessageW(thread, kWorkEnded, 0, 0); });
    std::optional<int> quit;
    // Wakes on every message and on the tick, so that a lost wake-up (a modal loop of the system
    // may drop the thread's message) costs a tick at most.
    while (!worker.ended()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, shown.wait(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        TakeMessages(shown, quit);
        shown.show();
    }
    // The program's end waits for the command's: the loop that asked for it sees it now.
    if (quit)
        PostQuitMessage(*quit);
    worker.finish();
}

void Win32BusyIndicator::runOnWindowThread(Progress& progress, const std::function<void()>& step)
{
    auto& shown = static_cast<CommandProgress&>(progress);
    shown.show(true);
    std::optional<int> quit;
    // Whatever way the step ends, what came meanwhile is taken: an Esc as the command's cancel.
    struct Drain
    {
        CommandProgress& shown;
        std::optional<int>& quit;
        ~Drain()
        {
            TakeMessages(shown, quit);
            if (quit)
                PostQuitMessage(*quit);
        }
    } const drain{shown, quit};
    step();
}

void Win32BusyIndicator::TakeMessages(CommandProgress& shown, std::optional<int>& quit)
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = static_cast<int>(message.wParam);
            continue;
        }
        if (!message.hwnd && message.message == kWorkEnded)
            continue;
        const HWND progressWindow = shown.window();
        const bool forProgress =
            progressWindow && message.hwnd &&
            (message.hwnd == progressWindow || IsChild(progressWindow, message.hwnd));
        if (!forProgress && IsInput(message)) {
            if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE)
                shown.cancel();
            else if (message.message == WM_DROPFILES)
                DragFinish(reinterpret_cast<HDROP>(message.wParam));
            continue;
        }
        // The dialog's own keys (Esc, Enter, Space, Tab) through the dialog manager.
        if (forProgress && IsDialogMessageW(progressWindow, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32BusyIndicator::RefreshCursor()
{
    POINT point;
    if (!GetCursorPos(&point))
        return;
    const HWND window = WindowFromPoint(point);
    if (!window || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return;
    const auto hit =
        static_cast<WORD>(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)));
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(hit, WM_MOUSEMOVE));
}

} // namespace torvane::win32
