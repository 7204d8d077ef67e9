#include "app/EditorView.h"

#include "app/EditorAccessible.h"
#include "app/QtText.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QWheelEvent>
#include <Scintilla.h>

namespace torvane {
namespace {

ScintillaEditor::DirectFunction DirectFunctionOf(const ScintillaEditBase& view)
{
    return reinterpret_cast<ScintillaEditor::DirectFunction>(view.send(SCI_GETDIRECTFUNCTION));
}

// A colour as SCI_SETELEMENTCOLOUR takes it: 0xAABBGGRR.
std::intptr_t ElementColour(const QColor& colour)
{
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(colour.red()) |
                                      (static_cast<std::uint32_t>(colour.green()) << 8) |
                                      (static_cast<std::uint32_t>(colour.blue()) << 16) |
                                      (0xFFu << 24));
}

} // namespace

EditorView::EditorView(QWidget* parent)
    : ScintillaEditBase(parent),
      editor_(DirectFunctionOf(*this), send(SCI_GETDIRECTPOINTER), [this] {
          // A change outside a notification is a whole new text taking the old one's place.
          if (!inNotification_ && QAccessible::isActive()) {
              QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
              QAccessible::updateAccessibility(&event);
          }
          if (onChange)
              onChange();
      })
{
    // Screen readers get an editable text in place of Qt's bare view of the control.
    static const bool accessibleInstalled = (EditorAccessible::install(), true);
    (void)accessibleInstalled;
    editor_.configure();
    // The selection in the desktop's highlight colours, as in every other text control; the
    // control's own grey would hardly show on the editor's light grey.
    const QPalette& colours = palette();
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_BACK,
         ElementColour(colours.color(QPalette::Active, QPalette::Highlight)));
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT,
         ElementColour(colours.color(QPalette::Active, QPalette::HighlightedText)));
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK,
         ElementColour(colours.color(QPalette::Inactive, QPalette::Highlight)));
    send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_TEXT,
         ElementColour(colours.color(QPalette::Inactive, QPalette::HighlightedText)));
    connect(this, &ScintillaEditBase::notify, this, [this](Scintilla::NotificationData* data) {
        if (QAccessible::isActive()) {
            editor_.setUtf16Index(true);
            tellScreenReaders(*data);
        }
        inNotification_ = true;
        editor_.notified(static_cast<unsigned int>(data->nmhdr.code),
                         static_cast<int>(data->modificationType));
        inNotification_ = false;
    });
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void EditorView::tellScreenReaders(const Scintilla::NotificationData& data)
{
    const auto code = static_cast<unsigned int>(data.nmhdr.code);
    const auto modification = static_cast<int>(data.modificationType);
    if (code == SCN_MODIFIED && (modification & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) {
        const QString text =
            data.text
                ? ToQString(std::string_view(data.text, static_cast<std::size_t>(data.length)))
                : QString();
        const int offset = utf16Offset(data.position);
        if (modification & SC_MOD_INSERTTEXT) {
            QAccessibleTextInsertEvent event(this, offset, text);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextRemoveEvent event(this, offset, text);
            QAccessible::updateAccessibility(&event);
        }
    } else if (code == SCN_UPDATEUI && (static_cast<int>(data.updated) & SC_UPDATE_SELECTION)) {
        const int caret = utf16Offset(send(SCI_GETCURRENTPOS));
        if (editor_.hasSelection()) {
            QAccessibleTextSelectionEvent event(this, utf16Offset(send(SCI_GETSELECTIONSTART)),
                                                utf16Offset(send(SCI_GETSELECTIONEND)));
            event.setCursorPosition(caret);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextCursorEvent event(this, caret);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QString EditorView::toPlainText() const
{
    return ToQString(editor_.text());
}

void EditorView::setPlainText(const QString& text)
{
    const std::string bytes = ToUtf8(text);
    std::unique_ptr<EditorLoad> load = editor_.beginLoad(bytes.size());
    load->append(bytes);
    editor_.finishLoad(std::move(load));
}

int EditorView::utf16Offset(std::intptr_t position) const
{
    if (editor_.utf16Index()) {
        const auto line = send(SCI_LINEFROMPOSITION, position);
        const auto lineStart = send(SCI_POSITIONFROMLINE, line);
        return static_cast<int>(send(SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16) +
                                send(SCI_COUNTCODEUNITS, lineStart, position));
    }
    return static_cast<int>(send(SCI_COUNTCODEUNITS, 0, position));
}

std::intptr_t EditorView::positionOfUtf16(int offset) const
{
    if (editor_.utf16Index()) {
        const auto line = send(SCI_LINEFROMINDEXPOSITION, offset, SC_LINECHARACTERINDEX_UTF16);
        const auto lineOffset = send(SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16);
        return send(SCI_POSITIONRELATIVECODEUNITS, send(SCI_POSITIONFROMLINE, line),
                    offset - lineOffset);
    }
    return send(SCI_POSITIONRELATIVECODEUNITS, 0, offset);
}

QVariant EditorView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // An input method asks for the text around the caret on every key: the caret's line is all it
    // gets, so a key costs the same at the end of a long text as at its start.
    const auto caret = send(SCI_GETCURRENTPOS);
    const auto line = send(SCI_LINEFROMPOSITION, caret);
    const auto lineStart = send(SCI_POSITIONFROMLINE, line);
    const auto lineEnd = send(SCI_GETLINEENDPOSITION, line);
    switch (query) {
    case Qt::ImCursorPosition:
        return static_cast<int>(send(SCI_COUNTCODEUNITS, lineStart, caret));
    case Qt::ImAnchorPosition: {
        const auto anchor = std::clamp(send(SCI_GETANCHOR), lineStart, lineEnd);
        return static_cast<int>(send(SCI_COUNTCODEUNITS, lineStart, anchor));
    }
    case Qt::ImSurroundingText: {
        const auto* bytes = reinterpret_cast<const char*>(
            send(SCI_GETRANGEPOINTER, lineStart, lineEnd - lineStart));
        return ToQString(std::string_view(bytes, static_cast<std::size_t>(lineEnd - lineStart)));
    }
    case Qt::ImTextBeforeCursor: {
        const auto* bytes =
            reinterpret_cast<const char*>(send(SCI_GETRANGEPOINTER, lineStart, caret - lineStart));
        return ToQString(std::string_view(bytes, static_cast<std::size_t>(caret - lineStart)));
    }
    case Qt::ImTextAfterCursor: {
        const auto* bytes =
            reinterpret_cast<const char*>(send(SCI_GETRANGEPOINTER, caret, lineEnd - caret));
        return ToQString(std::string_view(bytes, static_cast<std::size_t>(lineEnd - caret)));
    }
    default:
        return ScintillaEditBase::inputMethodQuery(query);
    }
}

void EditorView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Tab puts in a tab character in place of the selection, as in a plain edit control (the
    // control itself would indent the lines of a selection).
    if (event->key() == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        editor_.insertAtSelection("\t");
        event->accept();
        return;
    }
    // The control's own cut would copy through its conversions; the window's rules cut instead.
    if ((event->key() == Qt::Key_X && modifiers == Qt::ControlModifier) ||
        (event->key() == Qt::Key_Delete && modifiers == Qt::ShiftModifier)) {
        if (menuChosen)
            menuChosen(EditorMenuCommand::Cut);
        event->accept();
        return;
    }
    ScintillaEditBase::keyPressEvent(event);
}

void EditorView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    for (const EditorMenuEntry& entry : kEditorMenu) {
        QAction* action = menu.addAction(ToQString(entry.caption));
        action->setEnabled(!menuEnabled || menuEnabled(entry.command));
        const EditorMenuCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (menuChosen)
                menuChosen(command);
        });
        if (SeparatorFollows(entry.command))
            menu.addSeparator();
    }
    menu.exec(event->globalPos());
    event->accept();
}

