#pragma once

// One C++ object per window: the window procedure finds the object through GWLP_USERDATA and
// hands every message to its HandleMessage. Derived classes give their class name and their
// HandleMessage; the window's handle lives as long as the window does.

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
    ~BaseWindow()
    {
        if (window_)
            DestroyWindow(window_);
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
};

} // namespace torvane::win32
