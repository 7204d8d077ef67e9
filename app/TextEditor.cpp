#include "app/TextEditor.h"

#include "app/QtServices.h"
#include "app/QtText.h"
#include "app/ReservedCharacters.h"
#include "core/TextCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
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

// How far, in line heights, the part of a long line that is drawn reaches beyond the area being
// painted: a glyph's ink may stand out of its advance.
constexpr qreal kInkReach = 2;

// The block's user data while its layout is held (the editor's blocks carry none of their own):
// the editor hears of the block's end (an edit that removes the line) from its destructor, and
// never touches a block that is gone.
class HeldLineMark : public QTextBlockUserData
{
public:
    explicit HeldLineMark(bool& held) : held_(held) { held_ = true; }
    ~HeldLineMark() override { held_ = false; }
    HeldLineMark(const HeldLineMark&) = delete;
    HeldLineMark& operator=(const HeldLineMark&) = delete;

private:
    bool& held_;
};

// True when nothing in the block is laid out right to left, so that the characters in view of
// a line are a run of consecutive positions.
bool ReadsLeftToRight(const QTextBlock& block)
{
    if (block.layout()->textOption().textDirection() == Qt::RightToLeft)
        return false;
    const QString text = block.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
        case QChar::DirPDF:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

// Lets a layout whose cache is off drop the glyphs and character analysis it still keeps beside
// its lines. Drawing is the public call after which such a layout lets them go; this draws
// nothing, the area given lying above its first line.
void GiveBackLayout(const QTextLayout& layout)
{
    if (layout.lineCount() == 0)
        return;
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    const QRectF above(0, layout.position().y() + layout.lineAt(0).y() - 2, 1, 1);
    layout.draw(&painter, QPointF(), {}, above);
}

// True when a selection's format sets nothing but its colours, which is what drawHeldLine
// draws.
bool SetsOnlyColours(const QTextFormat& format)
{
    const QMap<int, QVariant> properties = format.properties();
    return std::all_of(properties.keyBegin(), properties.keyEnd(), [](int property) {
        return property == QTextFormat::BackgroundBrush || property == QTextFormat::ForegroundBrush;
    });
}

// The characters [from, to) of a block, taken one by one from the document: neither the rest of
// the line is copied nor its layout asked for (a text cursor placed there would be).
QString BlockText(const QTextBlock& block, int from, int to)
{
    const QTextDocument* document = block.document();
    QString text;
    text.reserve(to - from);
    for (int position = block.position() + from; position < block.position() + to; ++position)
        text.append(document->characterAt(position));
    return text;
}

// The stand-ins among the characters [from, to) of a block, as StandInPositions finds them in
// the whole line: the scan starts before the run of escapes that ends at from, if any, since
// only such a run decides whether the character at from is escaped.
QList<qsizetype> StandInsInPart(const QTextBlock& block, int from, int to)
{
    QString text;
    int start = from;
    for (int reach = 64;; reach *= 2) {
        start = std::max(0, from - reach);
        text = BlockText(block, start, to);
        qsizetype runStart = from - start;
        while (runStart > 0 && text[runStart - 1].unicode() == kStandInEscape)
            --runStart;
        if (runStart > 0 || start == 0) {
            text.remove(0, runStart);
            start += static_cast<int>(runStart);
            break;
        }
    }
    QList<qsizetype> positions;
    for (const qsizetype position : StandInPositions(text)) {
        if (start + position >= from)
            positions.append(start + position);
    }
    return positions;
}

// The cell a stand-in's mark covers, in the coordinates of the line's layout; x gives a cursor
// position's x on the line.
template <typename CursorX> QRectF StandInCell(const QTextLine& line, int at, CursorX&& x)
{
    // Right-to-left text puts the character's trailing edge on its left.
    const qreal leading = x(at);
    const qreal trailing = x(at + 1);
    const qreal width = std::max(std::abs(trailing - leading), kStandInMinimumWidth);
    return QRectF(std::min(leading, trailing), line.y(), width, line.height());
}

void DrawStandInMark(QPainter& painter, const QRectF& cell)
{
    painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace

TextEditor::TextEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { holdCaretLine(); });
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        ++revision_;
        if (heldLineAlive_)
            heldLineLeftToRight_ = ReadsLeftToRight(heldLine_);
    });
    // A new font or width lays the text out anew without changing it.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this] { ++revision_; });
}

TextEditor::~TextEditor()
{
    // The mark must not outlive the editor it reports to.
    if (heldLineAlive_)
        heldLine_.setUserData(nullptr);
}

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

void TextEditor::setLongLineLength(int length)
{
    longLineLength_ = std::max(length, 1);
    holdCaretLine();
    viewport()->update();
}

