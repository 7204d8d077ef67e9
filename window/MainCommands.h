#pragma once

// The main window's rules, without a toolkit: what each command does, which item of an option
// group means what, which dropped objects open and what the status line says. How stored bounds
// become a window is WindowPlacement's, the memory check before a text is taken MemoryGuard's,
// the parts of a long command LongCommand's. A front end (the Qt window, the Win32 window, a test's
// fake) implements the interfaces of FrontEnd.h and calls these handlers from its events; it
// decides nothing.

#include "core/IniFile.h"
#include "core/Numbering.h"
#include "core/TextCodec.h"
#include "core/Version.h"
#include "window/CommandGate.h"
#include "window/Design.h"
#include "window/FrontEnd.h"
#include "window/MemoryGuard.h"
#include "window/Texts.h"
#include "window/WindowPlacement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// What a chosen item means; a group with no item chosen (-1) removes empty lines and pads the
// numbers on the right.
constexpr EmptyLineMode EmptyLineModeOfItem(int item)
{
    switch (item) {
    case 0:
        return EmptyLineMode::Number;
    case 1:
        return EmptyLineMode::Skip;
    default:
        return EmptyLineMode::Delete;
    }
}
constexpr NumberAlignment AlignmentOfItem(int item)
{
    return item == 0 ? NumberAlignment::Left : NumberAlignment::Right;
}
// A stored item index as a group holds it: below -1 becomes -1, above the last item the last.
int ClampedItem(int item, int itemCount);

// The filters of the open and the save dialog, in the designed order; on a system where "*.*"
// would hide files without a dot, the front end shows "*" for the second pattern.
struct FileFilter
{
    std::string_view caption;
    std::string_view pattern;
};
inline constexpr FileFilter kFileFilters[] = {
    {"Текстовые файлы (*.txt)", "*.txt"},
    {"Все файлы (*.*)", "*.*"},
};
// What the save dialog adds to a name typed without an extension.
inline constexpr std::string_view kDefaultExtension = "txt";

class MainCommands;

// One command of the toolbar and the hidden shortcut menu, in their designed order, with the
// handler both run (kCommands, after MainCommands).
struct CommandEntry
{
    std::string_view button;   // TBut_New ...
    std::string_view menuItem; // N_New ...
    std::string_view image;    // the picture's name: new, open, save, copy, paste, number, ...
    std::string_view hint;     // the button's tooltip
    std::string_view caption;  // the hidden menu item's caption
    int functionKey;           // 1 to 12 for F1 to F12; 0 for none
    void (MainCommands::*handler)();
};
// A button's name for screen readers (its hint without the key) and its description (the key).
std::string_view AccessibleName(const CommandEntry& command);
std::string_view AccessibleDescription(const CommandEntry& command);

