#pragma once

// The help window TForm2 over Win32: the help text, the header panel with the program's name and
// the author's two links. Created hidden; closing it only hides it again.

#include "win32/BaseWindow.h"
#include "win32/Busy.h"
#include "win32/Handles.h"
#include "win32/Services.h"
#include "window/HelpContent.h"

#include <windows.h>

namespace torvane::win32 {

class TForm2 final : public BaseWindow<TForm2>, public HelpWindowFront
{
public:
    static constexpr const wchar_t* kClassName = L"TForm2";

    TForm2(TargetOpener& opener, const Win32BusyIndicator& busy, ProgramWindows& windows);
    ~TForm2();

    // Creates the window, hidden, owned by the main window (ProgramWindows::main, which must
    // exist), and runs FormCreate.
    void Create();

    // HelpWindowFront: shown without being modal and brought to the front; a minimised window
    // stays minimised. The first showing centres it on the desktop.
    void showHelp() override;

    // Sees every key meant for this window before its controls do (the message loop calls it):
    // Escape, whatever modifiers are held, hides the window; the key goes on all the same.
    void FormKeyDown(const MSG& message);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND Memo1 = nullptr;
    HWND Memo2 = nullptr;
    HWND SText_PName = nullptr;
    HWND SText_Post = nullptr;
    HWND SText_Site = nullptr;

private:
    void FormCreate();
    void Memo2Enter();
    void createControls();
    void applyScale();
    void drawHeader(const DRAWITEMSTRUCT& item) const;
    RECT frameAround() const;

    // What BaseWindow's shared message handling asks of this window: the window's size is its
    // scaled client area, which applyScale sets.
    friend class BaseWindow<TForm2>;
    static constexpr bool kSizedByScale = true;
    bool showsBusyCursor() const;
    bool showsHandOver(HWND under) const;

    HelpCommands commands_;
    const Win32BusyIndicator& busy_;
    ProgramWindows& windows_;
    OwnedFont textFont_;
    OwnedFont linkFont_;
    OwnedFont nameFont_;
    OwnedBrush teal_;
    OwnedIcon smallIcon_;
    OwnedIcon bigIcon_;
    OwnedWindow tips_;
    std::wstring siteHint_;
    std::wstring mailHint_;
};

} // namespace torvane::win32
