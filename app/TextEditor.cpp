#include "app/TextEditor.h"

#include "app/QtServices.h"
#include "app/QtText.h"
#include "app/ReservedCharacters.h"
#include "core/TextCodec.h"

#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace torvane {
namespace {

// A stand-in's own glyph is whatever the font has for a private character (often a faint box,
// sometimes nothing or an icon), so each one is drawn over with a mark of its own.
const QColor kStandInFill(255, 170, 0, 110);
const QColor kStandInFrame(190, 100, 0);
constexpr qreal kStandInMinimumWidth = 4;

// What the editor's document takes for each line beside its text, measured on Qt 6.4 at about
// 500 bytes (block and fragment records, their maps grown by doubling), with room to spare.
constexpr std::uint64_t kDocumentBytesPerLine = 768;
// Each UTF-16 unit of the text, with room for the buffer's growth while it is filled.
constexpr std::uint64_t kDocumentBytesPerUnit = 4;

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > kUnbounded / a ? kUnbounded : a * b;
}

// Appends UTF-8 text to a piece of UTF-16 text.
void AppendUtf8(QString& piece, std::string_view utf8)
{
    const qsizetype start = piece.size();
    piece.resize(start + static_cast<qsizetype>(utf8.size()));
    const std::size_t units = Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(piece.data() + start));
    piece.resize(start + static_cast<qsizetype>(units));
}

std::string Utf8Of(const QString& text)
{
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

} // namespace

TextEditor::TextEditor(QWidget* parent) : QPlainTextEdit(parent) {}

std::uint64_t TextEditor::lineCount() const
{
    const QTextDocument* text = document();
    const auto blocks = static_cast<std::uint64_t>(text->blockCount());
    // A block's length counts its separator; 1 means the last block is empty.
    return text->lastBlock().length() == 1 ? blocks - 1 : blocks;
}

std::optional<std::vector<std::string>> TextEditor::textPieces(std::size_t pieceBytes,
                                                               Progress* progress) const
{
    // Line by line, so that no copy of the whole text in UTF-16 is ever held beside the result;
    // the fragments' own text is raw (no-break spaces stay). A line is gathered whole before its
    // stand-ins turn back into the characters they stand for: an escaped stand-in may span two
    // fragments.
    std::vector<std::string> pieces(1);
    const QTextDocument* text = document();
    const int total = text->characterCount();
    QString line;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        if (block != text->begin()) {
            pieces.back() += '\n';
            if (pieces.back().size() >= pieceBytes) {
                if (progress && !progress->advance(static_cast<std::uint64_t>(block.position()),
                                                   static_cast<std::uint64_t>(total)))
                    return std::nullopt;
                pieces.emplace_back();
            }
        }
        line.clear();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            line += it.fragment().text();
        pieces.back() += Utf8Of(FromDocumentText(line));
    }
    return pieces;
}

std::string TextEditor::selectedText() const
{
    return Utf8Of(EditorSelectedText(*this));
}

void TextEditor::selectAll()
{
    QPlainTextEdit::selectAll();
}

void TextEditor::clear()
{
    QPlainTextEdit::clear();
}

bool TextEditor::replaceText(const PieceSource& source)
{
    std::string piece;
    PieceStatus status = source(piece);
    if (status == PieceStatus::Cancelled)
        return false;
    QString converted;
    AppendUtf8(converted, piece);
    if (status == PieceStatus::Last) {
        // One piece: the document takes it at once, as setPlainText does.
        piece = std::string();
        setPlainText(ToDocumentText(std::move(converted)));
        return true;
    }

    auto built = std::make_unique<QTextDocument>();
    built->setDocumentLayout(new QPlainTextDocumentLayout(built.get()));
    built->setDefaultFont(document()->defaultFont());
    built->setDefaultTextOption(document()->defaultTextOption());
    built->setDocumentMargin(document()->documentMargin());
    built->setUndoRedoEnabled(false);
    QTextCursor end(built.get());
    for (;;) {
        end.insertText(ToDocumentText(std::move(converted)));
        if (status == PieceStatus::Last)
            break;
        piece.clear();
        status = source(piece);
        if (status == PieceStatus::Cancelled)
            return false;
        converted.clear();
        AppendUtf8(converted, piece);
    }
    piece = std::string();

    // The old document goes when the new one takes its place; the one the editor made itself is
    // deleted by the editor.
    QTextDocument* old = document();
    const bool undo = old->isUndoRedoEnabled();
    const bool ours = old->parent() == this;
    built->setParent(this);
    setDocument(built.release());
    document()->setUndoRedoEnabled(undo);
    document()->setModified(false);
    if (ours)
        delete old;
    emit textChanged();
    return true;
}

void TextEditor::insertAtSelection(std::string_view text)
{
    insertPlainText(ToDocumentText(ToQString(text)));
}

std::uint64_t TextEditor::memoryToHold(std::uint64_t lines, std::uint64_t utf16Units) const
{
    const std::uint64_t perLine = SaturatingProduct(lines, kDocumentBytesPerLine);
    const std::uint64_t perUnit = SaturatingProduct(utf16Units, kDocumentBytesPerUnit);
    return perUnit > kUnbounded - perLine ? kUnbounded : perLine + perUnit;
}

QMimeData* TextEditor::createMimeDataFromSelection() const
{
    auto data = std::make_unique<QMimeData>();
    data->setText(EditorSelectedText(*this));
    return data.release();
}

void TextEditor::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    // A text the document could not hold is refused before the editor is touched: the
    // document cannot survive running out of memory while it is filled.
    const bool fits = RunHandler([&] {
        EnsureRoomFor(*this, static_cast<std::uint64_t>(text.count(QLatin1Char('\n'))) + 1,
                      static_cast<std::uint64_t>(text.size()));
    });
    if (!fits)
        return;
    QMimeData held;
    held.setText(ToDocumentText(std::move(text)));
    QPlainTextEdit::insertFromMimeData(&held);
}

void TextEditor::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(kStandInFrame);
    painter.setBrush(kStandInFill);
    const QPointF offset = contentOffset();
    const QRect area = event->rect();
    // Only the blocks on screen are looked at, so a long text costs no more than a short one.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        if (!block.isVisible() || bounds.bottom() < area.top())
            continue;
        const QTextLayout* layout = block.layout();
        const QPointF origin = bounds.topLeft() + layout->position();
        for (const qsizetype position : StandInPositions(block.text())) {
            const int at = static_cast<int>(position);
            const QTextLine line = layout->lineForTextPosition(at);
            if (!line.isValid())
                continue;
            // Right-to-left text puts the character's trailing edge on its left.
            const qreal leading = line.cursorToX(at);
            const qreal trailing = line.cursorToX(at + 1);
            const qreal left = std::min(leading, trailing);
            const qreal width = std::max(std::abs(trailing - leading), kStandInMinimumWidth);
            const QRectF cell(origin.x() + left, origin.y() + line.y(), width, line.height());
            painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

QString EditorSelectedText(const QPlainTextEdit& editor)
{
    // Within a selection the document's block breaks read as paragraph separators; they are the
    // text's line breaks, so they become LF before the stand-ins turn back into the characters
    // they stand for.
    QString text = editor.textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return FromDocumentText(std::move(text));
}

} // namespace torvane