void TextEditor::holdCaretLine()
{
    const QTextBlock caretLine = textCursor().block();
    const bool isLong = caretLine.length() - 1 >= longLineLength_;
    if (!heldLineAlive_)
        heldLine_ = QTextBlock();
    if (isLong && heldLine_ == caretLine)
        return;
    ++revision_;
    if (heldLine_.isValid()) {
        QTextLayout* layout = heldLine_.layout();
        layout->setCacheEnabled(false);
        GiveBackLayout(*layout);
        heldLine_.setUserData(nullptr);
        heldLine_ = QTextBlock();
    }
    if (!isLong)
        return;
    // The layout keeps its glyphs from one repaint to the next: each blink of the caret would
    // otherwise analyse and shape the whole line again.
    heldLine_ = caretLine;
    heldLine_.setUserData(new HeldLineMark(heldLineAlive_));
    heldLine_.layout()->setCacheEnabled(true);
    heldLineLeftToRight_ = ReadsLeftToRight(heldLine_);
}

std::optional<QRectF> TextEditor::boundsOnScreen(const QTextBlock& block) const
{
    QPointF offset = contentOffset();
    for (QTextBlock shown = firstVisibleBlock(); shown.isValid(); shown = shown.next()) {
        const QRectF bounds = blockBoundingRect(shown).translated(offset);
        if (shown == block)
            return shown.isVisible() ? std::optional<QRectF>(bounds) : std::nullopt;
        offset.ry() += bounds.height();
        if (shown.isVisible() && offset.y() > viewport()->height())
            break;
    }
    return std::nullopt;
}

qreal TextEditor::heldLineX(const QTextLine& line, int position)
{
    if (heldXRevision_ != revision_) {
        heldX_.clear();
        heldXRevision_ = revision_;
    }
    const auto found = heldX_.constFind(position);
    if (found != heldX_.cend())
        return *found;
    // Each position's x costs a walk along the line up to it.
    if (heldX_.size() > 256)
        heldX_.clear();
    const qreal x = line.cursorToX(position);
    heldX_.insert(position, x);
    return x;
}

const TextEditor::PartInView& TextEditor::partInView(const QTextLine& line, const QRect& area,
                                                     const QPointF& origin)
{
    if (part_.revision == revision_ && part_.area == area && part_.origin == origin)
        return part_;
    part_ = PartInView();
    part_.revision = revision_;
    part_.area = area;
    part_.origin = origin;
    const qreal reach = kInkReach * line.height();
    part_.from = line.xToCursor(area.left() - origin.x() - reach);
    part_.to = line.xToCursor(area.right() + 1 - origin.x() + reach);
    if (part_.to <= part_.from)
        return part_;
    part_.glyphs = line.glyphRuns(part_.from, part_.to - part_.from);
    for (const qsizetype at : StandInsInPart(heldLine_, part_.from, part_.to)) {
        part_.standInCells.append(StandInCell(
            line, static_cast<int>(at), [&](int position) { return heldLineX(line, position); }));
    }
    return part_;
}

bool TextEditor::heldLineDrawnInPart(const QAbstractTextDocumentLayout::PaintContext& context) const
{
    // What drawHeldLine draws: a plain left-to-right line with selections in colour.
    if (!heldLine_.isValid() || !heldLineLeftToRight_ || overwriteMode())
        return false;
    const QTextLayout* layout = heldLine_.layout();
    if (layout->lineCount() != 1 || !layout->preeditAreaText().isEmpty() ||
        heldLine_.blockFormat().background().style() != Qt::NoBrush)
        return false;
    const int blockStart = heldLine_.position();
    const int blockLength = heldLine_.length();
    for (const QAbstractTextDocumentLayout::Selection& range : context.selections) {
        const int start = range.cursor.selectionStart() - blockStart;
        const int end = range.cursor.selectionEnd() - blockStart;
        if (start < blockLength && end > 0 && end > start) {
            if (!SetsOnlyColours(range.format))
                return false;
        } else if (!range.cursor.hasSelection() &&
                   range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   heldLine_.contains(range.cursor.position())) {
            return false;
        }
    }
    return true;
}

