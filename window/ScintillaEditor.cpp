#include "window/ScintillaEditor.h"

#include "window/Design.h"

#include <ILoader.h>
#include <Scintilla.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>

namespace torvane {
namespace {

// A point is a 72nd of an inch.
constexpr double kPointsPerInch = 72.0;

// From this size on a document counts positions in 64 bits; below it, in 32 (half the memory per
// line). Far enough below 2 GiB that a text that grows past its estimate still fits.
constexpr std::uint64_t kLargeText = std::uint64_t(1) << 30;

// The most room a document is made with beyond its text: more than a user types in a day.
constexpr std::uint64_t kMostEditRoom = std::uint64_t(256) << 10;

// The room a document of bytes bytes is made with: the text and room for the first edits after a
// load, so that they do not move the text to a larger block. That room is a sixth of the text, as
// Scintilla grows a document, up to kMostEditRoom: a 60 MB text would otherwise hold 10 MB that
// typing never fills. A paste larger than the room moves the text once, as it would in any
// editor. Less than bytes when the sum overflows.
constexpr std::uint64_t RoomWithEdits(std::uint64_t bytes)
{
    return bytes + std::min(bytes / 6, kMostEditRoom);
}

// What a document costs besides its text: the line starts (kept in a vector that may grow to
// twice what it holds) and the room reserved for editing.
std::uint64_t DocumentBytes(std::uint64_t lines, std::uint64_t bytes)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t perLine = bytes >= kLargeText ? 16 : 8;
    if (lines > kMax / perLine || bytes > kMax / 2)
        return kMax;
    const std::uint64_t total = RoomWithEdits(bytes) + lines * perLine;
    return total < bytes ? kMax : total + (std::uint64_t(1) << 20);
}

int DocumentOptions(std::uint64_t bytes)
{
    return SC_DOCUMENTOPTION_STYLES_NONE | (bytes >= kLargeText ? SC_DOCUMENTOPTION_TEXT_LARGE : 0);
}

// A key as SCI_CLEARCMDKEY takes it.
constexpr std::uintptr_t Key(int key, int modifiers)
{
    return static_cast<std::uintptr_t>(key + (modifiers << 16));
}

// The bindings a plain edit control does not have: line and case commands, rectangular
// selection, paragraph and word-part moves, zoom, indenting a selection with Shift+Tab, and the
// editor's own cut (which would copy through the control's conversions: the window's rules copy
// instead).
constexpr std::uintptr_t kForeignKeys[] = {
    Key('L', SCMOD_CTRL),
    Key('L', SCMOD_CTRL | SCMOD_SHIFT),
    Key('T', SCMOD_CTRL),
    Key('T', SCMOD_CTRL | SCMOD_SHIFT),
    Key('D', SCMOD_CTRL),
    Key('U', SCMOD_CTRL),
    Key('U', SCMOD_CTRL | SCMOD_SHIFT),
    Key('[', SCMOD_CTRL),
    Key('[', SCMOD_CTRL | SCMOD_SHIFT),
    Key(']', SCMOD_CTRL),
    Key(']', SCMOD_CTRL | SCMOD_SHIFT),
    Key('/', SCMOD_CTRL),
    Key('/', SCMOD_CTRL | SCMOD_SHIFT),
    Key('\\', SCMOD_CTRL),
    Key('\\', SCMOD_CTRL | SCMOD_SHIFT),
    Key(SCK_DOWN, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_UP, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_LEFT, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_RIGHT, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_HOME, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_END, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_PRIOR, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_NEXT, SCMOD_ALT | SCMOD_SHIFT),
    Key(SCK_HOME, SCMOD_ALT),
    Key(SCK_END, SCMOD_ALT),
    Key(SCK_DELETE, SCMOD_CTRL | SCMOD_SHIFT),
    Key(SCK_BACK, SCMOD_CTRL | SCMOD_SHIFT),
    Key(SCK_ADD, SCMOD_CTRL),
    Key(SCK_SUBTRACT, SCMOD_CTRL),
    Key(SCK_DIVIDE, SCMOD_CTRL),
    Key(SCK_TAB, SCMOD_SHIFT),
    Key('X', SCMOD_CTRL),
    Key(SCK_DELETE, SCMOD_SHIFT),
};

// A colour as Scintilla takes it: 0xBBGGRR, and with its opacity for the elements' colours.
constexpr std::intptr_t Colour(RgbColour colour)
{
    return colour.red | (colour.green << 8) | (colour.blue << 16);
}
constexpr std::intptr_t ElementColour(RgbColour colour)
{
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(Colour(colour)) | 0xFF000000u);
}

