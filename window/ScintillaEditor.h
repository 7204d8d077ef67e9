#pragma once

#include "window/CommandGate.h"
#include "window/Design.h"
#include "window/FrontEnd.h"
#include "window/Layout.h"
#include "window/MainCommands.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvane {

// What a front end reports of its system, from which the adapter decides the editor's look and
// keys: the selection as the system's own text boxes show it, focused and not; the dots per inch
// the control draws at, in its own pixels (96 where the toolkit scales the drawing itself); and
// whether the desktop's redo key is Ctrl+Shift+Z, besides the Ctrl+Y every system has.
struct EditorSystem
{
    RgbColour selectionBack;
    RgbColour selectionText;
    RgbColour inactiveSelectionBack;
    RgbColour inactiveSelectionText;
    unsigned dpi = kDesignDpi;
    bool redoWithControlShiftZ = false;
};

// One of the control's notifications as the front end received it: SCNotification's code and,
// where they apply, its position, modification type, text and length, and the update flags.
struct EditorNotification
{
    unsigned int code = 0;
    std::intptr_t position = 0;
    int modificationType = 0;
    const char* text = nullptr;
    std::intptr_t length = 0;
    int updated = 0;
};

// What a key pressed in the editor comes to, decided once for both windows.
enum class EditorKeyAction {
    Control,         // the control acts on it: typing, moves and its own bindings
    Taken,           // the adapter dealt with it; nothing else may act on it
    Cut,             // the window's rules cut the selection (through their clipboard)
    NextControl,     // the focus moves on to the next control, as Ctrl+Tab leaves an edit control
    PreviousControl, // ... and back, with Ctrl+Shift+Tab
    ContextMenu,     // the editor's context menu opens at the caret
};

// What a screen reader is told of the editor, in UTF-16 units as screen readers count them. The
// front end says whether one is listening; nothing is counted while none is.
class EditorReaderEvents
{
public:
    virtual ~EditorReaderEvents() = default;
    virtual bool listening() const = 0;
    // Text (UTF-8) put in or taken out at offset by an edit.
    virtual void textInserted(std::int64_t offset, std::string_view text) = 0;
    virtual void textRemoved(std::int64_t offset, std::string_view text) = 0;
    // A whole new text took the old one's place (both given up to kReaderTextBound bytes: a
    // screen reader reads the rest through the text interface), the caret at its start.
    virtual void textReplaced(std::string_view removed, std::string_view inserted) = 0;
    virtual void caretMoved(std::int64_t caret) = 0;
    // The selection changed (start == end: it went), with the caret at one of its ends.
    virtual void selectionChanged(std::int64_t start, std::int64_t end) = 0;
};

// How much of a replaced text a screen reader's event carries.
inline constexpr std::size_t kReaderTextBound = std::size_t(1) << 20;

// A point in the control's client area, in its pixels.
struct EditorPoint
{
    int x = 0;
    int y = 0;
};

// A character's box in the control's client area.
struct EditorBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The caret's line, for an input method: its bytes (read in place, valid until the text next
// changes) and where in them the caret and the anchor lie (the anchor kept within the line).
struct EditorCaretLine
{
    std::string_view text;
    std::size_t caret = 0;
    std::size_t anchor = 0;
};

// The editor (REdit) over a Scintilla control, for both windows. It is the only code that speaks
// Scintilla's messages, through the control's direct function, so it needs no toolkit: each front
// end makes the control, hands over the function and its pointer, forwards the control's
// notifications and keys, and reports its system's facts (EditorSystem). Everything the editor
// does as a plain text box of its platform is decided here once: its keys, its look, the drag of
// a selection, the refusal of zoom and the offsets a screen reader counts in.
//
// The document is UTF-8 with LF line breaks and no style bytes, and every byte put in comes back
// exactly: texts go in with their lengths and are read in place, never through calls that stop at
// NUL or convert what they carry. A new text is built in a document of its own (Scintilla's
// loader), which a worker thread may fill while the control goes on showing the old one, and
// which takes the old one's place whole.
class ScintillaEditor final : public EditorText
{
public:
    // Scintilla's SciFnDirect.
    using DirectFunction = std::intptr_t (*)(std::intptr_t pointer, unsigned int message,
                                             std::uintptr_t wParam, std::intptr_t lParam);

    // changed is the editor's change event: called for each change of the text, and once when a
    // new text has taken the old one's place.
    ScintillaEditor(DirectFunction function, std::intptr_t pointer, std::function<void()> changed);

    // Sets the control up as the design's editor in a plain text box's manner: the design's font
    // and colours (Design.h), the selection and the caret as the system shows them, no margins,
    // no wrapping, both scroll bars as needed, the keys of a plain edit control, no zoom and no
    // menu of its own.
    void configure(const EditorSystem& system);
    // The system's colours or scale changed.
    void setSystem(const EditorSystem& system);

