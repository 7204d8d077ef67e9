/*
 * Keeps a one-line field single-line by cutting pasted or dropped text at its first line break.
 * The paste keys and the middle button go to pasteFirstLine, the context menu's Paste is rewired
 * to it, and a drop is replayed to QLineEdit with a copy of the data holding only the first line.
 * Other keys, clicks and drops without text take QLineEdit's own way.
 */
#include "app/OptionField.h"

#include "app/QtText.h"
#include "core/TextLines.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace torvane {

QString FirstLine(const QString& text)
{
    // The text is cut as UTF-8 by the string_view overload and converted back, so both overloads
    // find the same line break.
    return ToQString(FirstLine(std::string_view(ToUtf8(text))));
}

OptionField::OptionField(QWidget* parent) : QLineEdit(parent) {}

void OptionField::pasteFirstLine(QClipboard::Mode mode)
{
    // As QLineEdit pastes: nothing happens unless there is text or a selection to replace.
    const QString line = FirstLine(QGuiApplication::clipboard()->text(mode));
    if (!line.isEmpty() || hasSelectedText())
        insert(line);
}

void OptionField::keyPressEvent(QKeyEvent* event)
{
    // Keys other than the platform's paste keys, and every key in a read-only field, take
    // QLineEdit's way.
    if (!event->matches(QKeySequence::Paste) || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Ctrl+Shift+Insert pastes the mouse selection where the system has one.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           QGuiApplication::clipboard()->supportsSelection();
    pasteFirstLine(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
}

void OptionField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // With no standard menu, none is shown.
    if (!menu)
        return;
    // The menu's own Paste would take the clipboard whole. Qt connects it by the slot's name
    // (Qt 6.4) or by its address, so both connections are looked for.
    for (QAction* action : menu->actions()) {
        const bool byAddress = disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
        const bool byName = disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
        if (byAddress || byName)
            connect(action, &QAction::triggered, this,
                    [this] { pasteFirstLine(QClipboard::Clipboard); });
    }
    // The menu is shown without blocking and deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void OptionField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        // The selection is dropped first, so the middle-button paste inserts at the cursor rather
        // than replacing the marked text.
        deselect();
        pasteFirstLine(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void OptionField::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData firstLine;
    firstLine.setText(FirstLine(data->text()));
    // A copy of the event carries the cut text with the same position, actions, buttons and
    // modifiers; QLineEdit's answer is copied back to the original event.
    QDropEvent drop(event->position(), event->possibleActions(), &firstLine, event->buttons(),
                    event->modifiers(), event->type());
    drop.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

} // namespace torvane