bool OnlyControl(KeyModifiers held)
{
    return held.control && !held.shift && !held.alt;
}

bool OnlyShift(KeyModifiers held)
{
    return held.shift && !held.control && !held.alt;
}

bool NoModifier(KeyModifiers held)
{
    return !held.shift && !held.control && !held.alt;
}

// A piece of at most kReaderTextBound bytes from the start of a text, not cut inside a character.
std::string_view ReaderPiece(std::string_view text)
{
    if (text.size() <= kReaderTextBound)
        return text;
    std::size_t end = kReaderTextBound;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

class ScintillaEditor::Load final : public EditorLoad
{
public:
    explicit Load(Scintilla::ILoader* loader) : loader_(loader) {}
    ~Load() override
    {
        if (loader_)
            loader_->Release();
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    void append(std::string_view bytes) override
    {
        if (bytes.empty())
            return;
        if (loader_->AddData(bytes.data(), static_cast<Sci_Position>(bytes.size())) != SC_STATUS_OK)
            throw std::bad_alloc();
    }

    // The finished document, with the one reference the loader held.
    void* document() { return std::exchange(loader_, nullptr)->ConvertToDocument(); }

private:
    Scintilla::ILoader* loader_;
};

ScintillaEditor::ScintillaEditor(DirectFunction function, std::intptr_t pointer,
                                 std::function<void()> changed)
    : function_(function), pointer_(pointer), changed_(std::move(changed))
{}

void ScintillaEditor::configure(const EditorSystem& system)
{
    const std::string font(kEditorFont.family);
    // Scintilla takes a size in points, which it scales to the screen as the design's pixels are.
    const double points = kEditorFont.pixelHeight * kPointsPerInch / double(kDesignDpi);
    send(SCI_STYLERESETDEFAULT);
    send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>(font.c_str()));
    send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT,
         static_cast<std::intptr_t>(std::lround(points * SC_FONT_SIZE_MULTIPLIER)));
    // Black on the designed light grey, whatever the desktop's colours.
    send(SCI_STYLESETFORE, STYLE_DEFAULT, Colour(kFieldText));
    send(SCI_STYLESETBACK, STYLE_DEFAULT, Colour(kFieldBackground));
    send(SCI_STYLECLEARALL);
    send(SCI_SETCARETFORE, Colour(kFieldText));

    send(SCI_SETMARGINS, 0);
    send(SCI_SETMARGINLEFT, 0, 2);
    send(SCI_SETMARGINRIGHT, 0, 2);
    send(SCI_SETWRAPMODE, SC_WRAP_NONE);
    send(SCI_SETHSCROLLBAR, 1);
    send(SCI_SETVSCROLLBAR, 1);
    // The horizontal bar follows the widest line laid out so far (from a width of nothing for each
    // new text: configureDocument).
    send(SCI_SETSCROLLWIDTHTRACKING, 1);
    send(SCI_SETENDATLASTLINE, 1);
    // Typing past the view's right edge scrolls it by three times the 50 pixels kept clear, as an
    // edit control scrolls by a part of its width, not by a few characters: each sideways scroll
    // repaints the whole view.
    send(SCI_SETXCARETPOLICY, CARET_SLOP | CARET_EVEN | CARET_JUMPS, 50);

    send(SCI_SETTABWIDTH, 8);
    send(SCI_SETUSETABS, 1);
    send(SCI_SETTABINDENTS, 0);
    send(SCI_SETBACKSPACEUNINDENTS, 0);
    send(SCI_SETMULTIPLESELECTION, 0);
    send(SCI_SETADDITIONALSELECTIONTYPING, 0);
    send(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0);
    send(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_SUPER);
    send(SCI_SETMULTIPASTE, SC_MULTIPASTE_ONCE);
    for (const std::uintptr_t key : kForeignKeys)
        send(SCI_CLEARCMDKEY, key);
    // Home goes to the line's first column, not to its first character that is no blank, and
    // Insert does not switch to typing over: a plain edit control has neither.
    send(SCI_ASSIGNCMDKEY, Key(SCK_HOME, 0), SCI_HOME);
    send(SCI_ASSIGNCMDKEY, Key(SCK_HOME, SCMOD_SHIFT), SCI_HOMEEXTEND);
    send(SCI_CLEARCMDKEY, Key(SCK_INSERT, 0));
    send(SCI_SETOVERTYPE, 0);
    // The front end shows the window's own context menu.
    send(SCI_USEPOPUP, SC_POPUP_NEVER);
    // Only changes of the text are the change event's business.
    send(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);
    setSystem(system);
    configureDocument();
}

