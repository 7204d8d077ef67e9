#pragma once

// Small owners for the system's handles, so that every handle the windows make is released on
// every path, and the clipboard and locked memory are let go once their users are done.

#include <utility>
#include <windows.h>
// After windows.h, whose types they take.
#include <commctrl.h>
#include <unknwn.h>

namespace torvane::win32 {

// Owns one handle and gives it to Release when the owner goes or takes another handle.
template <typename Handle, void (*Release)(Handle)> class Owned
{
public:
    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.handle_, Handle{}));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }
    void reset(Handle handle = Handle{})
    {
        if (handle_ != Handle{} && handle_ != handle)
            Release(handle_);
        handle_ = handle;
    }
    Handle release() { return std::exchange(handle_, Handle{}); }

private:
    Handle handle_{};
};

inline void ReleaseGdiObject(HGDIOBJ object)
{
    DeleteObject(object);
}
inline void ReleaseFont(HFONT font)
{
    ReleaseGdiObject(font);
}
inline void ReleaseBrush(HBRUSH brush)
{
    ReleaseGdiObject(brush);
}
inline void ReleaseBitmap(HBITMAP bitmap)
{
    ReleaseGdiObject(bitmap);
}
inline void ReleaseImageList(HIMAGELIST list)
{
    ImageList_Destroy(list);
}
inline void ReleaseAccelerators(HACCEL table)
{
    DestroyAcceleratorTable(table);
}
inline void ReleaseIcon(HICON icon)
{
    DestroyIcon(icon);
}
inline void ReleaseWindow(HWND window)
{
    DestroyWindow(window);
}
inline void ReleaseHandle(HANDLE handle)
{
    CloseHandle(handle);
}
inline void ReleaseGlobal(HGLOBAL memory)
{
    GlobalFree(memory);
}
inline void ReleaseMenu(HMENU menu)
{
    DestroyMenu(menu);
}

using OwnedFont = Owned<HFONT, ReleaseFont>;
using OwnedBrush = Owned<HBRUSH, ReleaseBrush>;
using OwnedBitmap = Owned<HBITMAP, ReleaseBitmap>;
using OwnedImageList = Owned<HIMAGELIST, ReleaseImageList>;
using OwnedAccelerators = Owned<HACCEL, ReleaseAccelerators>;
using OwnedIcon = Owned<HICON, ReleaseIcon>;
using OwnedWindow = Owned<HWND, ReleaseWindow>;
using OwnedHandle = Owned<HANDLE, ReleaseHandle>;
using OwnedGlobal = Owned<HGLOBAL, ReleaseGlobal>;
using OwnedMenu = Owned<HMENU, ReleaseMenu>;

// A COM interface pointer, released when it goes.
template <typename Interface> class ComPtr
{
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For the calls that hand out a new pointer: the old one is released first.
    Interface** put()
    {
        reset();
        return &pointer_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    void reset()
    {
        if (pointer_)
            pointer_->Release();
        pointer_ = nullptr;
    }

private:
    Interface* pointer_ = nullptr;
};

// GlobalLock for as long as it lives.
class GlobalLocked
{
public:
    explicit GlobalLocked(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
    ~GlobalLocked()
    {
        if (data_)
            GlobalUnlock(memory_);
    }
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;
    void* data() const { return data_; }

private:
    HGLOBAL memory_;
    void* data_;
};

// A window disabled for as long as this lives, as a modal box does with the windows it covers;
// enabled again only if it was enabled before.
class WindowDisabled
{
public:
    explicit WindowDisabled(HWND window)
        : window_(window && IsWindow(window) && IsWindowEnabled(window) ? window : nullptr)
    {
        if (window_)
            EnableWindow(window_, FALSE);
    }
    ~WindowDisabled()
    {
        if (window_ && IsWindow(window_))
            EnableWindow(window_, TRUE);
    }
    WindowDisabled(const WindowDisabled&) = delete;
    WindowDisabled& operator=(const WindowDisabled&) = delete;

private:
    HWND window_;
};

} // namespace torvane::win32
