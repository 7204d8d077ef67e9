#pragma once

// The system's services the main window's rules use, over Win32: the file dialogs, the
// clipboard, the error box, the screens and the shell. Each takes its owner window from
// ProgramWindows, which the program fills in once its windows exist.

#include "window/FrontEnd.h"

#include <vector>
#include <windows.h>

namespace torvane::win32 {

// The program's two top-level windows.
struct ProgramWindows
{
    HWND main = nullptr;
    HWND help = nullptr;
};

// While it lives, every window of the program but the one a modal box or dialog is owned by is
// disabled as well (the system disables the owner itself), so that the box is modal to the whole
// program.
class ProgramModal
{
public:
    ProgramModal(const ProgramWindows& windows, HWND owner);
    ~ProgramModal();
    ProgramModal(const ProgramModal&) = delete;
    ProgramModal& operator=(const ProgramModal&) = delete;

private:
    std::vector<HWND> disabled_;
};

// GetOpenFileNameW and GetSaveFileNameW with the designed filters; neither checks that a typed
// name exists, the save dialog adds the default extension and asks nothing before overwriting.
class Win32FileDialogs final : public FileDialogs
{
public:
    explicit Win32FileDialogs(const ProgramWindows& windows) : windows_(windows) {}
    std::optional<ChosenFile> runOpenDialog(DialogMemory& memory) override;
    std::optional<ChosenFile> runSaveDialog(DialogMemory& memory) override;

private:
    std::optional<ChosenFile> run(DialogMemory& memory, bool save);
    const ProgramWindows& windows_;
};

// The clipboard's CF_UNICODETEXT, with the text's line breaks as LF inside the program and as
// CR LF on the clipboard.
class Win32Clipboard final : public Clipboard
{
public:
    explicit Win32Clipboard(const ProgramWindows& windows) : windows_(windows) {}
    std::optional<std::string> text() override;
    void setText(std::string_view text) override;

private:
    const ProgramWindows& windows_;
};

// MessageBoxW with an error icon and one OK button, owned by the active window of the program.
class MessageBoxErrors final : public ErrorBox
{
public:
    explicit MessageBoxErrors(const ProgramWindows& windows) : windows_(windows) {}
    void show(std::string_view caption, std::string_view text) override;

private:
    const ProgramWindows& windows_;
};

// The monitors, in the coordinates the settings file stores (StoredFromScreen).
class Win32Screens final : public Screens
{
public:
    std::optional<ScreenRect> availableAreaAt(std::int64_t x, std::int64_t y) const override;
    ScreenRect primaryAvailableArea() const override;
    ScreenRect desktop() const override;
};

// ShellExecuteW with the "open" verb, the help window as owner, the target as it is.
class ShellOpener final : public TargetOpener
{
public:
    explicit ShellOpener(const ProgramWindows& windows) : windows_(windows) {}
    void open(std::string_view target) override;

private:
    const ProgramWindows& windows_;
};

// The program's window among windows that is active now, else the main window.
HWND ActiveProgramWindow(const ProgramWindows& windows);

} // namespace torvane::win32
