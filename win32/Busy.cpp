#include "win32/Busy.h"

#include "win32/BaseWindow.h"
#include "win32/Dpi.h"
#include "win32/Handles.h"
#include "win32/Wide.h"

#include <algorithm>
#include <commctrl.h>
#include <memory>

namespace torvane::win32 {
namespace {

constexpr int kProgressBarId = 100;
constexpr int kRange = 1000;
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

    ProgressWindow(HWND owner, std::string_view caption)
    {
        RegisterWindowClass(nullptr, nullptr, GetSysColorBrush(COLOR_BTNFACE));
        constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        constexpr DWORD extendedStyle = WS_EX_DLGMODALFRAME;
        CreateTopLevel(Wide(caption).c_str(), style, extendedStyle, owner);
        if (!Window())
            return;
        const UINT dpi = WindowDpi(owner);
        font_.reset(CreateFontW(-Scaled(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Sans Serif"));
        const RECT bar = ScaledRect(kBarPlace, dpi);
        bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, bar.left, bar.top,
                               bar.right - bar.left, bar.bottom - bar.top, Window(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBarId)),
                               nullptr, nullptr);
        SendMessageW(bar_, PBM_SETRANGE32, 0, kRange);
        const RECT cancel = ScaledRect(kCancelPlace, dpi);
        const HWND button = CreateWindowExW(
            0, L"BUTTON", L"Отмена", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
            cancel.left, cancel.top, cancel.right - cancel.left, cancel.bottom - cancel.top,
            Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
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

    bool cancelled() const { return cancelled_; }

    void show(std::uint64_t done, std::uint64_t total)
    {
        if (total == 0) {
            // Nothing to measure against: the bar moves on its own.
            SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) | PBS_MARQUEE);
            SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 0);
        } else {
            SendMessageW(bar_, PBM_SETPOS,
                         static_cast<WPARAM>(std::min(done, total) * kRange / total), 0);
        }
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
                cancelled_ = true;
            return 0;
        case WM_CLOSE:
            cancelled_ = true;
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    HWND bar_ = nullptr;
    OwnedFont font_;
    bool cancelled_ = false;
};

} // namespace

class SystemBusyIndicator::CommandProgress final : public Progress
{
public:
    CommandProgress(SystemBusyIndicator& owner, std::string_view caption)
        : owner_(owner), caption_(caption), start_(owner.clock_())
    {}

    ~CommandProgress() override
    {
        // The windows are enabled again before the dialog goes, so that the system hands the
        // activation back to them and not to another program.
        disabled_.clear();
        if (window_) {
            owner_.progressWindow_ = nullptr;
            window_.reset();
            if (focus_ && IsWindow(focus_))
                SetFocus(focus_);
        }
    }

    bool advance(std::uint64_t done, std::uint64_t total) override
    {
        if (!window_ && owner_.clock_() - start_ >= kProgressDelayMs)
            open();
        if (window_) {
            window_->show(done, total);
            pumpAll();
            return !window_->cancelled();
        }
        pumpPaint();
        return true;
    }

private:
    void open()
    {
        const HWND main = owner_.windows_.main;
        focus_ = GetFocus();
        window_ = std::make_unique<ProgressWindow>(main, caption_);
        if (!window_->Window()) {
            window_.reset();
            return;
        }
        for (const HWND window : {owner_.windows_.main, owner_.windows_.help})
            disabled_.push_back(std::make_unique<WindowDisabled>(window));
        owner_.progressWindow_ = window_->Window();
    }

    // Before the dialog shows, only painting: a key or a click must not start another command in
    // the middle of this one.
    static void pumpPaint()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
            DispatchMessageW(&message);
    }

    // With the dialog shown, the other windows are disabled and everything can be handled; the
    // dialog's own keys (Esc, Enter, Tab) go through the dialog manager.
    void pumpAll()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            if (window_ && IsDialogMessageW(window_->Window(), &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    SystemBusyIndicator& owner_;
    std::string caption_;
    std::uint64_t start_;
    std::unique_ptr<ProgressWindow> window_;
    std::vector<std::unique_ptr<WindowDisabled>> disabled_;
    HWND focus_ = nullptr;
};

SystemBusyIndicator::SystemBusyIndicator(const ProgramWindows& windows, Clock clock)
    : windows_(windows), clock_(clock ? std::move(clock) : Clock(&TickClock))
{}

void SystemBusyIndicator::beginBusy()
{
    if (busyLevel_++ == 0)
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void SystemBusyIndicator::endBusy()
{
    if (busyLevel_ > 0 && --busyLevel_ == 0)
        RefreshCursor();
}

std::unique_ptr<Progress> SystemBusyIndicator::beginProgress(std::string_view caption)
{
    return std::make_unique<CommandProgress>(*this, caption);
}

void SystemBusyIndicator::RefreshCursor()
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