void ScintillaEditor::setSystem(const EditorSystem& system)
{
    // The selection as the system's own text boxes show it: the control's grey would hardly show
    // on the editor's light grey.
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_BACK, ElementColour(system.selectionBack));
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT, ElementColour(system.selectionText));
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK,
         ElementColour(system.inactiveSelectionBack));
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_TEXT,
         ElementColour(system.inactiveSelectionText));
    // A caret of one pixel at 96 dots per inch, as wide as the strokes beside it at any scale.
    send(SCI_SETCARETWIDTH, std::max(1u, (system.dpi + 48) / 96));
    // Ctrl+Y redoes everywhere; on a desktop whose redo key is Ctrl+Shift+Z, that does too.
    if (system.redoWithControlShiftZ)
        send(SCI_ASSIGNCMDKEY, Key('Z', SCMOD_CTRL | SCMOD_SHIFT), SCI_REDO);
    else
        send(SCI_CLEARCMDKEY, Key('Z', SCMOD_CTRL | SCMOD_SHIFT));
}

bool ScintillaEditor::IsControlMessage(unsigned int message)
{
    constexpr unsigned int kScintillaMessagesEnd = SCI_LEXER_START + 1000;
    return message >= SCI_START && message < kScintillaMessagesEnd;
}

void ScintillaEditor::configureDocument()
{
    send(SCI_SETCODEPAGE, SC_CP_UTF8);
    // Enter puts in LF, as every text in the window has it, on every system.
    send(SCI_SETEOLMODE, SC_EOL_LF);
    send(SCI_SETUNDOCOLLECTION, 1);
    send(SCI_EMPTYUNDOBUFFER);
    // The horizontal bar as wide as the new text's lines, not as the widest line of the texts
    // before it.
    send(SCI_SETSCROLLWIDTH, 1);
    if (utf16Index_)
        send(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
}

void ScintillaEditor::notified(const EditorNotification& notification)
{
    const unsigned int code = notification.code;
    // With no lexer the control asks its owner to style the text before each paint, and until
    // someone does it counts its styles as changed and compares every laid-out line with the text
    // anew: a paint of a long line would cost the whole line. The document keeps no style bytes,
    // so marking all of it styled costs nothing.
    if (code == SCN_STYLENEEDED) {
        const auto styled = send(SCI_GETENDSTYLED);
        send(SCI_STARTSTYLING, styled);
        send(SCI_SETSTYLING, send(SCI_GETLENGTH) - styled, STYLE_DEFAULT);
        return;
    }
    // A plain text box has no zoom: whatever asked for one (Ctrl with the wheel, a key the
    // control binds), the text stays at its size.
    if (code == SCN_ZOOM) {
        if (send(SCI_GETZOOM) != 0)
            send(SCI_SETZOOM, 0);
        return;
    }
    if (code == SCN_PAINTED) {
        keepCaretLineInView();
        return;
    }
    if (readerListening())
        tellReaders(notification);
    if (code == SCN_MODIFIED &&
        (notification.modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) && changed_)
        changed_();
}

void ScintillaEditor::keepCaretLineInView()
{
    // The widest line is laid out only when it shows, and a horizontal bar that comes then takes
    // the view's last line: the caret's line, after Ctrl+End on a text whose last line is long.
    // A caret the user had in view stays there; one the user scrolled away from is left away.
    const auto shown = send(SCI_LINESONSCREEN);
    const auto first = send(SCI_GETFIRSTVISIBLELINE);
    const auto caretLine = send(SCI_LINEFROMPOSITION, send(SCI_GETCURRENTPOS));
    if (shown > 0 && shown < linesShown_ && caretLineShown_ && caretLine >= first + shown) {
        send(SCI_SETFIRSTVISIBLELINE, caretLine - shown + 1);
        linesShown_ = shown;
        return;
    }
    linesShown_ = shown;
    caretLineShown_ = caretLine >= first && caretLine < first + shown;
}

bool ScintillaEditor::readerListening() const
{
    return readerEvents_ && readerEvents_->listening();
}

void ScintillaEditor::tellReaders(const EditorNotification& notification)
{
    // The index is kept from the first moment a screen reader listens.
    setUtf16Index(true);
    if (notification.code == SCN_MODIFIED &&
        (notification.modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) {
        const std::string_view text =
            notification.text
                ? std::string_view(notification.text, static_cast<std::size_t>(notification.length))
                : std::string_view();
        const std::int64_t offset = utf16Offset(notification.position);
        if (notification.modificationType & SC_MOD_INSERTTEXT)
            readerEvents_->textInserted(offset, text);
        else
            readerEvents_->textRemoved(offset, text);
    } else if (notification.code == SCN_UPDATEUI && (notification.updated & SC_UPDATE_SELECTION)) {
        // The caret moved, and where a selection is or was, the selection changed with it
        // (Shift+End changes both).
        const bool selected = hasSelection();
        if (selected || readerSawSelection_) {
            const auto [start, end] = utf16Selection();
            readerEvents_->selectionChanged(start, end);
        }
        readerSawSelection_ = selected;
        readerEvents_->caretMoved(utf16Caret());
    }
}

EditorKeyAction ScintillaEditor::keyAction(EditorKey key, KeyModifiers modifiers) const
{
    switch (key) {
    case EditorKey::Tab:
        // Tab types a tab, as in a plain edit control (the control itself would indent the lines
        // of a selection); Ctrl+Tab and Ctrl+Shift+Tab leave the editor, so that the keyboard
        // reaches every other control.
        if (NoModifier(modifiers))
            return EditorKeyAction::Taken;
        if (modifiers.control && !modifiers.alt)
            return modifiers.shift ? EditorKeyAction::PreviousControl
                                   : EditorKeyAction::NextControl;
        return EditorKeyAction::Control;
    case EditorKey::X:
        // The control's own cut would copy through its conversions; the window's rules cut.
        return OnlyControl(modifiers) ? EditorKeyAction::Cut : EditorKeyAction::Control;
    case EditorKey::Delete:
        return OnlyShift(modifiers) ? EditorKeyAction::Cut : EditorKeyAction::Control;
    case EditorKey::F10:
        return OnlyShift(modifiers) ? EditorKeyAction::ContextMenu : EditorKeyAction::Control;
    case EditorKey::Menu:
        return EditorKeyAction::ContextMenu;
    case EditorKey::C:
    case EditorKey::V:
    case EditorKey::Insert:
    case EditorKey::Other:
        break;
    }
    return EditorKeyAction::Control;
}

EditorKeyAction ScintillaEditor::keyDown(EditorKey key, KeyModifiers modifiers)
{
    const EditorKeyAction action = keyAction(key, modifiers);
    if (action == EditorKeyAction::Taken)
        insertAtSelection("\t");
    return action;
}

EditorPoint ScintillaEditor::caretPoint() const
{
    const auto caret = send(SCI_GETCURRENTPOS);
    const auto line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(caret));
    return {static_cast<int>(send(SCI_POINTXFROMPOSITION, 0, caret)),
            static_cast<int>(send(SCI_POINTYFROMPOSITION, 0, caret) +
                             send(SCI_TEXTHEIGHT, static_cast<std::uintptr_t>(line)))};
}

std::uint64_t ScintillaEditor::positionAt(EditorPoint point) const
{
    return static_cast<std::uint64_t>(
        send(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(point.x), point.y));
}

void ScintillaEditor::moveCaret(std::uint64_t position)
{
    send(SCI_GOTOPOS, static_cast<std::uintptr_t>(position));
}

void ScintillaEditor::dropSelection(std::uint64_t position, bool move)
{
    auto at = static_cast<std::intptr_t>(position);
    const auto start = send(SCI_GETSELECTIONSTART);
    const auto end = send(SCI_GETSELECTIONEND);
    if (at >= start && at <= end)
        return;
    const std::string moved = selectedText();
    send(SCI_BEGINUNDOACTION);
    if (move) {
        send(SCI_DELETERANGE, static_cast<std::uintptr_t>(start), end - start);
        if (at > end)
            at -= end - start;
    }
    send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(at), at);
    send(SCI_REPLACETARGET, moved.size(), reinterpret_cast<std::intptr_t>(moved.c_str()));
    send(SCI_SETSEL, static_cast<std::uintptr_t>(at),
         at + static_cast<std::intptr_t>(moved.size()));
    send(SCI_ENDUNDOACTION);
}