    // Whether a window message is one of the control's own family (Scintilla's messages), which
    // another program could send to change the editor.
    static bool IsControlMessage(unsigned int message);

    // Forwards one of the control's notifications.
    void notified(const EditorNotification& notification);

    // A key pressed in the editor: what it comes to (keyAction), and that, done (keyDown): Tab
    // puts in a tab character in place of the selection; the rest is the front end's to carry
    // out with its toolkit.
    EditorKeyAction keyAction(EditorKey key, KeyModifiers modifiers) const;
    EditorKeyAction keyDown(EditorKey key, KeyModifiers modifiers);

    // Where the editor's context menu opens from the keyboard: below the caret, in the client
    // area (the front end keeps it inside the control).
    EditorPoint caretPoint() const;
    // The text position nearest to a point of the client area.
    std::uint64_t positionAt(EditorPoint point) const;
    // Puts the caret at position, as a drop from another program does before the text goes in.
    void moveCaret(std::uint64_t position);
    // A drag of the selection within the editor ends at position: its bytes move there (or, with
    // move false, are copied), as one undo step, and stay selected. Nothing happens on a drop
    // into the selection itself.
    void dropSelection(std::uint64_t position, bool move);

    EditorCaretLine caretLine() const;

    // What a screen reader asks, in UTF-16 units. Offsets beyond the text count as its end.
    void setReaderEvents(EditorReaderEvents* events) { readerEvents_ = events; }
    // Keeps an index of the lines' UTF-16 offsets while a screen reader may ask for them; none is
    // kept otherwise, since it costs memory on every line.
    void setUtf16Index(bool wanted);
    std::int64_t utf16Length() const;
    std::int64_t utf16Caret() const;
    // The selection's ends, start before end; equal when nothing is selected.
    std::pair<std::int64_t, std::int64_t> utf16Selection() const;
    // The text (UTF-8) between two offsets.
    std::string utf16Text(std::int64_t start, std::int64_t end) const;
    // The line holding offset: its start and the start of the next one.
    std::pair<std::int64_t, std::int64_t> utf16Line(std::int64_t offset) const;
    EditorBox utf16CharacterBox(std::int64_t offset) const;
    // The offset of the character at a point of the client area, -1 where there is none.
    std::int64_t utf16OffsetAt(EditorPoint point) const;
    void scrollToUtf16(std::int64_t start, std::int64_t end);
    // A screen reader's requests: refused (false) while the window's gate is shut.
    bool requestSelection(std::int64_t start, std::int64_t end);
    bool requestCaret(std::int64_t offset);
    bool requestNoSelection();
    bool requestReplace(std::int64_t start, std::int64_t end, std::string_view text);

    std::uint64_t lineCount() const override;
    std::string_view text() const override;
    std::string selectedText() const override;
    void selectAll() override;
    EditorSelection selection() const override;
    void setSelection(EditorSelection selection) override;

    // The window's gate: while it is shut, what a screen reader or another program asks of the
    // editor (an edit, a selection, a caret move) is refused. The adapter asks it in each of a
    // screen reader's requests; a front end asks acceptsRequests() at the other ways in (another
    // program's messages). The window's own commands do not pass through it.
    void setGate(const CommandGate* gate) { gate_ = gate; }
    bool acceptsRequests() const;
    void clear() override;
    std::unique_ptr<EditorLoad> beginLoad(std::uint64_t bytes, std::uint64_t lines) override;
    void finishLoad(std::unique_ptr<EditorLoad> load) override;
    void insertAtSelection(std::string_view text) override;
    bool hasSelection() const override;
    void deleteSelection() override;
    bool canUndo() const override;
    void undo() override;
    std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t bytes) const override;

private:
    class Load;
    std::intptr_t send(unsigned int message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0) const
    {
        return function_(pointer_, message, wParam, lParam);
    }
    // What each new document needs set: Scintilla keeps these per document, not per control.
    void configureDocument();
    void takeDocument(std::intptr_t document);
    bool readerListening() const;
    void tellReaders(const EditorNotification& notification);
    // Keeps the caret's line in view when the view grew shorter under it (a scroll bar came).
    void keepCaretLineInView();
    std::int64_t utf16Offset(std::intptr_t position) const;
    std::intptr_t positionOfUtf16(std::int64_t offset) const;

    DirectFunction function_;
    std::intptr_t pointer_;
    std::function<void()> changed_;
    bool utf16Index_ = false;
    const CommandGate* gate_ = nullptr;
    EditorReaderEvents* readerEvents_ = nullptr;
    bool readerSawSelection_ = false;
    // The lines the view showed at its last paint, and whether the caret's line was among them.
    std::intptr_t linesShown_ = 0;
    bool caretLineShown_ = false;
};

} // namespace torvane
