/*
 * Shows the editor to screen readers through Qt's text and editable-text interfaces. install
 * registers a factory that Qt consults for each object it is asked about. interface_cast hands out
 * both interfaces, and each question goes through editor(), which turns on the editor's UTF-16
 * index once a reader is active. Edits, selection and caret changes become requests to the editor
 * rather than direct changes.
 */
#include "app/EditorAccessible.h"

#include "app/EditorView.h"
#include "app/QtText.h"

#include <QAccessible>

namespace torvane {
namespace {

// Returning null for any other object leaves it to Qt's other factories.
QAccessibleInterface* CreateEditorAccessible(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<EditorView*>(object))
        return new EditorAccessible(view);
    return nullptr;
}

} // namespace

EditorAccessible::EditorAccessible(EditorView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{}

void EditorAccessible::install()
{
    QAccessible::installFactory(CreateEditorAccessible);
}

EditorView* EditorAccessible::view() const
{
    return static_cast<EditorView*>(widget());
}

ScintillaEditor& EditorAccessible::editor() const
{
    ScintillaEditor& editor = view()->editor();
    // Qt may make this object without a screen reader listening; the index costs memory on every
    // line, so it is kept only once one is.
    if (QAccessible::isActive())
        editor.setUtf16Index(true);
    return editor;
}

// Qt reaches the text interfaces only through this cast; without the two branches a reader would
// see the widget but could not query its text.
void* EditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::Role EditorAccessible::role() const
{
    return QAccessible::EditableText;
}

QAccessible::State EditorAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString EditorAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return view()->toPlainText();
    return QAccessibleWidget::text(kind);
}

void EditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // The out-parameters are zeroed first, so a caller asking for any index but 0, or asking when
    // nothing is selected, gets the empty range at 0.
    if (selectionIndex != 0 || !editor().hasSelection())
        return;
    const auto [start, end] = editor().utf16Selection();
    *startOffset = static_cast<int>(start);
    *endOffset = static_cast<int>(end);
}

int EditorAccessible::selectionCount() const
{
    return editor().hasSelection() ? 1 : 0;
}

void EditorAccessible::addSelection(int startOffset, int endOffset)
{
    // The editor keeps one selection, so adding a selection replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        editor().requestNoSelection();
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        editor().requestSelection(startOffset, endOffset);
}

int EditorAccessible::cursorPosition() const
{
    return static_cast<int>(editor().utf16Caret());
}

void EditorAccessible::setCursorPosition(int position)
{
    editor().requestCaret(position);
}

QString EditorAccessible::text(int startOffset, int endOffset) const
{
    return ToQString(editor().utf16Text(startOffset, endOffset));
}

QString EditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const
{
    // Lines are found through the editor's own line index; the other boundaries need only the
    // text near the offset, which the default way reads through text().
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    // utf16Line gives the start and end, in UTF-16 units, of the line holding offset; the line's
    // text is then read through the range query.
    const auto [start, end] = editor().utf16Line(offset);
    *startOffset = static_cast<int>(start);
    *endOffset = static_cast<int>(end);
    return text(*startOffset, *endOffset);
}

int EditorAccessible::characterCount() const
{
    return static_cast<int>(editor().utf16Length());
}

QRect EditorAccessible::characterRect(int offset) const
{
    const EditorBox box = editor().utf16CharacterBox(offset);
    // The box is in the viewport's coordinates and Qt wants screen coordinates, so its corner is
    // mapped to global and its size kept.
    return QRect(view()->viewport()->mapToGlobal(QPoint(box.x, box.y)),
                 QSize(box.width, box.height));
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const
{
    // The reverse mapping: a screen point becomes viewport coordinates before the editor looks up
    // the offset.
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    return static_cast<int>(editor().utf16OffsetAt({local.x(), local.y()}));
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    editor().scrollToUtf16(startIndex, endIndex);
}

QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    // No text attributes are reported; the run is the empty range at offset itself.
    return {};
}

void EditorAccessible::deleteText(int startOffset, int endOffset)
{
    // Deleting and inserting are replacements with an empty text or an empty range, so every edit
    // reaches the editor as one requestReplace.
    replaceText(startOffset, endOffset, QString());
}

void EditorAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    // Only the text is converted to UTF-8; the offsets are passed on in UTF-16 units.
    editor().requestReplace(startOffset, endOffset, ToUtf8(text));
}

} // namespace torvane