void TextEditor::paintBlocks(const QRect& paintArea,
                             const QAbstractTextDocumentLayout::PaintContext& context)
{
    // QPlainTextEdit's own drawing, block by block, except that of the held line only the part
    // in view is drawn.
    QPainter painter(viewport());
    QPointF offset = contentOffset();
    QRect area = paintArea;
    const QRect viewportRect = viewport()->rect();
    const bool editable = !isReadOnly();
    const qreal documentWidth = document()->documentLayout()->documentSize().width();
    painter.setBrushOrigin(offset);
    // The right margin stays clear of selections that reach the end of a line, but for a caret
    // there.
    const int rightEdge =
        static_cast<int>(offset.x() + std::max<qreal>(viewportRect.width(), documentWidth) -
                         document()->documentMargin() + cursorWidth());
    area.setRight(std::min(area.right(), rightEdge));
    painter.setClipRect(area);
    painter.setPen(context.palette.text().color());

    QTextBlock block = firstVisibleBlock();
    while (block.isValid()) {
        const QRectF bounds = blockBoundingRect(block).translated(offset);
        QTextLayout* layout = block.layout();
        if (!block.isVisible()) {
            offset.ry() += bounds.height();
            block = block.next();
            continue;
        }
        if (bounds.bottom() >= area.top() && bounds.top() <= area.bottom()) {
            const QBrush background = block.blockFormat().background();
            if (background != Qt::NoBrush) {
                QRectF contents = bounds;
                contents.setWidth(std::max(bounds.width(), documentWidth));
                painter.save();
                painter.setBrushOrigin(contents.topLeft());
                painter.fillRect(contents, background);
                painter.restore();
            }
            const int blockStart = block.position();
            const int blockLength = block.length();
            QList<QTextLayout::FormatRange> selections;
            for (const QAbstractTextDocumentLayout::Selection& range : context.selections) {
                const int start = range.cursor.selectionStart() - blockStart;
                const int end = range.cursor.selectionEnd() - blockStart;
                if (start < blockLength && end > 0 && end > start) {
                    selections.append({start, end - start, range.format.toCharFormat()});
                } else if (!range.cursor.hasSelection() &&
                           range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                           block.contains(range.cursor.position())) {
                    // A full-width selection marks the caret's line without selecting.
                    const QTextLine line =
                        layout->lineForTextPosition(range.cursor.position() - blockStart);
                    QTextLayout::FormatRange whole{line.textStart(), line.textLength(),
                                                   range.format.toCharFormat()};
                    if (whole.start + whole.length == blockLength - 1)
                        ++whole.length;
                    selections.append(whole);
                }
            }
            if (block == heldLine_)
                drawHeldLine(painter, offset, selections, area, paintArea);
            else
                layout->draw(&painter, offset, selections, area);
            const bool caretHere =
                (editable || (textInteractionFlags() & Qt::TextSelectableByKeyboard)) &&
                context.cursorPosition >= blockStart &&
                context.cursorPosition < blockStart + blockLength;
            if (caretHere ||
                (editable && context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty())) {
                int position = context.cursorPosition;
                if (position < -1)
                    position = layout->preeditAreaPosition() - (position + 2);
                else
                    position -= blockStart;
                layout->drawCursor(&painter, offset, position, cursorWidth());
            }
        }
        offset.ry() += bounds.height();
        if (offset.y() > viewportRect.height())
            break;
        block = block.next();
    }
    if (backgroundVisible() && !block.isValid() && offset.y() <= area.bottom() &&
        (centerOnScroll() || verticalScrollBar()->maximum() == verticalScrollBar()->minimum())) {
        painter.fillRect(
            QRect(QPoint(area.left(), static_cast<int>(offset.y())), area.bottomRight()),
            palette().window());
    }
}

