#include "app/EditorAccessible.h"

#include "app/EditorView.h"
#include "app/QtText.h"

#include <QAccessible>
#include <Scintilla.h>
#include <algorithm>

namespace torvane {
namespace {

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

bool EditorAccessible::acceptsRequests() const
{
    return view()->editor().acceptsRequests();
}

EditorView* EditorAccessible::view() const
{
    auto* view = static_cast<EditorView*>(widget());
    // Qt may make this object without a screen reader listening; the index costs memory on every
    // line, so it is kept only once one is.
    if (QAccessible::isActive())
        view->editor().setUtf16Index(true);
    return view;
}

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
    if (selectionIndex != 0 || !view()->editor().hasSelection())
        return;
    *startOffset = view()->utf16Offset(view()->send(SCI_GETSELECTIONSTART));
    *endOffset = view()->utf16Offset(view()->send(SCI_GETSELECTIONEND));
}

int EditorAccessible::selectionCount() const
{
    return view()->editor().hasSelection() ? 1 : 0;
}

void EditorAccessible::addSelection(int startOffset, int endOffset)
{
    if (!acceptsRequests())
        return;
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int selectionIndex)
{
    if (!acceptsRequests())
        return;
    if (selectionIndex == 0)
        view()->send(SCI_SETEMPTYSELECTION, view()->send(SCI_GETCURRENTPOS));
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (!acceptsRequests())
        return;
    if (selectionIndex == 0)
        view()->send(SCI_SETSEL, view()->positionOfUtf16(startOffset),
                     view()->positionOfUtf16(endOffset));
}

int EditorAccessible::cursorPosition() const
{
    return view()->utf16Offset(view()->send(SCI_GETCURRENTPOS));
}

void EditorAccessible::setCursorPosition(int position)
{
    if (!acceptsRequests())
        return;
    view()->send(SCI_GOTOPOS, view()->positionOfUtf16(position));
}

QString EditorAccessible::text(int startOffset, int endOffset) const
{
    const auto start = view()->positionOfUtf16(std::max(startOffset, 0));
    const auto end = view()->positionOfUtf16(std::max(endOffset, startOffset));
    if (end <= start)
        return {};
    const auto* bytes =
        reinterpret_cast<const char*>(view()->send(SCI_GETRANGEPOINTER, start, end - start));
    return ToQString(std::string_view(bytes, static_cast<std::size_t>(end - start)));
}

QString EditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const
{
    // Lines are found through the editor's own line index; the other boundaries need only the
    // text near the offset, which the default way reads through text().
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    const auto line = view()->send(SCI_LINEFROMPOSITION, view()->positionOfUtf16(offset));
    *startOffset = view()->utf16Offset(view()->send(SCI_POSITIONFROMLINE, line));
    *endOffset = view()->utf16Offset(view()->send(SCI_POSITIONFROMLINE, line + 1));
    return text(*startOffset, *endOffset);
}

int EditorAccessible::characterCount() const
{
    return view()->utf16Offset(view()->send(SCI_GETLENGTH));
}

QRect EditorAccessible::characterRect(int offset) const
{
    const auto position = view()->positionOfUtf16(offset);
    const auto next = view()->send(SCI_POSITIONAFTER, position);
    const int x = static_cast<int>(view()->send(SCI_POINTXFROMPOSITION, 0, position));
    const int y = static_cast<int>(view()->send(SCI_POINTYFROMPOSITION, 0, position));
    const int width =
        std::max(1, static_cast<int>(view()->send(SCI_POINTXFROMPOSITION, 0, next)) - x);
    const int height = static_cast<int>(
        view()->send(SCI_TEXTHEIGHT, view()->send(SCI_LINEFROMPOSITION, position)));
    return QRect(view()->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height));
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    const auto position = view()->send(SCI_CHARPOSITIONFROMPOINTCLOSE, local.x(), local.y());
    return position < 0 ? -1 : view()->utf16Offset(position);
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    view()->send(SCI_SCROLLRANGE, view()->positionOfUtf16(endIndex),
                 view()->positionOfUtf16(startIndex));
}

QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void EditorAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void EditorAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (!acceptsRequests())
        return;
    view()->send(SCI_SETSEL, view()->positionOfUtf16(startOffset),
                 view()->positionOfUtf16(endOffset));
    view()->editor().insertAtSelection(ToUtf8(text));
}

} // namespace torvane