void EditorView::wheelEvent(QWheelEvent* event)
{
    // A plain edit control has no zoom: Ctrl with the wheel scrolls like the wheel alone.
    if (event->modifiers() & Qt::ControlModifier) {
        QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(),
                          event->angleDelta(), event->buttons(),
                          event->modifiers() & ~Qt::ControlModifier, event->phase(),
                          event->inverted(), event->source());
        ScintillaEditBase::wheelEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    ScintillaEditBase::wheelEvent(event);
}

void EditorView::dragEnterEvent(QDragEnterEvent* event)
{
    ScintillaEditBase::dragEnterEvent(event);
}

void EditorView::dragMoveEvent(QDragMoveEvent* event)
{
    ScintillaEditBase::dragMoveEvent(event);
}

void EditorView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() || !data->hasText()) {
        ScintillaEditBase::dropEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    auto position = send(SCI_CHARPOSITIONFROMPOINTCLOSE, point.x(), point.y());
    if (position < 0)
        position = send(SCI_GETLENGTH);
    if (event->source() == this) {
        // A drag within the editor moves (or, with Ctrl, copies) the selected bytes exactly.
        const auto start = send(SCI_GETSELECTIONSTART);
        const auto end = send(SCI_GETSELECTIONEND);
        const bool move = event->proposedAction() == Qt::MoveAction;
        // Answered as a copy, so that the control does not delete what it dragged once more.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (position >= start && position <= end)
            return;
        const std::string moved = editor_.selectedText();
        send(SCI_BEGINUNDOACTION);
        if (move) {
            send(SCI_DELETERANGE, start, end - start);
            if (position > end)
                position -= end - start;
        }
        send(SCI_SETTARGETRANGE, position, position);
        send(SCI_REPLACETARGET, moved.size(), reinterpret_cast<std::intptr_t>(moved.c_str()));
        send(SCI_SETSEL, position, position + static_cast<std::intptr_t>(moved.size()));
        send(SCI_ENDUNDOACTION);
        return;
    }
    event->acceptProposedAction();
    send(SCI_GOTOPOS, position);
    if (textDropped)
        textDropped(data->text());
}

} // namespace torvane
