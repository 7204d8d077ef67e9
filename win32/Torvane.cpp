// The program's main block: the common controls, the application's windows (the main window,
// which reads the settings, then the hidden help window) and the message loop until the main
// window has closed.

#include "win32/Busy.h"
#include "win32/MessageLoop.h"
#include "win32/Services.h"
#include "win32/Unit1.h"
#include "win32/Unit2.h"
#include "win32/Wide.h"
#include "window/MainCommands.h"
#include "window/SettingsLocation.h"

#include <exception>
#include <windows.h>
// After windows.h, whose types they take.
#include <commctrl.h>
#include <objbase.h>

using namespace torvane;
using namespace torvane::win32;

namespace {

// COM for the life of the program: the file dialogs, the pictures' decoder and the screen
// readers' names need it on this thread.
class ComApartment
{
public:
    ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (initialized_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialized_;
};

int Run(int showCommand)
{
    // Themed controls from version 6 of the common controls, which the manifest asks for.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                                       ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    const ComApartment com;

    ProgramWindows windows;
    Win32FileDialogs dialogs(windows);
    Win32Clipboard clipboard(windows);
    MessageBoxErrors errors(windows);
    Win32BusyIndicator busy(windows);
    Win32Screens screens;
    ShellOpener opener(windows);

    // Chosen once: the window reads this file now and writes the same file when it closes.
    const std::string settingsFile = SettingsFileForThisRun();
    TForm2 form2(opener, busy, windows);
    TForm1 form1(MainWindowServices{dialogs, clipboard, errors, busy, screens, windows}, form2,
                 settingsFile);
    form2.Create();
    form1.Show(showCommand);
    return RunMessageLoop(form1, form2);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    try {
        return Run(showCommand);
    } catch (const std::exception& error) {
        // Only the windows' creation gets here (every handler shows its own failures).
        MessageBoxW(nullptr, Wide(error.what()).c_str(), Wide(kApplicationTitle).c_str(),
                    MB_OK | MB_ICONERROR);
    }
    return 1;
}
