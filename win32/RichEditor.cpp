#include "win32/RichEditor.h"

#include "win32/EditorCharacters.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <limits>
#include <richedit.h>

namespace torvane::win32 {
namespace {

// The most the control takes in one EM_REPLACESEL; the pieces the rules hand over are of about a
// mebibyte.
constexpr std::size_t kInsertUnits = std::size_t(1) << 16;
// The runs a text given whole is handed over in.
constexpr std::size_t kRunBytes = std::size_t(1) << 20;

void Select(HWND control, long from, long to)
{
    CHARRANGE range{from, to};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void ReplaceSelection(HWND control, const wchar_t* text, BOOL undoable)
{
    SendMessageW(control, EM_REPLACESEL, undoable, reinterpret_cast<LPARAM>(text));
}

// Puts the text source produces in place of the selection, a piece at a time: each piece goes in
// as the control is to hold it (EditorCharacters), in runs that never split a surrogate pair. The
// stand-ins leave no NUL in a run, so each is a string of its own. EM_STREAMIN cannot serve here:
// wine's rich edit ignores SFF_SELECTION in plain-text mode and replaces the whole text.
// Returns false when source reported a cancel.
bool InsertPieces(HWND control, const PieceSource& source, BOOL undoable)
{
    std::wstring units;
    for (;;) {
        std::string piece;
        const PieceStatus status = source(piece);
        if (status == PieceStatus::Cancelled)
            return false;
        units.clear();
        AppendEditorText(piece, units);
        piece = std::string();
        std::size_t position = 0;
        while (position < units.size()) {
            std::size_t end = std::min(units.size(), position + kInsertUnits);
            if (end < units.size() && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF)
                --end;
            const wchar_t saved = end < units.size() ? units[end] : L'\0';
            units[end] = L'\0'; // units keeps room for its own terminator at units.size()
            ReplaceSelection(control, units.data() + position, undoable);
            if (end < units.size())
                units[end] = saved;
            position = end;
        }
        if (status == PieceStatus::Last)
            return true;
    }
}

// How often reading out reports its progress, in UTF-16 units.
constexpr std::uint64_t kProgressUnits = std::uint64_t(1) << 16;

struct StreamOut
{
    EditorTextReader reader;
    Progress* progress = nullptr;
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    std::uint64_t reported = 0;
    bool cancelled = false;
    std::exception_ptr failure;
};

DWORD CALLBACK WritePiece(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) noexcept
{
    auto& stream = *reinterpret_cast<StreamOut*>(cookie);
    *read = 0;
    try {
        const std::size_t units = static_cast<std::size_t>(size) / sizeof(wchar_t);
        stream.reader.read(std::wstring_view(reinterpret_cast<const wchar_t*>(buffer), units));
        *read = size;
        stream.done += units;
        if (stream.progress && stream.done - stream.reported >= kProgressUnits) {
            stream.reported = stream.done;
            stream.total = std::max(stream.total, stream.done);
            if (!stream.progress->advance(stream.done, stream.total)) {
                stream.cancelled = true;
                return 1;
            }
        }
        return 0;
    } catch (...) {
        stream.failure = std::current_exception();
        return 1;
    }
}

// The text (or with SFF_SELECTION, the selection) read out in pieces; nothing when progress
// reported a cancel. total: what progress counts to.
std::optional<std::vector<std::string>> ReadOut(HWND control, std::size_t pieceBytes, DWORD flags,
                                                Progress* progress = nullptr,
                                                std::uint64_t total = 0)
{
    StreamOut stream{EditorTextReader(pieceBytes), progress, total};
    EDITSTREAM callback{reinterpret_cast<DWORD_PTR>(&stream), 0, &WritePiece};
    SendMessageW(control, EM_STREAMOUT, SF_TEXT | SF_UNICODE | flags,
                 reinterpret_cast<LPARAM>(&callback));
    if (stream.failure)
        std::rethrow_exception(stream.failure);
    if (stream.cancelled)
        return std::nullopt;
    stream.reader.finish();
    return std::move(stream.reader.pieces());
}

void DeleteRange(HWND control, long from, long to)
{
    Select(control, from, to);
    ReplaceSelection(control, L"", FALSE);
}

// The control's undo history, switched off while a whole text is replaced (which leaves no
// undo step) and on again afterwards, empty.
class UndoOff
{
public:
    explicit UndoOff(HWND control) : control_(control)
    {
        SendMessageW(control_, EM_SETUNDOLIMIT, 0, 0);
    }
    ~UndoOff() { SendMessageW(control_, EM_SETUNDOLIMIT, kUndoSteps, 0); }
    UndoOff(const UndoOff&) = delete;
    UndoOff& operator=(const UndoOff&) = delete;

private:
    static constexpr WPARAM kUndoSteps = 100; // the control's own default
    HWND control_;
};

// No painting of the control while its text is rebuilt; repainted whole afterwards.
class RedrawOff
{
public:
    explicit RedrawOff(HWND control) : control_(control)
    {
        SendMessageW(control_, WM_SETREDRAW, FALSE, 0);
    }
    ~RedrawOff()
    {
        SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(control_, nullptr, TRUE);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    HWND control_;
};

} // namespace

// While it lives, the control's own change notifications are not passed on.
class RichEditor::Quiet
{
public:
    explicit Quiet(RichEditor& editor) : editor_(editor) { ++editor_.quiet_; }
    ~Quiet() { --editor_.quiet_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    RichEditor& editor_;
};

RichEditor::RichEditor(std::function<void()> changed) : changed_(std::move(changed)) {}

void RichEditor::attach(HWND control)
{
    control_ = control;
    // The text mode can only be set while the control is empty, which it is now.
    SendMessageW(control_, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(control_, EM_EXLIMITTEXT, 0, std::numeric_limits<LONG>::max());
    // No word wrap: a line of the text is a line of the control.
    SendMessageW(control_, EM_SETTARGETDEVICE, 0, 1);
    SendMessageW(control_, EM_SETEVENTMASK, 0, ENM_CHANGE);
}

void RichEditor::notify()
{
    if (quiet_ == 0 && changed_)
        changed_();
}

long RichEditor::length() const
{
    GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<long>(
        SendMessageW(control_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

std::uint64_t RichEditor::lineCount() const
{
    // The control counts the empty line after a final paragraph mark, and one line in an empty
    // control; the last line is empty exactly then. Both are looked up, never counted.
    const auto lines = static_cast<std::uint64_t>(SendMessageW(control_, EM_GETLINECOUNT, 0, 0));
    const LRESULT lastLineLength = SendMessageW(control_, EM_LINELENGTH, length(), 0);
    return lastLineLength == 0 && lines > 0 ? lines - 1 : lines;
}

std::optional<std::vector<std::string>> RichEditor::textPieces(std::size_t pieceBytes,
                                                               Progress* progress) const
{
    // Each paragraph mark streams out as CR LF: two units for the one the length counts.
    const auto total = static_cast<std::uint64_t>(length()) +
                       static_cast<std::uint64_t>(SendMessageW(control_, EM_GETLINECOUNT, 0, 0));
    return ReadOut(control_, std::max<std::size_t>(pieceBytes, 1), 0, progress, total);
}

std::string RichEditor::selectedText() const
{
    std::optional<std::vector<std::string>> pieces = ReadOut(control_, 0, SFF_SELECTION);
    return !pieces || pieces->empty() ? std::string() : std::move(pieces->front());
}

void RichEditor::selectAll()
{
    // Up to the text's end: the paragraph mark the control keeps behind it is no part of it.
    Select(control_, 0, length());
}

void RichEditor::clear()
{
    {
        const Quiet quiet(*this);
        SetWindowTextW(control_, L"");
    }
    if (changed_)
        changed_();
}

bool RichEditor::replaceText(const PieceSource& source)
{
    bool replaced = false;
    {
        const Quiet quiet(*this);
        const RedrawOff redraw(control_);
        const UndoOff undo(control_);
        // The new text goes in behind the old one, which is taken out only once the new text is
        // complete: a cancel or a failure takes out what went in and leaves the old text as it
        // was.
        const long oldLength = length();
        Select(control_, oldLength, oldLength);
        try {
            replaced = InsertPieces(control_, source, FALSE);
        } catch (...) {
            DeleteRange(control_, oldLength, -1);
            throw;
        }
        if (replaced)
            DeleteRange(control_, 0, oldLength);
        else
            DeleteRange(control_, oldLength, -1);
        Select(control_, 0, 0);
        SendMessageW(control_, EM_SCROLLCARET, 0, 0);
    }
    if (replaced && changed_)
        changed_();
    return replaced;
}

void RichEditor::insertAtSelection(std::string_view text)
{
    {
        const Quiet quiet(*this);
        std::size_t position = 0;
        InsertPieces(
            control_,
            [text, &position](std::string& piece) {
                // Handed over in runs, never cut inside a character, so that a long text is not
                // held once more whole.
                std::size_t end = std::min(text.size(), position + kRunBytes);
                while (end < text.size() && end > position &&
                       (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                    --end;
                piece.append(text.substr(position, end - position));
                position = end;
                return position < text.size() ? PieceStatus::More : PieceStatus::Last;
            },
            TRUE);
    }
    if (changed_)
        changed_();
}

std::uint64_t RichEditor::memoryToHold(std::uint64_t lines, std::uint64_t utf16Units) const
{
    // Measured on wine 8's rich edit, the hungriest of the controls this runs on: about 2 KB for
    // each line and 28 bytes for each character. Microsoft's control needs a fraction of that.
    constexpr std::uint64_t kBytesPerLine = 2048;
    constexpr std::uint64_t kBytesPerUnit = 32;
    constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
    const auto product = [](std::uint64_t a, std::uint64_t b) {
        return a != 0 && b > kUnbounded / a ? kUnbounded : a * b;
    };
    const std::uint64_t forLines = product(lines, kBytesPerLine);
    const std::uint64_t forUnits = product(utf16Units, kBytesPerUnit);
    return forLines > kUnbounded - forUnits ? kUnbounded : forLines + forUnits;
}

} // namespace torvane::win32