void TextEditor::drawHeldLine(QPainter& painter, const QPointF& blockOrigin,
                              const QList<QTextLayout::FormatRange>& selections, const QRect& area,
                              const QRect& paintArea)
{
    // As QTextLayout::draw draws a line and its selections, but only the glyphs in view.
    const QTextLayout* layout = heldLine_.layout();
    const QPointF origin = blockOrigin + layout->position();
    const QTextLine line = layout->lineAt(0);
    const PartInView& part = partInView(line, paintArea, origin);
    const auto drawText = [&] {
        for (const QGlyphRun& run : part.glyphs)
            painter.drawGlyphRun(origin, run);
    };

    // Each selection's region is filled and the text in it drawn in the selection's colour;
    // then the rest of the text in the painter's.
    const QRectF clip(area);
    const QRectF lineRect = line.naturalTextRect().translated(origin);
    const QRectF lineInClip = lineRect & clip;
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    QPainterPath excluded;
    QPainterPath textDone;
    for (const QTextLayout::FormatRange& selection : selections) {
        const int selectionEnd = selection.start + selection.length;
        // The line's length counts its line break.
        if (lineStart > selectionEnd || lineEnd + 1 <= selection.start)
            continue;
        const bool startsInLine = lineStart <= selection.start;
        const bool endsInLine = selectionEnd < lineEnd + 1;
        QPainterPath region;
        region.setFillRule(Qt::WindingFill);
        if (line.textLength() > 0 && (startsInLine || endsInLine)) {
            const qreal left = heldLineX(line, std::max(selection.start, lineStart));
            const qreal right = heldLineX(line, std::min(selectionEnd, lineEnd));
            const QRectF selected = lineInClip & QRectF(origin.x() + left, origin.y() + line.y(),
                                                        right - left, lineRect.height());
            if (right > left)
                region.addRect(selected.toAlignedRect());
        } else {
            region.addRect(lineInClip);
        }
        if (!endsInLine) {
            region.addRect(
                QRectF(lineRect.right(), lineRect.top(), lineRect.height() / 4, lineRect.height()) &
                clip);
        }
        painter.save();
        painter.setPen(selection.format.penProperty(QTextFormat::OutlinePen));
        painter.setBrush(selection.format.brushProperty(QTextFormat::BackgroundBrush));
        painter.drawPath(region);
        painter.restore();

        const bool hasText = selection.format.foreground().style() != Qt::NoBrush;
        const bool hasBackground = selection.format.background().style() != Qt::NoBrush;
        if (hasText && !hasBackground && !(textDone & region).isEmpty())
            continue;
        if (hasText) {
            painter.save();
            painter.setClipPath(region, Qt::IntersectClip);
            painter.setPen(QPen(selection.format.foreground(), 0));
            drawText();
            painter.restore();
            textDone += region;
        } else if (hasBackground) {
            textDone -= region;
        }
        excluded += region;
    }
    const QPainterPath needsText = excluded - textDone;
    if (!needsText.isEmpty()) {
        painter.save();
        painter.setClipPath(needsText, Qt::IntersectClip);
        drawText();
        painter.restore();
    }
    painter.save();
    if (!excluded.isEmpty()) {
        QRectF unselected = layout->boundingRect().translated(origin);
        unselected.setRight(std::numeric_limits<int>::max() / 256);
        QPainterPath path;
        path.addRect(unselected & clip);
        painter.setClipPath(path - excluded, Qt::IntersectClip);
    }
    drawText();
    painter.restore();
}

void TextEditor::paintEvent(QPaintEvent* event)
{
    holdCaretLine();
    const QRect area = event->rect();
    const std::optional<QRectF> held =
        heldLine_.isValid() ? boundsOnScreen(heldLine_) : std::nullopt;
    bool painted = false;
    if (held && held->bottom() >= area.top() && held->top() <= area.bottom()) {
        const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
        if (heldLineDrawnInPart(context)) {
            paintBlocks(area, context);
            painted = true;
        }
    }
    if (!painted)
        QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(kStandInFrame);
    painter.setBrush(kStandInFill);
    markStandIns(painter, area);
}

void TextEditor::markStandIns(QPainter& painter, const QRect& area)
{
    const QPointF offset = contentOffset();
    // Only the blocks on screen are looked at, so a long text costs no more than a short one,
    // and of a long line only the part in view.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        if (!block.isVisible() || bounds.bottom() < area.top())
            continue;
        const QTextLayout* layout = block.layout();
        const QPointF origin = bounds.topLeft() + layout->position();
        const bool held = block == heldLine_;
        if (held && heldLineLeftToRight_ && layout->lineCount() == 1) {
            for (const QRectF& cell : partInView(layout->lineAt(0), area, origin).standInCells)
                DrawStandInMark(painter, cell.translated(origin));
            continue;
        }
        QList<qsizetype> positions;
        // The characters in view of a left-to-right line are one run of positions.
        if (block.length() - 1 < longLineLength_ || layout->lineCount() != 1 ||
            !ReadsLeftToRight(block)) {
            positions = StandInPositions(block.text());
        } else if (!StandInPositions(block.text()).isEmpty()) {
            const QTextLine line = layout->lineAt(0);
            const qreal reach = kInkReach * line.height();
            const int from = line.xToCursor(area.left() - origin.x() - reach);
            const int to = line.xToCursor(area.right() + 1 - origin.x() + reach);
            if (from < to)
                positions = StandInsInPart(block, from, to);
        }
        for (const qsizetype position : std::as_const(positions)) {
            const int at = static_cast<int>(position);
            const QTextLine line = layout->lineForTextPosition(at);
            if (line.isValid()) {
                DrawStandInMark(painter, StandInCell(line, at, [&](int p) {
                                             return line.cursorToX(p);
                                         }).translated(origin));
            }
        }
        // The editor's drawing has let go of a layout it drew; asking it where the stand-ins
        // are builds it again, and that is let go too unless it is the held line's.
        if (!held && !positions.isEmpty())
            GiveBackLayout(*layout);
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
