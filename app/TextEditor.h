#pragma once

#include "window/FrontEnd.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QList>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>
#include <optional>

class QGlyphRun;
class QMimeData;
class QPainter;

namespace torvane {

// The main window's editor: a QPlainTextEdit whose own ways in and out of the text (paste and
// drop; copy, cut and drag) carry the user's characters through the reserved-character mapping,
// and which marks each stand-in on screen so that a person sees a character is there.
// What it copies out is plain text only. It is the editor the window's rules read and replace.
//
// A long line costs no more to show than the part of it on screen while the editor is left
// alone: the line the caret is in keeps its layout between repaints, and a repaint of that
// line's row alone (the caret's blink) draws only the characters in view, the way the editor's
// own drawing would draw them.
class TextEditor : public QPlainTextEdit, public EditorText
{
public:
    explicit TextEditor(QWidget* parent = nullptr);
    ~TextEditor() override;
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;

    // A line of at least this many characters counts as long; 4096 unless set.
    int longLineLength() const { return longLineLength_; }
    void setLongLineLength(int length);

    std::uint64_t lineCount() const override;
    std::optional<std::vector<std::string>> textPieces(std::size_t pieceBytes,
                                                       Progress* progress) const override;
    std::string selectedText() const override;
    void selectAll() override;
    void clear() override;
    // The new text is built in a document of its own and takes the old one's place only when it
    // is whole, so that a cancel leaves the editor untouched.
    bool replaceText(const PieceSource& source) override;
    void insertAtSelection(std::string_view text) override;
    std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t utf16Units) const override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the last repaint of the held line's row found out, kept while nothing it depends on
    // changes: the same area of the same layout gives the same part.
    struct PartInView
    {
        quint64 revision = 0;
        QRect area;
        QPointF origin;
        int from = 0;
        int to = 0;
        QList<QGlyphRun> glyphs;
        QList<QRectF> standInCells;
    };

    // Keeps the layout of the caret's line when it is long and gives back that of the line
    // held before.
    void holdCaretLine();
    // True when drawHeldLine draws the held line as the editor's own drawing would.
    bool heldLineDrawnInPart(const QAbstractTextDocumentLayout::PaintContext& context) const;
    void paintBlocks(const QRect& area, const QAbstractTextDocumentLayout::PaintContext& context);
    void drawHeldLine(QPainter& painter, const QPointF& blockOrigin,
                      const QList<QTextLayout::FormatRange>& selections, const QRect& area,
                      const QRect& paintArea);
    const PartInView& partInView(const QTextLine& line, const QRect& area, const QPointF& origin);
    // The x of a cursor position of the held line, kept for the line's present layout.
    qreal heldLineX(const QTextLine& line, int position);
    void markStandIns(QPainter& painter, const QRect& area);

    // Where the block lies on the viewport, as the editor's own drawing places it; none when it
    // is not among the blocks on screen.
    std::optional<QRectF> boundsOnScreen(const QTextBlock& block) const;

    int longLineLength_ = 4096;
    QTextBlock heldLine_;
    bool heldLineAlive_ = false; // cleared when the held line's block is removed
    bool heldLineLeftToRight_ = false;
    // Counts every change of the text and of its layout; what was worked out for a layout is
    // kept with the count it was worked out at.
    quint64 revision_ = 1;
    PartInView part_;
    quint64 heldXRevision_ = 0;
    QHash<int, qreal> heldX_;
};

// The editor's selection as the user's text: line breaks as LF, reserved characters given back.
QString EditorSelectedText(const QPlainTextEdit& editor);

} // namespace torvane