EditorCaretLine ScintillaEditor::caretLine() const
{
    const auto caret = send(SCI_GETCURRENTPOS);
    const auto line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(caret));
    const auto lineStart = send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const auto lineEnd = send(SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    const auto anchor = std::clamp(send(SCI_GETANCHOR), lineStart, lineEnd);
    const auto* bytes = reinterpret_cast<const char*>(
        send(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(lineStart), lineEnd - lineStart));
    return {std::string_view(bytes, static_cast<std::size_t>(lineEnd - lineStart)),
            static_cast<std::size_t>(caret - lineStart),
            static_cast<std::size_t>(anchor - lineStart)};
}

void ScintillaEditor::setUtf16Index(bool wanted)
{
    if (wanted == utf16Index_)
        return;
    utf16Index_ = wanted;
    send(wanted ? SCI_ALLOCATELINECHARACTERINDEX : SCI_RELEASELINECHARACTERINDEX,
         SC_LINECHARACTERINDEX_UTF16);
}

std::int64_t ScintillaEditor::utf16Offset(std::intptr_t position) const
{
    if (utf16Index_) {
        const auto line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position));
        const auto lineStart = send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
        return send(SCI_INDEXPOSITIONFROMLINE, static_cast<std::uintptr_t>(line),
                    SC_LINECHARACTERINDEX_UTF16) +
               send(SCI_COUNTCODEUNITS, static_cast<std::uintptr_t>(lineStart), position);
    }
    return send(SCI_COUNTCODEUNITS, 0, position);
}

