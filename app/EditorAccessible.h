#pragma once

#include <QAccessibleWidget>

namespace torvane {

class EditorView;
class ScintillaEditor;

// What a screen reader sees of the editor: an editable text named as the design names it, with
// Qt's text and editable-text interfaces over the editor's own text. Offsets are in UTF-16 units,
// which the editor's adapter counts through its index of the lines' UTF-16 offsets, kept from the
// first question a screen reader asks, so that no question walks the text.
class EditorAccessible final : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface
{
public:
    explicit EditorAccessible(EditorView* view);

    // Makes Qt create this object for every editor.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    EditorView* view() const;
    // The adapter answers every question in UTF-16 units, and refuses the edits, selections and
    // caret moves asked while a command runs (Qt's bridge still answers the caller as it always
    // does).
    ScintillaEditor& editor() const;
};

} // namespace torvane
