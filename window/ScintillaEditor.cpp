#include "window/ScintillaEditor.h"

#include "window/Design.h"

#include <ILoader.h>
#include <Scintilla.h>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>

namespace torvane {
namespace {

// From this size on a document counts positions in 64 bits; below it, in 32 (half the memory per
// line). Far enough below 2 GiB that a text that grows past its estimate still fits.
constexpr std::uint64_t kLargeText = std::uint64_t(1) << 30;

// What a document costs besides its text: the line starts (kept in a vector that may grow to
// twice what it holds) and the room reserved for editing.
std::uint64_t DocumentBytes(std::uint64_t lines, std::uint64_t bytes)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t perLine = bytes >= kLargeText ? 16 : 8;
    if (lines > kMax / perLine || bytes > kMax / 2)
        return kMax;
    const std::uint64_t total = bytes + bytes / 6 + lines * perLine;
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

// A colour as Scintilla takes it: 0xBBGGRR.
constexpr std::intptr_t Colour(RgbColour colour)
{
    return colour.red | (colour.green << 8) | (colour.blue << 16);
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

void ScintillaEditor::configure()
{
    const std::string font(kEditorFont.family);
    // Scintilla takes a size in points, which it scales to the screen as the design's pixels are.
    const double points = kEditorFont.pixelHeight * 72.0 / 96.0;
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
    // The horizontal bar follows the widest line laid out so far, from a width of nothing.
    send(SCI_SETSCROLLWIDTH, 1);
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
    // The front end shows the window's own context menu.
    send(SCI_USEPOPUP, SC_POPUP_NEVER);
    // Only changes of the text are the change event's business.
    send(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);
    configureDocument();
}

void ScintillaEditor::configureDocument()
{
    send(SCI_SETCODEPAGE, SC_CP_UTF8);
    // Enter puts in LF, as every text in the window has it, on every system.
    send(SCI_SETEOLMODE, SC_EOL_LF);
    send(SCI_SETUNDOCOLLECTION, 1);
    send(SCI_EMPTYUNDOBUFFER);
    if (utf16Index_)
        send(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
}

void ScintillaEditor::notified(unsigned int code, int modificationType)
{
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
    if (code == SCN_MODIFIED && (modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) &&
        changed_)
        changed_();
}

void ScintillaEditor::setUtf16Index(bool wanted)
{
    if (wanted == utf16Index_)
        return;
    utf16Index_ = wanted;
    send(wanted ? SCI_ALLOCATELINECHARACTERINDEX : SCI_RELEASELINECHARACTERINDEX,
         SC_LINECHARACTERINDEX_UTF16);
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
    send(SCI_SETDOCPOINTER, 0, document);
    // The control holds its own reference now; the old document went with the last of its own.
    send(SCI_RELEASEDOCUMENT, 0, document);
    configureDocument();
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

std::unique_ptr<EditorLoad> ScintillaEditor::beginLoad(std::uint64_t bytes)
{
    // Room for the text and a sixth more, so that the first edits after a load do not move it.
    const std::uint64_t room = bytes + bytes / 6;
    if (room < bytes || room > static_cast<std::uint64_t>(std::numeric_limits<Sci_Position>::max()))
        throw std::bad_alloc();
    auto* loader = reinterpret_cast<Scintilla::ILoader*>(
        send(SCI_CREATELOADER, static_cast<std::uintptr_t>(room), DocumentOptions(room)));
    if (!loader) {
        send(SCI_SETSTATUS, SC_STATUS_OK);
        throw std::bad_alloc();
    }
    return std::make_unique<Load>(loader);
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