std::intptr_t ScintillaEditor::positionOfUtf16(std::int64_t offset) const
{
    // Past the end is the end: the control would answer "no position" there.
    if (offset <= 0)
        return 0;
    if (offset >= utf16Length())
        return send(SCI_GETLENGTH);
    if (utf16Index_) {
        const auto line = send(SCI_LINEFROMINDEXPOSITION, static_cast<std::uintptr_t>(offset),
                               SC_LINECHARACTERINDEX_UTF16);
        const auto lineOffset = send(SCI_INDEXPOSITIONFROMLINE, static_cast<std::uintptr_t>(line),
                                     SC_LINECHARACTERINDEX_UTF16);
        return send(SCI_POSITIONRELATIVECODEUNITS,
                    static_cast<std::uintptr_t>(
                        send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line))),
                    static_cast<std::intptr_t>(offset - lineOffset));
    }
    return send(SCI_POSITIONRELATIVECODEUNITS, 0, static_cast<std::intptr_t>(offset));
}

std::int64_t ScintillaEditor::utf16Length() const
{
    return utf16Offset(send(SCI_GETLENGTH));
}

std::int64_t ScintillaEditor::utf16Caret() const
{
    return utf16Offset(send(SCI_GETCURRENTPOS));
}

std::pair<std::int64_t, std::int64_t> ScintillaEditor::utf16Selection() const
{
    if (!hasSelection()) {
        const std::int64_t caret = utf16Caret();
        return {caret, caret};
    }
    return {utf16Offset(send(SCI_GETSELECTIONSTART)), utf16Offset(send(SCI_GETSELECTIONEND))};
}

