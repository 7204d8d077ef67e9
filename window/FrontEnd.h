#pragma once

// What the main window's rules need of a window toolkit, one small interface per piece the user
// sees. The Qt window and the Win32 window each implement these over their own controls; the
// rules (MainCommands) decide everything, the front ends only show and forward.
//
// Every text crossing these interfaces is UTF-8 with LF line breaks: the user's characters as
// they are, whatever the toolkit holds in their place.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// How a PieceSource call ended: more pieces follow, this was the last one, or the user cancelled
// the command (the piece is then to be dropped).
enum class PieceStatus { More, Last, Cancelled };

// Appends the next piece of a text to piece: whole lines, each ended by LF except perhaps the
// very last line of the text.
using PieceSource = std::function<PieceStatus(std::string& piece)>;

// Reports how far a long command has got, and whether the user asked to stop it. done and total
// are in the command's own unit (bytes); total is never 0.
class Progress
{
public:
    virtual ~Progress() = default;
    // Returns false when the user has cancelled: the caller then stops and undoes what it began.
    virtual bool advance(std::uint64_t done, std::uint64_t total) = 0;
};

// The text editor (REdit).
class EditorText
{
public:
    virtual ~EditorText() = default;

    // Lines by the final-break rule: a line break at the very end opens no counted line, an empty
    // text has none. Costs the same on a long text as on a short one.
    virtual std::uint64_t lineCount() const = 0;
    // The whole text in pieces of about pieceBytes, each a run of whole lines (ending in LF, all
    // but perhaps the last), so that the reader never needs the text twice in one piece. With
    // progress, reports how far the reading has got (in UTF-16 units of the text) and returns
    // nothing once it reports a cancel.
    virtual std::optional<std::vector<std::string>> textPieces(std::size_t pieceBytes,
                                                               Progress* progress) const = 0;
    // The selected text.
    virtual std::string selectedText() const = 0;
    virtual void selectAll() = 0;
    // Empties the editor; the change event follows.
    virtual void clear() = 0;
    // Replaces the whole content with the text source produces, piece by piece, so that the new
    // text is never held whole beside the editor's. Leaves no undo step and raises the change
    // event once, at the end. Returns false when source reported a cancel: the editor then holds
    // exactly what it held before, and no change event is raised.
    virtual bool replaceText(const PieceSource& source) = 0;
    // Puts text in place of the selection, as a paste does (the change event follows).
    virtual void insertAtSelection(std::string_view text) = 0;
    // The memory the editor would need to hold a text of lines lines and utf16Units UTF-16 code
    // units besides what it holds now; a bound with room to spare, used to refuse a text before
    // the editor is touched.
    virtual std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t utf16Units) const = 0;
};

// The four option controls: the radio groups RGr_Empty and RGr_Align (item index, -1 when none
// is chosen) and the fields Edit_Befor and Edit_After.
class OptionControls
{
public:
    virtual ~OptionControls() = default;
    virtual int emptyLineItem() const = 0;
    // index is already clamped to -1 ... last item.
    virtual void setEmptyLineItem(int index) = 0;
    virtual int alignmentItem() const = 0;
    virtual void setAlignmentItem(int index) = 0;
    virtual std::string prefix() const = 0;
    virtual void setPrefix(std::string_view text) = 0;
    virtual std::string suffix() const = 0;
    virtual void setSuffix(std::string_view text) = 0;
};

// The status line (Lab_Count).
class StatusLine
{
public:
    virtual ~StatusLine() = default;
    virtual void setText(std::string_view text) = 0;
};

// A file the user chose in a dialog. path is what core's file services take (the system's own
// bytes on POSIX systems, UTF-8 on Windows); shownName is the same name as the user is shown it
// in messages (full path, the system's separators).
struct ChosenFile
{
    std::string path;
    std::string shownName;
};

// What a file dialog starts with and remembers once the user confirms: the name confirmed last
// (empty at first) and the index of the filter entry chosen last.
struct DialogMemory
{
    std::string shownName;
    int filterIndex = 0;
};

// The open dialog (OD) and the save dialog (SD). Both show the filters of kFileFilters; the save
// dialog adds kDefaultExtension to a name typed without one and asks nothing before overwriting;
// the open dialog accepts a typed name of a file that does not exist (the read then fails).
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Runs the dialog modally, starting at memory. On confirmation returns the chosen file and
    // sets memory.filterIndex to the filter entry chosen; on cancel (or a failing dialog)
    // returns nothing and leaves memory as it was.
    virtual std::optional<ChosenFile> runOpenDialog(DialogMemory& memory) = 0;
    virtual std::optional<ChosenFile> runSaveDialog(DialogMemory& memory) = 0;
};

// The system clipboard. Both operations throw UserError("Cannot open clipboard") when another
// program holds it.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // The clipboard's plain text; nothing when it holds no text (an image, nothing at all).
    virtual std::optional<std::string> text() = 0;
    // Empties the clipboard and puts text in as its only format.
    virtual void setText(std::string_view text) = 0;
};

// The standard error box: caption, text, an error icon, one OK button, modal to the whole
// application.
class ErrorBox
{
public:
    virtual ~ErrorBox() = default;
    virtual void show(std::string_view caption, std::string_view text) = 0;
};

// The busy cursor over every window of the program, and the progress of a long command.
class BusyIndicator
{
public:
    virtual ~BusyIndicator() = default;
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;
    // Starts showing the progress of a long command titled caption (a progress dialog with a
    // Cancel button that Esc also presses); what it returns lives until the command ends, and
    // reports a cancel from advance(). The front end shows nothing until the command has run for
    // about half a second, and keeps the windows painted meanwhile.
    virtual std::unique_ptr<Progress> beginProgress(std::string_view caption) = 0;
};

// A rectangle in screen coordinates, counted from the primary screen's top-left corner.
struct ScreenRect
{
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The screens the window may be placed on.
class Screens
{
public:
    virtual ~Screens() = default;
    // The available area (without task bars and docks) of the screen that holds the point x, y;
    // nothing when no screen does.
    virtual std::optional<ScreenRect> availableAreaAt(std::int64_t x, std::int64_t y) const = 0;
    // The available area of the primary screen.
    virtual ScreenRect primaryAvailableArea() const = 0;
    // The desktop: the area spanned by all screens.
    virtual ScreenRect desktop() const = 0;
};

// The main window itself. Bounds are those of the whole window, frame included, in the designed
// frame's terms (what the settings file stores): the front end adds and takes off its own frame.
class WindowFrame
{
public:
    virtual ~WindowFrame() = default;
    // The window's bounds; for a maximised window, the maximised bounds.
    virtual ScreenRect bounds() const = 0;
    virtual void resize(std::int64_t width, std::int64_t height) = 0;
    virtual void moveTo(std::int64_t left, std::int64_t top) = 0;
    // Asks the window to close: the front end then runs the close handler (FormClose).
    virtual void close() = 0;
};

// The help window (Form2).
class HelpWindowFront
{
public:
    virtual ~HelpWindowFront() = default;
    // Shows the window without making it modal and brings it to the front, unless it is
    // minimised, which it leaves as it is.
    virtual void showHelp() = 0;
};

// The shell's default action for a link target, handed over exactly as built.
class TargetOpener
{
public:
    virtual ~TargetOpener() = default;
    virtual void open(std::string_view target) = 0;
};

} // namespace torvane
