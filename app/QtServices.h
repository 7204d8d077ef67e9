#pragma once

// The system's services as the window's rules see them, over Qt: the error box, the clipboard,
// the shell's opener, the busy cursor and the progress of long commands, the screens. Each outside
// service that a test cannot drive (a modal box, a display server's clipboard, a browser, a modal
// file dialog) sits behind a replaceable function, so that tests can watch it.

#include "window/FrontEnd.h"
#include "window/MainCommands.h"

#include <QString>
#include <functional>

class QFileDialog;

namespace torvane {

// The application title, as every window and the error box show it.
QString ApplicationTitle();

// The error box every handler failure ends in.
ErrorBox& QtErrorBox();
// Shows what the error box would show (tests record it instead); returns the previous one.
using ErrorReporter = std::function<void(const QString& caption, const QString& text)>;
ErrorReporter SetErrorReporter(ErrorReporter reporter);

// Runs one event handler so that no exception ever crosses into Qt: a failure ends the handler
// where it happened and is shown in the error box. Returns false when the handler failed.
template <typename Handler> bool RunHandler(Handler&& handler) noexcept
{
    return RunHandler(QtErrorBox(), std::forward<Handler>(handler));
}

// The system clipboard; tests put a clipboard of their own in its place (nullptr restores the
// system's). Returns the previous replacement.
Clipboard& QtClipboard();
Clipboard* SetClipboard(Clipboard* clipboard);

// Hands a target to the desktop's default handler, as one argument and without a shell.
TargetOpener& QtOpener();
using TargetOpenerFunction = std::function<void(const QString& target)>;
TargetOpenerFunction SetTargetOpener(TargetOpenerFunction opener);

// Runs a file dialog modally; true when the user confirmed a file. The name field opens with its
// text selected, so a typed name replaces the offered one, and when the dialog closes, by any
// path, none of its pop-ups (the name completer's list) stays open to take the next key. Tests
// replace it to pick a file without a modal loop.
using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;
bool RunFileDialog(QFileDialog& dialog);
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// The busy cursor over every window of the program, and a progress dialog for a command that has
// run for kProgressDelayMs: modal, with a Cancel button that Esc also presses, the windows
// painted meanwhile.
BusyIndicator& QtBusyIndicator();
// Sets how long a command runs before its progress shows (tests); returns the previous delay.
int SetProgressDelay(int milliseconds);

// The screens, as Qt knows them.
Screens& QtScreens();

} // namespace torvane
