#pragma once

// The program's message loop: the help window sees its keys first (key preview), the hidden
// menu's function keys are matched for both windows and reach the main window, and the main
// window's dialog keys (Tab between the controls, the arrows in a radio group) go through the
// dialog manager.

#include <windows.h>

namespace torvane::win32 {

class TForm1;
class TForm2;

// Handles message as the program's windows need it; false when the caller is to translate and
// dispatch it as usual.
bool RouteMessage(MSG& message, TForm1& form1, TForm2& form2);

// Runs until WM_QUIT; returns its exit code.
int RunMessageLoop(TForm1& form1, TForm2& form2);

} // namespace torvane::win32