std::string ScintillaEditor::utf16Text(std::int64_t start, std::int64_t end) const
{
    const auto from = positionOfUtf16(start);
    const auto to = positionOfUtf16(end);
    if (to <= from)
        return {};
    const auto* bytes = reinterpret_cast<const char*>(
        send(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(from), to - from));
    return std::string(bytes, static_cast<std::size_t>(to - from));
}

std::pair<std::int64_t, std::int64_t> ScintillaEditor::utf16Line(std::int64_t offset) const
{
    const auto line =
        send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(positionOfUtf16(offset)));
    return {utf16Offset(send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line))),
            utf16Offset(send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line + 1)))};
}

EditorBox ScintillaEditor::utf16CharacterBox(std::int64_t offset) const
{
    const auto position = positionOfUtf16(offset);
    const auto next = send(SCI_POSITIONAFTER, static_cast<std::uintptr_t>(position));
    const int x = static_cast<int>(send(SCI_POINTXFROMPOSITION, 0, position));
    const int y = static_cast<int>(send(SCI_POINTYFROMPOSITION, 0, position));
    const int width = std::max(1, static_cast<int>(send(SCI_POINTXFROMPOSITION, 0, next)) - x);
    const int height = static_cast<int>(
        send(SCI_TEXTHEIGHT, static_cast<std::uintptr_t>(send(
                                 SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position)))));
    return {x, y, width, height};
}

std::int64_t ScintillaEditor::utf16OffsetAt(EditorPoint point) const
{
    const auto position =
        send(SCI_CHARPOSITIONFROMPOINTCLOSE, static_cast<std::uintptr_t>(point.x), point.y);
    return position < 0 ? -1 : utf16Offset(position);
}

void ScintillaEditor::scrollToUtf16(std::int64_t start, std::int64_t end)
{
    send(SCI_SCROLLRANGE, static_cast<std::uintptr_t>(positionOfUtf16(end)),
         positionOfUtf16(start));
}

bool ScintillaEditor::requestSelection(std::int64_t start, std::int64_t end)
{
    if (!acceptsRequests())
        return false;
    send(SCI_SETSEL, static_cast<std::uintptr_t>(positionOfUtf16(start)), positionOfUtf16(end));
    return true;
}

bool ScintillaEditor::requestCaret(std::int64_t offset)
{
    if (!acceptsRequests())
        return false;
    send(SCI_GOTOPOS, static_cast<std::uintptr_t>(positionOfUtf16(offset)));
    return true;
}

bool ScintillaEditor::requestNoSelection()
{
    if (!acceptsRequests())
        return false;
    send(SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(send(SCI_GETCURRENTPOS)));
    return true;
}

bool ScintillaEditor::requestReplace(std::int64_t start, std::int64_t end, std::string_view text)
{
    if (!acceptsRequests())
        return false;
    send(SCI_SETSEL, static_cast<std::uintptr_t>(positionOfUtf16(start)), positionOfUtf16(end));
    insertAtSelection(text);
    return true;
}

std::uint64_t ScintillaEditor::lineCount() const
{
    const auto length = send(SCI_GETLENGTH);
    if (length == 0)
        return 0;
    const auto lines = static_cast<std::uint64_t>(send(SCI_GETLINECOUNT));
    return static_cast<char>(send(SCI_GETCHARAT, length - 1)) == '\n' ? lines - 1 : lines;
}

std::string_view ScintillaEditor::text() const
{
    const auto length = static_cast<std::size_t>(send(SCI_GETLENGTH));
    if (length == 0)
        return {};
    return {reinterpret_cast<const char*>(send(SCI_GETCHARACTERPOINTER)), length};
}

std::string ScintillaEditor::selectedText() const
{
    const auto start = send(SCI_GETSELECTIONSTART);
    const auto end = send(SCI_GETSELECTIONEND);
    if (end <= start)
        return {};
    const auto* bytes =
        reinterpret_cast<const char*>(send(SCI_GETRANGEPOINTER, start, end - start));
    return std::string(bytes, static_cast<std::size_t>(end - start));
}

void ScintillaEditor::selectAll()
{
    send(SCI_SELECTALL);
}

EditorSelection ScintillaEditor::selection() const
{
    return {static_cast<std::uint64_t>(send(SCI_GETANCHOR)),
            static_cast<std::uint64_t>(send(SCI_GETCURRENTPOS))};
}

