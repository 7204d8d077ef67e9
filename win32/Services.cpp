#include "win32/Services.h"

#include "core/TextCodec.h"
#include "core/UserError.h"
#include "win32/Dpi.h"
#include "win32/Handles.h"
#include "win32/Wide.h"
#include "window/MainCommands.h"

#include <algorithm>
#include <commdlg.h>
#include <cstring>
#include <cwchar>
#include <shellapi.h>

namespace torvane::win32 {
namespace {

// Long enough for any name the system's wide-character calls take.
constexpr DWORD kNameCapacity = 32768;

// Another program may hold the clipboard for a moment (a clipboard manager reading what was just
// copied): it is asked a few times before the failure is reported.
constexpr int kClipboardAttempts = 10;
constexpr DWORD kClipboardPauseMs = 20;

class OpenedClipboard
{
public:
    explicit OpenedClipboard(HWND owner)
    {
        for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
            if (OpenClipboard(owner))
                return;
            Sleep(kClipboardPauseMs);
        }
        throw UserError(std::string(kClipboardBusy));
    }
    ~OpenedClipboard() { CloseClipboard(); }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

ScreenRect StoredRect(const RECT& rect)
{
    const std::int64_t left = StoredFromScreen(rect.left);
    const std::int64_t top = StoredFromScreen(rect.top);
    return {left, top, StoredFromScreen(rect.right) - left, StoredFromScreen(rect.bottom) - top};
}

std::optional<RECT> WorkArea(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    return info.rcWork;
}

int ToScreenCoordinate(std::int64_t stored)
{
    return static_cast<int>(std::clamp<std::int64_t>(ScreenFromStored(stored), INT_MIN, INT_MAX));
}

} // namespace

HWND ActiveProgramWindow(const ProgramWindows& windows)
{
    const HWND active = GetActiveWindow();
    if (active && (active == windows.help || active == windows.main))
        return active;
    return windows.main;
}

ProgramModal::ProgramModal(const ProgramWindows& windows, HWND owner)
{
    for (const HWND window : {windows.main, windows.help}) {
        if (window && window != owner && IsWindow(window) && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            disabled_.push_back(window);
        }
    }
}

ProgramModal::~ProgramModal()
{
    for (const HWND window : disabled_) {
        if (IsWindow(window))
            EnableWindow(window, TRUE);
    }
}

std::optional<ChosenFile> Win32FileDialogs::runOpenDialog(DialogMemory& memory)
{
    return run(memory, false);
}

std::optional<ChosenFile> Win32FileDialogs::runSaveDialog(DialogMemory& memory)
{
    return run(memory, true);
}

std::optional<ChosenFile> Win32FileDialogs::run(DialogMemory& memory, bool save)
{
    std::wstring filter;
    for (const FileFilter& entry : kFileFilters) {
        filter += Wide(entry.caption);
        filter += L'\0';
        filter += Wide(entry.pattern);
        filter += L'\0';
    }
    filter += L'\0';
    std::vector<wchar_t> name(kNameCapacity, L'\0');
    const std::wstring lastName = Wide(memory.shownName);
    if (lastName.size() < kNameCapacity)
        std::copy(lastName.begin(), lastName.end(), name.begin());
    const std::wstring defaultExtension = Wide(kDefaultExtension);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = windows_.main;
    dialog.lpstrFilter = filter.c_str();
    const auto filters = static_cast<int>(std::size(kFileFilters));
    dialog.nFilterIndex = static_cast<DWORD>(std::clamp(memory.filterIndex, 0, filters - 1) + 1);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = kNameCapacity;
    // No check that the file or its folder exists, no question before overwriting: a name that
    // cannot be read or written is reported by the command with its file message.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (save)
        dialog.lpstrDefExt = defaultExtension.c_str();

    BOOL confirmed = FALSE;
    {
        const ProgramModal modal(windows_, dialog.hwndOwner);
        confirmed = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    }
    if (!confirmed)
        return std::nullopt;
    if (dialog.nFilterIndex >= 1)
        memory.filterIndex = std::min(static_cast<int>(dialog.nFilterIndex), filters) - 1;
    const std::string chosen =
        Narrow(std::wstring_view(name.data(), wcsnlen(name.data(), kNameCapacity)));
    return ChosenFile{chosen, chosen};
}

std::optional<std::string> Win32Clipboard::text()
{
    const OpenedClipboard clipboard(windows_.main);
    const HANDLE data =
        IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    if (!data)
        return std::nullopt;
    const GlobalLocked locked(data);
    if (!locked.data())
        return std::nullopt;
    // The text ends at its NUL, or at the end of the memory when a program left the NUL out.
    const auto* units = static_cast<const wchar_t*>(locked.data());
    const std::size_t length = wcsnlen(units, GlobalSize(data) / sizeof(wchar_t));
    // The window's texts break lines with LF alone, by core's one rule of line breaks.
    std::string text = Narrow(std::wstring_view(units, length));
    NormalizeLineBreaksInPlace(text);
    return text;
}

void Win32Clipboard::setText(std::string_view text)
{
    // Other programs read CR LF breaks on the clipboard.
    const std::wstring units = Wide(LfToCrLf(text));
    // Zeroed: the block may be larger than asked for, and a reader that takes its whole size
    // (wine's bridge to the X clipboard does) must find nothing after the text but NULs.
    OwnedGlobal memory(
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (units.size() + 1) * sizeof(wchar_t)));
    if (!memory)
        throw std::bad_alloc();
    {
        const GlobalLocked locked(memory.get());
        auto* out = static_cast<wchar_t*>(locked.data());
        if (!out)
            throw std::bad_alloc();
        std::copy(units.begin(), units.end(), out);
        out[units.size()] = L'\0';
    }
    const OpenedClipboard clipboard(windows_.main);
    EmptyClipboard();
    // Once the clipboard has taken the memory it is the clipboard's to free.
    if (SetClipboardData(CF_UNICODETEXT, memory.get()))
        memory.release();
}

void MessageBoxErrors::show(std::string_view caption, std::string_view text)
{
    const HWND owner = ActiveProgramWindow(windows_);
    const ProgramModal modal(windows_, owner);
    MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<ScreenRect> Win32Screens::availableAreaAt(std::int64_t x, std::int64_t y) const
{
    const POINT point{ToScreenCoordinate(x), ToScreenCoordinate(y)};
    const std::optional<RECT> area = WorkArea(MonitorFromPoint(point, MONITOR_DEFAULTTONULL));
    if (!area)
        return std::nullopt;
    return StoredRect(*area);
}

ScreenRect Win32Screens::primaryAvailableArea() const
{
    if (const std::optional<RECT> area =
            WorkArea(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)))
        return StoredRect(*area);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return StoredRect(area);
}

ScreenRect Win32Screens::desktop() const
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const RECT all{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                   top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return StoredRect(all);
}

void ShellOpener::open(std::string_view target)
{
    // The result is not looked at: when no program takes the target, nothing is reported.
    ShellExecuteW(windows_.help, L"open", Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace torvane::win32
