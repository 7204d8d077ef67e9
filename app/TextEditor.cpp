#include "app/TextEditor.h"

#include "app/ReservedCharacters.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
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
    QMimeData held;
    held.setText(ToDocumentText(source->text()));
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
