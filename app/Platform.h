#pragma once

// The thin layer between the windows and Qt: the application title, the error box every handler
// failure ends in, the clipboard, the shell's opener, the file dialogs, the radio group and the
// editor seen as a list of lines. Each outside service sits behind a replaceable function so that
// tests can watch it without a display server's clipboard, a modal box or a browser.

#include "core/TextCodec.h"

#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QPlainTextEdit;
class QRadioButton;

namespace torvane {

// Maps the designed font families onto installed look-alikes. Call once before windows are made.
void InstallDesignFonts();
// A font by its designed family and character height in pixels.
QFont DesignFont(const char* family, int pixelHeight);

// Moves a window so that a whole window of windowSize (frame included) is centred on the desktop:
// the area of all screens, counted from the primary screen's top-left corner. A position that
// would be negative becomes 0.
void CentreOnDesktop(QWidget& window, QSize windowSize);

// The title set at start-up: it captions the error box and is read back by the help window.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows a failure: the application title as caption, the message with the full-stop rule applied,
// an error icon and one OK button, modal to the whole application.
using ErrorReporter = std::function<void(const QString& caption, const QString& text)>;
void ShowError(const QString& message);
// Replaces the reporter (tests); returns the previous one.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

// Runs one event handler so that no exception ever crosses into Qt: a failure ends the handler
// where it happened and is shown by ShowError. Returns false when the handler failed.
template <typename Handler> bool RunHandler(Handler&& handler) noexcept;

// The clipboard's text, and setting text as its only content. A clipboard that cannot be opened
// throws UserError("Cannot open clipboard").
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // The clipboard's plain text; an empty text when it holds none (an image, nothing).
    virtual QString text() = 0;
    // Empties the clipboard and puts text in as its only format.
    virtual void setText(const QString& text) = 0;
};
Clipboard& SystemClipboard();
// Replaces the clipboard (tests); nullptr restores the system's. Returns the previous one.
Clipboard* SetClipboard(Clipboard* clipboard);

// Reads the clipboard's text and puts it back as its only content, so formatted content is
// reduced to plain text. Returns that text.
QString MakeClipboardPlainText();

// Hands a target (a web or mail address) to the desktop's default handler, as one argument and
// without a shell; the result is not looked at.
using TargetOpener = std::function<void(const QString& target)>;
void OpenTarget(const QString& target);
TargetOpener SetTargetOpener(TargetOpener opener);

// Runs a file dialog modally; true when the user confirmed a file. The name field opens with its
// text selected, so a typed name replaces the offered one, and when the dialog closes, by any
// path, none of its pop-ups (the name completer's list) stays open to take the next key. Tests
// replace it to pick a file without a modal loop.
using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;
bool RunFileDialog(QFileDialog& dialog);
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// Shows the busy cursor over every window of the program for as long as it lives, and puts the
// previous cursor back when it ends, however the command around it ends.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Hands memory the program has freed back to the system where the C library can (glibc's
// malloc_trim), so that a command on a big text does not leave the process at its peak.
void ReturnFreeMemory();

// A group box of radio buttons with an item index: -1 when no item is chosen. Setting an index
// clamps it to -1 … last item.
class RadioGroup : public QGroupBox
{
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;
    int count() const;

private:
    QButtonGroup buttons_;
};

// The editor seen as a list of lines. A final line break opens no counted line; an empty editor
// has 0 lines. Counting costs the same on a million-line text as on a short one.
qsizetype EditorLineCount(const QPlainTextEdit& editor);
// The editor's whole text in UTF-8 with LF breaks, every character as the user's text holds it
// (no-break spaces stay no-break spaces, stand-ins become the characters they stand for).
std::string EditorText(const QPlainTextEdit& editor);
// The same text in pieces of about pieceBytes, each ending at the end of a line (with its LF,
// all but the last), for a reader that must not hold the text twice: building them holds no
// more than one line's copy besides. Stand-ins are given back as EditorText gives them.
std::vector<std::string> EditorTextPieces(const QPlainTextEdit& editor, std::size_t pieceBytes);

QString ToQString(std::string_view utf8);
std::string ToUtf8(const QString& text);
// A file name as core's file services take it: the system's own bytes on POSIX systems (UTF-8
// here), UTF-8 on Windows.
std::string FileSystemName(const QString& fileName);

} // namespace torvane

#include "core/UserError.h"

#include <exception>

namespace torvane {

template <typename Handler> bool RunHandler(Handler&& handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const UserError& error) {
        ShowError(ToQString(error.what()));
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unexpected failure"));
    }
    return false;
}

} // namespace torvane
