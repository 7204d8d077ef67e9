#include "app/TextEditor.h"

#include "app/ReservedCharacters.h"

#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace torvane {
namespace {

// A stand-in's own glyph is whatever the font has for a private character (often a faint box,
// sometimes nothing or an icon), so each one is drawn over with a mark of its own.
const QColor kStandInFill(255, 170, 0, 110);
const QColor kStandInFrame(190, 100, 0);
constexpr qreal kStandInMinimumWidth = 4;

} // namespace

TextEditor::TextEditor(QWidget* parent) : QPlainTextEdit(parent) {}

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
