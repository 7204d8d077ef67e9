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

// Reports how far a long command has got, and whether the user asked to stop it. done and total
// are in the command's own unit (bytes); total is never 0. Called on the command's worker thread.
class Progress
{
public:
    virtual ~Progress() = default;
    // Returns false when the user has cancelled: the caller then stops and undoes what it began.
    virtual bool advance(std::uint64_t done, std::uint64_t total) = 0;
};

// How long a command runs before its progress window shows, and the steps of that window's bar.
inline constexpr int kProgressDelayMs = 500;
inline constexpr int kProgressSteps = 1000;
// How often a front end brings the progress window up to date while a command's work runs: well
// within the half second a user would take for a stall.
inline constexpr int kProgressTickMs = 50;

// The bar's step for done of total: 0 ... kProgressSteps, rounded down, so that the bar is full
// only when all is done. done past total is the last step; a total of 0 the first. Exact for every
// total a file may have (below 2^64 / kProgressSteps).
constexpr int ProgressStep(std::uint64_t done, std::uint64_t total)
{
    if (total == 0)
        return 0;
    return static_cast<int>((done < total ? done : total) * kProgressSteps / total);
}

// A new text for the editor, built while the editor goes on showing the old one.
class EditorLoad
{
public:
    // Dropping a load that was not finished lets the new text go; the editor never held it.
    virtual ~EditorLoad() = default;
    // Appends bytes (UTF-8, LF breaks) to the new text. May be called on a worker thread, one
    // thread at a time. Throws std::bad_alloc when memory runs out.
    virtual void append(std::string_view bytes) = 0;
};

// Where the editor's selection lies: the end it was started from and the caret, as byte offsets
// into the text; the two are equal when nothing is selected.
struct EditorSelection
{
    std::uint64_t anchor = 0;
    std::uint64_t caret = 0;
    friend bool operator==(const EditorSelection&, const EditorSelection&) = default;
};

// The text editor (REdit).
class EditorText
{
public:
    virtual ~EditorText() = default;

    // Lines by the final-break rule: a line break at the very end opens no counted line, an empty
    // text has none. Costs the same on a long text as on a short one.
    virtual std::uint64_t lineCount() const = 0;
    // The whole text, read in place: valid until the editor's text next changes. No copy is made,
    // so a long command can read it on a worker thread while the window takes no input.
    virtual std::string_view text() const = 0;
    // The selected text.
    virtual std::string selectedText() const = 0;
    virtual void selectAll() = 0;
    virtual EditorSelection selection() const = 0;
    // Puts the selection back where selection() found it, without scrolling the view.
    virtual void setSelection(EditorSelection selection) = 0;
    // Empties the editor, leaving no undo step; the change event follows.
    virtual void clear() = 0;
    // Starts a new text that will take about bytes bytes in about lines lines (room is reserved
    // for both, so that the load does not copy what it has built to make room for more).
    virtual std::unique_ptr<EditorLoad> beginLoad(std::uint64_t bytes, std::uint64_t lines) = 0;
    // Puts the loaded text in place of the whole content, with the caret at its start. Leaves no
    // undo step and raises the change event once.
    virtual void finishLoad(std::unique_ptr<EditorLoad> load) = 0;
    // Puts text in place of the selection, as a paste does (one undo step; the change event
    // follows).
    virtual void insertAtSelection(std::string_view text) = 0;
    virtual bool hasSelection() const = 0;
    // Removes the selected text (one undo step; the change event follows).
    virtual void deleteSelection() = 0;
    virtual bool canUndo() const = 0;
    // Undoes the last typing, paste or deletion.
    virtual void undo() = 0;
    // The memory the editor would need to hold a text of lines lines and bytes bytes besides what
    // it holds now; a bound with room to spare, used to refuse a text before the editor is
    // touched. Depends on its arguments only, so any thread may ask.
    virtual std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t bytes) const = 0;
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
    // Starts showing the progress of a long command titled caption; what it returns lives until
    // the command ends, takes reports from the command's worker thread, and reports a cancel from
    // advance() once the user pressed Esc or the progress window's Cancel button. The front end
    // shows no progress window until the command has run for kProgressDelayMs.
    virtual std::unique_ptr<Progress> beginProgress(std::string_view caption) = 0;
    // Runs work on a worker thread (a Worker) and returns once it has ended, rethrowing what it
    // threw. Meanwhile the windows stay painted and take no input but Esc and the progress
    // window's: no key, click, paste, drop or shortcut reaches the program, so nothing changes the
    // editor or starts another command. progress is the one beginProgress gave this command.
    virtual void runAside(Progress& progress, const std::function<void()>& work) = 0;
    // Runs step on the window's thread as a part of the command whose progress is progress: a step
    // only that thread may take and that may be long (reading the clipboard, which a toolkit may
    // do without running its loop). The progress window is put up first, at once, since nothing
    // could show it while the step holds the thread; an Esc pressed meanwhile cancels the command
    // once the step has ended. No other input reaches the program meanwhile, as in runAside.
    virtual void runOnWindowThread(Progress& progress, const std::function<void()>& step) = 0;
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

// The front end's pieces the rules act on, as one front end hands them to MainCommands.
struct FrontEnd
{
    EditorText& editor;
    OptionControls& options;
    StatusLine& status;
    FileDialogs& dialogs;
    Clipboard& clipboard;
    ErrorBox& errors;
    BusyIndicator& busy;
    Screens& screens;
    WindowFrame& frame;
    HelpWindowFront& help;
};

} // namespace torvane
