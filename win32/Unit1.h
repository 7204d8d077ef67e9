#pragma once

// The main window TForm1 over Win32: the editor, the toolbar, the hidden shortcut menu (an
// accelerator table), the option boxes and the status line. It shows and forwards: every rule
// of the window is MainCommands'.

#include "win32/BaseWindow.h"
#include "win32/Busy.h"
#include "win32/Controls.h"
#include "win32/Dpi.h"
#include "win32/EditorControl.h"
#include "win32/Handles.h"
#include "win32/Services.h"
#include "win32/Wide.h"
#include "window/MainCommands.h"

#include <array>
#include <memory>
#include <string>
#include <windows.h>

namespace torvane::win32 {

// What the main window reaches outside itself.
struct MainWindowServices
{
    FileDialogs& dialogs;
    Clipboard& clipboard;
    ErrorBox& errors;
    Win32BusyIndicator& busy;
    Screens& screens;
    ProgramWindows& windows;
    // The program ends when the main window has closed; a test's window does not end it.
    bool endsProgram = true;
    // The busy indicator the commands report to: busy itself unless a test puts one in between.
    BusyIndicator* commandsBusy = nullptr;
};

class TForm1 final : public BaseWindow<TForm1>,
                     private OptionControls,
                     private StatusLine,
                     private WindowFrame
{
public:
    static constexpr const wchar_t* kClassName = L"TForm1";
    // Command identifiers: kFirstCommandId + the command's place in kCommands.
    static constexpr int kFirstCommandId = 100;

    // Creates the window hidden, with its controls, and runs FormCreate. settingsFile: the
    // settings file's full name, as core's file services take it (UTF-8).
    TForm1(const MainWindowServices& services, HelpWindowFront& help, std::string settingsFile);
    ~TForm1();

    // The first showing: placed as FormFirstShow says, shown as the system asked the program to
    // show its window (showCommand), the focus in the editor.
    void Show(int showCommand);

    // The hidden menu's keys; the message loop offers them every key of the program's windows.
    HACCEL Accelerators() const { return MainMenu1.get(); }
    MainCommands& Commands() { return *commands_; }
    EditorControl& Editor() { return editor_; }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The controls, named as designed. The toolbar's buttons and the menu's items are commands
    // (kFirstCommandId onwards) rather than windows.
    HWND ToolBar1 = nullptr;
    HWND REdit = nullptr;
    Win32RadioGroup RGr_Empty;
    HWND GBox_Simv = nullptr;
    HWND Lab_Befor = nullptr;
    HWND Lab_After = nullptr;
    HWND Edit_Befor = nullptr;
    HWND Edit_After = nullptr;
    Win32RadioGroup RGr_Align;
    HWND GroupBox1 = nullptr;
    HWND Lab_Count = nullptr;
    OwnedAccelerators MainMenu1;

private:
    // OptionControls
    int emptyLineItem() const override;
    void setEmptyLineItem(int index) override;
    int alignmentItem() const override;
    void setAlignmentItem(int index) override;
    std::string prefix() const override;
    void setPrefix(std::string_view text) override;
    std::string suffix() const override;
    void setSuffix(std::string_view text) override;
    // StatusLine
    void setText(std::string_view text) override;
    // WindowFrame
    ScreenRect bounds() const override;
    void resize(std::int64_t width, std::int64_t height) override;
    void moveTo(std::int64_t left, std::int64_t top) override;
    void close() override;

    void createControls();
    void createToolBar();
    // The group boxes below the controls they hold, in the designed order among themselves.
    void stackGroupBoxes();
    void createAccelerators();
    void nameControlsForScreenReaders();
    // Fonts, pictures and sizes for the monitor's dots per inch.
    void applyScale();
    void placeControls();
    void runCommand(std::size_t index);
    // HandleMessage's handlers, one per message.
    // WM_COMMAND: a radio button's click, or a command from the toolbar or the hidden menu.
    void onCommand(int id, int code, HWND from);
    // WM_NOTIFY: the editor's notifications, and the toolbar's tooltips (each command's hint).
    void onNotify(NMHDR& header);
    // WM_CTLCOLOREDIT: the light grey behind the prefix and suffix fields; null for any other
    // control, which keeps the system's colours.
    HBRUSH fieldBackground(HWND control, HDC context) const;
    // WM_GETMINMAXINFO: the least width a user can make the window.
    void limitTracking(MINMAXINFO& limits) const;
    // WM_ACTIVATE: the focus is remembered when the window goes inactive and given back when it
    // becomes active again, unless it is minimised.
    void onActivate(WORD state, bool minimised);
    // WM_SETFOCUS: the focus goes to the control that last had it, or to the editor.
    void restoreFocus();
    // WM_DESTROY: the window is no longer the program's main window, and the program ends with
    // it unless services_.endsProgram says otherwise.
    void onDestroy();
    void onDropFiles(HDROP drop);
    void dropFiles(const std::vector<DroppedItem>& items);
    void connectEditor();
    void onClose();
    // The editor's clipboard keys; true when the key is not to reach the control.
    bool editorKeyDown(EditorKey key, KeyModifiers modifiers);
    void moveFocus(HWND next);
    RECT frameAround() const;

    // What BaseWindow's shared message handling asks of this window.
    friend class BaseWindow<TForm1>;
    static constexpr bool kSizedByScale = false;
    bool showsBusyCursor() const;
    bool showsHandOver(HWND under) const;

    MainWindowServices services_;
    HelpWindowFront& help_;
    std::string settingsFile_;
    EditorControl editor_;
    std::unique_ptr<MainCommands> commands_;
    std::array<std::wstring, std::size(kCommands)> hints_;
    std::wstring statusHint_ = Wide(kStatusHint);
    OwnedFont windowFont_;
    OwnedFont editorFont_;
    OwnedBrush lightGrey_;
    OwnedIcon smallIcon_;
    OwnedIcon bigIcon_;
    OwnedImageList images_;
    OwnedWindow statusTip_;
    HWND lastFocus_ = nullptr;
    // A command is running: keys, clicks and drops that would start another wait for it.
    int running_ = 0;
};

} // namespace torvane::win32