// The keys the editor tells apart (the clipboard keys for the key-down handler, the rest for the
// editor's adapter), and the modifiers they are compared with as a set. Menu is the keyboard's
// context menu key.
enum class EditorKey { C, V, Insert, Tab, X, Delete, F10, Menu, Other };
struct KeyModifiers
{
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// The editor's context menu, in its order; a separator follows Undo and Delete.
enum class EditorMenuCommand { Undo, Cut, Copy, Paste, Delete, SelectAll };
struct EditorMenuEntry
{
    EditorMenuCommand command;
    std::string_view caption;
};
inline constexpr EditorMenuEntry kEditorMenu[] = {
    {EditorMenuCommand::Undo, "Отменить"},   {EditorMenuCommand::Cut, "Вырезать"},
    {EditorMenuCommand::Copy, "Копировать"}, {EditorMenuCommand::Paste, "Вставить"},
    {EditorMenuCommand::Delete, "Удалить"},  {EditorMenuCommand::SelectAll, "Выделить все"},
};
inline constexpr bool SeparatorFollows(EditorMenuCommand command)
{
    return command == EditorMenuCommand::Undo || command == EditorMenuCommand::Delete;
}

// A text from the clipboard or a drop as the editor takes it: its line breaks (CR LF, LF, CR)
// each become LF; every other byte is kept.
std::string PastedText(std::string_view text);

// One object dropped on the window: a local file by its name, or anything else.
struct DroppedItem
{
    bool localFile = false;
    ChosenFile file;
};

// Shows a failure in the error box: the application title as caption, the message with the
// full-stop rule applied.
void ShowError(ErrorBox& errors, std::string_view message);

// Runs one handler so that no exception escapes into the toolkit: a failure ends the handler
// where it happened and is shown in the error box ("Out of memory" when memory ran out). Returns
// false when the handler failed.
template <typename Handler> bool RunHandler(ErrorBox& errors, Handler&& handler) noexcept;

// The main window's commands and events, named as the window's handlers are. Where a file fails
// (open, save, the settings written at close) the box shows the message core words for the
// failure and drops the system's reason its FileResult carries, which torvane-number prints
// after the sentence: the window's boxes then read the same on every system and in every
// language the system speaks.
// A text the editor is about to take, with its lines counted once (CountLines).
struct PreparedText
{
    std::string text;
    std::uint64_t lines = 0;
};

class MainCommands
{
public:
    // settingsPath: the settings file as core's file services take it.
    MainCommands(FrontEnd front, std::string settingsPath);

    // Reads the settings and applies them: size (and the stored position when it lies on a
    // present screen), the option groups, the fields; empties the status line.
    void FormCreate();
    // The window's first showing: centred on the desktop unless FormCreate kept a stored position.
    void FormFirstShow();
    // Writes the settings, first making the settings file's folder (the user's own folder is made
    // when the settings are first written, not before); throws UserError when the settings file
    // refuses a write.
    void FormClose();
    // The window was asked to close: runs FormClose, shows its failure, and says whether the close
    // may go ahead.
    bool CloseRequested();

    void TBut_NewClick();
    void TBut_OpenClick();
    void TBut_SaveClick();
    void TBut_CopyClick();
    void TBut_PasteClick();
    void TBut_NumClick();
    void TBut_HelpClick();
    void TBut_CloseClick();
    void REditChange();
    // True when the key was a clipboard key the handler dealt with: the editor must then not act
    // on it again.
    bool REditKeyDown(EditorKey key, KeyModifiers modifiers);

    // The editor's context menu: whether an item can be chosen now, and choosing it. Copy and
    // Paste are the clipboard keys' own paths (plain text only, the breaks as PastedText makes
    // them); Cut is Copy, then Delete.
    bool EditorMenuEnabled(EditorMenuCommand command) const;
    void EditorMenuChosen(EditorMenuCommand command);

    // A text dropped on the editor from another program: put in at the selection (where the front
    // end put the caret) as a paste would, its breaks as PastedText makes them.
    void DropText(std::string_view text);

    // True when a drag of these objects may be dropped: exactly one local file.
    static bool AcceptsDrop(const std::vector<DroppedItem>& items);
    // Opens the one dropped file as the open command would, and makes it the open dialog's name.
    void DropFiles(const std::vector<DroppedItem>& items);

    // The encoding the editor's text is saved in: that of the file it came from, UTF-8 for text
    // that did not come from a file.
    TextEncoding textEncoding() const { return textEncoding_; }

    // Runs a handler of this window as RunHandler does, with this window's error box. While a
    // long command runs its work aside, the handler is refused and not run: false then tells the
    // one who asked that nothing was done.
    template <typename Handler> bool run(Handler&& handler) noexcept
    {
        if (!gate_.open())
            return false;
        return RunHandler(front_.errors, std::forward<Handler>(handler));
    }

    // Open unless a long command is running its work aside. Every way into the window that does
    // not pass through run() (a screen reader's edit of the editor, another program's message to
    // it) asks this gate first and refuses what it asks while the gate is shut.
    const CommandGate& gate() const { return gate_; }