void ScintillaEditor::setSelection(EditorSelection selection)
{
    // Neither message scrolls: the view stays where the user left it.
    send(SCI_SETANCHOR, static_cast<std::uintptr_t>(selection.anchor));
    send(SCI_SETCURRENTPOS, static_cast<std::uintptr_t>(selection.caret));
}

bool ScintillaEditor::acceptsRequests() const
{
    return !gate_ || gate_->open();
}

void ScintillaEditor::takeDocument(std::intptr_t document)
{
    // A screen reader is told what went (as far as its event carries) before it goes.
    const bool tell = readerListening();
    const std::string removed = tell ? std::string(ReaderPiece(text())) : std::string();
    send(SCI_SETDOCPOINTER, 0, document);
    // The control holds its own reference now; the old document went with the last of its own.
    send(SCI_RELEASEDOCUMENT, 0, document);
    configureDocument();
    if (tell) {
        readerSawSelection_ = false;
        readerEvents_->textReplaced(removed, ReaderPiece(text()));
    }
    if (changed_)
        changed_();
}

void ScintillaEditor::clear()
{
    // An empty document of its own, rather than deleting the text: the old text's memory goes
    // back at once.
    const auto document = send(SCI_CREATEDOCUMENT, 0, DocumentOptions(0));
    if (document == 0) {
        send(SCI_SETSTATUS, SC_STATUS_OK);
        throw std::bad_alloc();
    }
    takeDocument(document);
}

std::unique_ptr<EditorLoad> ScintillaEditor::beginLoad(std::uint64_t bytes, std::uint64_t lines)
{
    constexpr auto kMaxPosition =
        static_cast<std::uint64_t>(std::numeric_limits<Sci_Position>::max());
    const std::uint64_t room = RoomWithEdits(bytes);
    if (room < bytes || room > kMaxPosition || lines >= kMaxPosition)
        throw std::bad_alloc();
    auto* loader = reinterpret_cast<Scintilla::ILoader*>(
        send(SCI_CREATELOADER, static_cast<std::uintptr_t>(room), DocumentOptions(room)));
    if (!loader) {
        send(SCI_SETSTATUS, SC_STATUS_OK);
        throw std::bad_alloc();
    }
    auto load = std::make_unique<Load>(loader);
    // The line starts are made once, at their final size: grown as the text comes, each growth
    // would copy them, and the copies left in the loading thread's heap came to twice what the
    // line starts hold. The lines get no room for edits beyond: an Enter after the load copies
    // them once (4 bytes a line), where the text's room for edits spares copying the text.
    // Scintilla counts one line more than lines where the text ends in a break: the empty one after
    // it.
    if (loader->ReserveLines(static_cast<Sci_Position>(lines + 1)) != SC_STATUS_OK)
        throw std::bad_alloc();
    return load;
}

void ScintillaEditor::finishLoad(std::unique_ptr<EditorLoad> load)
{
    auto& ours = static_cast<Load&>(*load);
    takeDocument(reinterpret_cast<std::intptr_t>(ours.document()));
}

void ScintillaEditor::insertAtSelection(std::string_view text)
{
    static constexpr char kNothing[] = "";
    send(SCI_BEGINUNDOACTION);
    send(SCI_TARGETFROMSELECTION);
    send(SCI_REPLACETARGET, text.size(),
         reinterpret_cast<std::intptr_t>(text.empty() ? kNothing : text.data()));
    send(SCI_GOTOPOS, send(SCI_GETTARGETEND));
    send(SCI_ENDUNDOACTION);
}

bool ScintillaEditor::hasSelection() const
{
    return send(SCI_GETSELECTIONEMPTY) == 0;
}

void ScintillaEditor::deleteSelection()
{
    if (hasSelection())
        send(SCI_REPLACESEL, 0, reinterpret_cast<std::intptr_t>(""));
}

bool ScintillaEditor::canUndo() const
{
    return send(SCI_CANUNDO) != 0;
}

void ScintillaEditor::undo()
{
    send(SCI_UNDO);
}

std::uint64_t ScintillaEditor::memoryToHold(std::uint64_t lines, std::uint64_t bytes) const
{
    return DocumentBytes(lines, bytes);
}

} // namespace torvane
