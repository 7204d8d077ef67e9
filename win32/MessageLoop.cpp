/*
 * Routes each message of the program's two windows before the usual translate and dispatch. A
 * message whose top window is the help window is first shown to form2.FormKeyDown. The main
 * window's accelerators are then tried for both windows, and the main window's dialog keys go
 * through IsDialogMessageW. A GetMessageW error ends the loop with 1.
 */
#include "win32/MessageLoop.h"

#include "win32/Unit1.h"
#include "win32/Unit2.h"

namespace torvane::win32 {

bool RouteMessage(MSG& message, TForm1& form1, TForm2& form2)
{
    // Messages posted to the thread with no window are translated and dispatched as usual.
    if (!message.hwnd)
        return false;
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    const HWND main = form1.Window();
    const HWND help = form2.Window();
    if (!root || (root != main && root != help))
        return false;
    if (root == help)
        form2.FormKeyDown(message);
    // While the main window is disabled (a modal box of the program is open) its keys wait.
    if (main && IsWindowEnabled(main) && form1.Accelerators() &&
        TranslateAcceleratorW(main, form1.Accelerators(), &message))
        return true;
    // A help window message that no accelerator took returns false and is dispatched as usual.
    return root == main && IsDialogMessageW(main, &message);
}

int RunMessageLoop(TForm1& form1, TForm2& form2)
{
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        if (RouteMessage(message, form1, form2))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace torvane::win32