    // The settings file, read by FormCreate and written by FormClose.
    IniFile SettingsFile;

private:
    void showLineCount();
    void openFile(const ChosenFile& file);
    // Replaces the editor's text with text (LF breaks, its lines counted), built off the window's
    // thread and let go of once the editor holds it; phase reports its progress within progress.
    // False when the user cancelled: the editor then holds what it held before.
    bool replaceEditorText(PreparedText& text, Progress& phase, Progress& progress);
    // Begins the editor's new text of about bytes bytes in about lines lines for a long command:
    // a large one with the progress window up (see kLongReservationBytes).
    std::unique_ptr<EditorLoad> beginLoad(Progress& progress, std::uint64_t bytes,
                                          std::uint64_t lines);
    // Runs a long command's work aside with the gate shut.
    void runAside(Progress& progress, const std::function<void()>& work);
    // Runs a long command's step that only the window's thread may take, with the gate shut and
    // the progress window up (BusyIndicator::runOnWindowThread).
    void runOnWindowThread(Progress& progress, const std::function<void()>& step);
    void copySelection();
    void pasteAtSelection();
    // Makes the clipboard plain text: its text is read and put back as its only format. Nothing
    // when it holds no text (an image, say), and the clipboard is then left as it is.
    std::optional<std::string> plainClipboardText();
    // A pasted or dropped text as the editor takes it (PastedText) and its lines, once the memory
    // to hold it has been found.
    PreparedText textToInsert(std::string_view text) const;
    void insertPasted(std::string_view text);

    FrontEnd front_;
    CommandGate gate_;
    std::string settingsPath_;
    TextEncoding textEncoding_ = TextEncoding::Utf8;
    // The byte a UTF-16 file of odd length ended in: written back after the text, where it was.
    std::string strayByte_;
    bool positionKept_ = false;
    bool firstShowDone_ = false;
    DialogMemory openMemory_;
    DialogMemory saveMemory_;
};

inline constexpr CommandEntry kCommands[] = {
    {"TBut_New", "N_New", "new", "Новый текст  (F4)", "new", 4, &MainCommands::TBut_NewClick},
    {"TBut_Open", "N_Open", "open", "Открыть файл  (F3)", "open", 3, &MainCommands::TBut_OpenClick},
    {"TBut_Save", "N_Save", "save", "Сохранить файл  (F2)", "save", 2,
     &MainCommands::TBut_SaveClick},
    {"TBut_Copy", "N_Copy", "copy", "Копировать весь текст в буфер  (F5)", "copy", 5,
     &MainCommands::TBut_CopyClick},
    {"TBut_Paste", "N_Paste", "paste", "Вставить из буфера вместо текста  (F6)", "paste", 6,
     &MainCommands::TBut_PasteClick},
    {"TBut_Num", "N_Numb", "number", "Нумеровать строки  (F9)", "numb", 9,
     &MainCommands::TBut_NumClick},
    {"TBut_Help", "N_Help", "help", "Помощь к программе  (F1)", "help", 1,
     &MainCommands::TBut_HelpClick},
    {"TBut_Close", "N_Close", "close", "Выход из программы  (Alt+F4)", "close", 0,
     &MainCommands::TBut_CloseClick},
};

} // namespace torvane

#include "core/UserError.h"

#include <exception>
#include <new>

namespace torvane {

template <typename Handler> bool RunHandler(ErrorBox& errors, Handler&& handler) noexcept
{
    try {
        try {
            handler();
            return true;
        } catch (const UserError& error) {
            ShowError(errors, error.what());
        } catch (const std::bad_alloc&) {
            ShowError(errors, kOutOfMemoryMessage);
        } catch (const std::exception& error) {
            ShowError(errors, error.what());
        } catch (...) {
            ShowError(errors, kUnexpectedFailure);
        }
    } catch (...) {
        // The error box itself failed (no memory left to show it): the handler has ended all the
        // same, and nothing may escape into the toolkit.
    }
    return false;
}

} // namespace torvane
