#pragma once

// One C++ object per window: the window procedure finds the object through GWLP_USERDATA and
// hands every message to its HandleMessage. Derived classes give their class name and their
// HandleMessage; the window's handle lives as long as the window does.
//
// The program's own windows, the main and the help window, share more: one window class look
// (the application icon, the button face behind the controls), the scale of the monitor they are
// on, and the mouse cursor. A derived window that uses them (CreateProgramWindow,
// HandleSharedMessage) gives these hooks, which BaseWindow may call as a friend:
//   void applyScale();                   lays the window out at Dpi()
//   static constexpr bool kSizedByScale; true when applyScale sizes the window itself, so that a
//                                        new monitor's suggested size is not taken
//   bool showsBusyCursor() const;        a command is running
//   bool showsHandOver(HWND under) const; the control under the mouse is a link or a button bar

#include "win32/Dpi.h"
#include "win32/Images.h"

#include <windows.h>

namespace torvane::win32 {

template <typename Derived> class BaseWindow
{
public:
    BaseWindow() = default;
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;

    HWND Window() const { return window_; }

protected:
    // A window still open is destroyed here, after the derived part is gone: its last messages
    // (WM_DESTROY, WM_NCDESTROY, ...) go to DefWindowProc, never to the derived HandleMessage. A
    // derived window whose own messages must see the end destroys the window in its destructor.
    ~BaseWindow()
    {
        if (!window_)
            return;
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }

    // Registers the window class once per process.
    static void RegisterWindowClass(HICON icon, HICON smallIcon, HBRUSH background)
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        if (GetClassInfoExW(GetModuleHandleW(nullptr), Derived::kClassName, &windowClass))
            return;
        windowClass.lpfnWndProc = &BaseWindow::WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = background;
        windowClass.hIcon = icon;
        windowClass.hIconSm = smallIcon;
        windowClass.lpszClassName = Derived::kClassName;
        RegisterClassExW(&windowClass);
    }

    HWND CreateTopLevel(const wchar_t* caption, DWORD style, DWORD extendedStyle, HWND owner)
    {
        return CreateWindowExW(extendedStyle, Derived::kClassName, caption, style, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               GetModuleHandleW(nullptr), this);
    }

    // A window of the program's own: its class registered once with the application icon (the
    // class and its icons live as long as the process) and the button face's colour, and its
    // scale taken from the monitor it opens on.
    HWND CreateProgramWindow(const wchar_t* caption, DWORD style, DWORD extendedStyle, HWND owner)
    {
        static const bool registered = [] {
            RegisterWindowClass(ApplicationIcon(GetSystemMetrics(SM_CXICON)).release(),
                                ApplicationIcon(GetSystemMetrics(SM_CXSMICON)).release(),
                                reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
            return true;
        }();
        (void)registered;
        if (CreateTopLevel(caption, style, extendedStyle, owner))
            dpi_ = WindowDpi(window_);
        return window_;
    }

    // The dots per inch the window is laid out for: its monitor's.
    UINT Dpi() const { return dpi_; }

    // The messages the program's windows answer alike; true when message was one of them, with
    // its answer in result. WM_DPICHANGED: the window is laid out at the new monitor's scale and
    // moved where the system suggests. WM_SETCURSOR: the busy cursor over the window while a
    // command runs, the hand over the controls that show it.
    bool HandleSharedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
    {
        Derived& self = static_cast<Derived&>(*this);
        switch (message) {
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            self.applyScale();
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            const UINT keepSize = Derived::kSizedByScale ? SWP_NOSIZE : 0;
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         keepSize | SWP_NOZORDER | SWP_NOACTIVATE);
            result = 0;
            return true;
        }
        case WM_SETCURSOR: {
            const auto under = reinterpret_cast<HWND>(wParam);
            const bool busy = self.showsBusyCursor();
            if (!busy && !self.showsHandOver(under))
                return false;
            SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_HAND));
            result = TRUE;
            return true;
        }
        default:
            return false;
        }
    }

    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcW(window_, message, wParam, lParam);
    }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) noexcept
    {
        Derived* self = nullptr;
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            self = static_cast<Derived*>(static_cast<BaseWindow*>(create->lpCreateParams));
            self->window_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        } else {
            self = reinterpret_cast<Derived*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        }
        if (!self)
            return DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            const LRESULT result = self->HandleMessage(message, wParam, lParam);
            self->window_ = nullptr;
            return result;
        }
        return self->HandleMessage(message, wParam, lParam);
    }

    HWND window_ = nullptr;
    UINT dpi_ = kDesignDpi;
};

} // namespace torvane::win32
