/*
 * Hosts Scintilla's Qt control and wires it to the ScintillaEditor adapter. The constructor gives
 * the adapter the control's direct function and pointer, a change callback and the desktop's
 * selection colours, then hands each Scintilla notification to it as an EditorNotification. Keys,
 * context menus, drops and input-method queries go to the adapter first, and the view carries out
 * its answer with Qt. ReaderEvents turns what the adapter reports into Qt accessibility events;
 * the adapter holds a pointer to it, which the destructor clears.
 */
#include "app/EditorView.h"

#include "app/EditorAccessible.h"
#include "app/QtText.h"
#include "core/TextLines.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <Scintilla.h>
#include <algorithm>

namespace torvane {
namespace {

ScintillaEditor::DirectFunction DirectFunctionOf(const ScintillaEditBase& view)
{
    // Scintilla returns its direct function as the integer result of a message; it is cast back to
    // a function pointer and given to the adapter with the SCI_GETDIRECTPOINTER result.
    return reinterpret_cast<ScintillaEditor::DirectFunction>(view.send(SCI_GETDIRECTFUNCTION));
}

RgbColour RgbOf(const QColor& colour)
{
    return {colour.red(), colour.green(), colour.blue()};
}

// The desktop's facts as Qt gives them: the palette's selection colours, which every other text
// control shows; the control draws in Qt's device-independent pixels, which Qt scales itself; and
// Ctrl+Shift+Z is the desktop's redo key.
EditorSystem QtSystem(const QPalette& colours)
{
    EditorSystem system;
    system.selectionBack = RgbOf(colours.color(QPalette::Active, QPalette::Highlight));
    system.selectionText = RgbOf(colours.color(QPalette::Active, QPalette::HighlightedText));
    system.inactiveSelectionBack = RgbOf(colours.color(QPalette::Inactive, QPalette::Highlight));
    system.inactiveSelectionText =
        RgbOf(colours.color(QPalette::Inactive, QPalette::HighlightedText));
    system.redoWithControlShiftZ = true;
    return system;
}

EditorKey EditorKeyOf(int key)
{
    // Only the keys the adapter has rules for are told apart, and every other key arrives as
    // Other; Backtab maps to Tab as well, its Shift travelling in ModifiersOf.
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return EditorKey::Tab;
    case Qt::Key_X:
        return EditorKey::X;
    case Qt::Key_Delete:
        return EditorKey::Delete;
    case Qt::Key_F10:
        return EditorKey::F10;
    case Qt::Key_Menu:
        return EditorKey::Menu;
    default:
        return EditorKey::Other;
    }
}

KeyModifiers ModifiersOf(Qt::KeyboardModifiers modifiers)
{
    return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier),
            modifiers.testFlag(Qt::AltModifier)};
}

} // namespace

// Screen readers hear of the editor's changes through Qt's accessibility events.
class EditorView::ReaderEvents final : public EditorReaderEvents
{
public:
    explicit ReaderEvents(EditorView& view) : view_(view) {}

    // Reports Qt's accessibility state, so the adapter can tell whether anything receives these
    // events.
    bool listening() const override { return QAccessible::isActive(); }
    void textInserted(std::int64_t offset, std::string_view text) override
    {
        // Qt's events take int offsets, so the adapter's 64-bit offsets are narrowed here.
        QAccessibleTextInsertEvent event(&view_, static_cast<int>(offset), ToQString(text));
        QAccessible::updateAccessibility(&event);
    }
    void textRemoved(std::int64_t offset, std::string_view text) override
    {
        QAccessibleTextRemoveEvent event(&view_, static_cast<int>(offset), ToQString(text));
        QAccessible::updateAccessibility(&event);
    }
    void textReplaced(std::string_view removed, std::string_view inserted) override
    {
        if (!removed.empty())
            textRemoved(0, removed);
        if (!inserted.empty())
            textInserted(0, inserted);
        caretMoved(0);
    }
    void caretMoved(std::int64_t caret) override
    {
        QAccessibleTextCursorEvent event(&view_, static_cast<int>(caret));
        QAccessible::updateAccessibility(&event);
    }
    void selectionChanged(std::int64_t start, std::int64_t end) override
    {
        QAccessibleTextSelectionEvent event(&view_, static_cast<int>(start), static_cast<int>(end));
        // Qt's selection event also carries the caret, read from the adapter in the same UTF-16
        // units as the range.
        event.setCursorPosition(static_cast<int>(view_.editor_.utf16Caret()));
        QAccessible::updateAccessibility(&event);
    }

private:
    EditorView& view_;
};

EditorView::EditorView(QWidget* parent)
    : ScintillaEditBase(parent), editor_(DirectFunctionOf(*this), send(SCI_GETDIRECTPOINTER),
                                         [this] {
                                             // onChange is tested on each change, so it may be set
                                             // after construction or left empty.
                                             if (onChange)
                                                 onChange();
                                         }),
      readerEvents_(std::make_unique<ReaderEvents>(*this))
{
    // Screen readers get an editable text in place of Qt's bare view of the control.
    static const bool accessibleInstalled = (EditorAccessible::install(), true);
    (void)accessibleInstalled;
    // The colours come from the palette at construction; changeEvent sends fresh ones whenever the
    // palette changes.
    editor_.configure(QtSystem(palette()));
    editor_.setReaderEvents(readerEvents_.get());
    // Each notification is copied field by field into the adapter's own EditorNotification and
    // passed on at once, inside the signal.
    connect(this, &ScintillaEditBase::notify, this, [this](Scintilla::NotificationData* data) {
        EditorNotification notification;
        notification.code = static_cast<unsigned int>(data->nmhdr.code);
        notification.position = static_cast<std::intptr_t>(data->position);
        notification.modificationType = static_cast<int>(data->modificationType);
        notification.text = data->text;
        notification.length = static_cast<std::intptr_t>(data->length);
        notification.updated = static_cast<int>(data->updated);
        editor_.notified(notification);
    });
    // Without this attribute Qt would neither send input-method composition nor ask the queries
    // inputMethodQuery answers.
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

EditorView::~EditorView()
{
    // The adapter's pointer is cleared here, before the member readerEvents_ is destroyed, so no
    // report made during teardown reaches a freed object.
    editor_.setReaderEvents(nullptr);
}

void EditorView::changeEvent(QEvent* event)
{
    ScintillaEditBase::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        editor_.setSystem(QtSystem(palette()));
}

QString EditorView::toPlainText() const
{
    return ToQString(editor_.text());
}

void EditorView::setPlainText(const QString& text)
{
    const std::string bytes = ToUtf8(text);
    // The line count is taken from the bytes up front and handed to beginLoad with the size; the
    // whole text is then appended in one piece.
    std::unique_ptr<EditorLoad> load = editor_.beginLoad(bytes.size(), CountLines(bytes));
    load->append(bytes);
    editor_.finishLoad(std::move(load));
}

QVariant EditorView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // An input method asks for the text around the caret on every key: the caret's line is all it
    // gets, so a key costs the same at the end of a long text as at its start.
    const auto units = [](std::string_view bytes) {
        // Qt counts positions in UTF-16 units, while caret and anchor are byte offsets into the
        // line's UTF-8 text; converting the prefix gives the units. For example, with "éab" and
        // caret 3, the prefix is "éa", 3 bytes, giving 2.
        return static_cast<int>(ToQString(bytes).size());
    };
    switch (query) {
    case Qt::ImCursorPosition: {
        const EditorCaretLine line = editor_.caretLine();
        return units(line.text.substr(0, line.caret));
    }
    case Qt::ImAnchorPosition: {
        const EditorCaretLine line = editor_.caretLine();
        return units(line.text.substr(0, line.anchor));
    }
    case Qt::ImSurroundingText:
        return ToQString(editor_.caretLine().text);
    case Qt::ImTextBeforeCursor: {
        const EditorCaretLine line = editor_.caretLine();
        return ToQString(line.text.substr(0, line.caret));
    }
    case Qt::ImTextAfterCursor: {
        const EditorCaretLine line = editor_.caretLine();
        return ToQString(line.text.substr(line.caret));
    }
    default:
        return ScintillaEditBase::inputMethodQuery(query);
    }
}

void EditorView::keyPressEvent(QKeyEvent* event)
{
    const EditorKeyAction action =
        editor_.keyDown(EditorKeyOf(event->key()), ModifiersOf(event->modifiers()));
    // The adapter decides each key first. Only Control passes the key on to Scintilla; every other
    // outcome is carried out here and the event accepted.
    switch (action) {
    case EditorKeyAction::Control:
        ScintillaEditBase::keyPressEvent(event);
        return;
    case EditorKeyAction::Taken:
        break;
    case EditorKeyAction::Cut:
        // Cut by key goes through the same menuChosen callback as the menu's Cut.
        if (menuChosen)
            menuChosen(EditorMenuCommand::Cut);
        break;
    case EditorKeyAction::NextControl:
    case EditorKeyAction::PreviousControl:
        // Along the window's tab order, as Tab moves from any other control.
        focusNextPrevChild(action == EditorKeyAction::NextControl);
        break;
    case EditorKeyAction::ContextMenu: {
        const EditorPoint caret = editor_.caretPoint();
        // The caret point is clamped into the viewport, so a caret scrolled out of view opens the
        // menu at the nearest visible edge: a caret at y = -40 in a viewport 300 high opens it at
        // y = 0.
        const QPoint inside(std::clamp(caret.x, 0, viewport()->width()),
                            std::clamp(caret.y, 0, viewport()->height()));
        showContextMenu(viewport()->mapToGlobal(inside));
        break;
    }
    }
    event->accept();
}

void EditorView::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->globalPos());
    event->accept();
}

void EditorView::showContextMenu(const QPoint& globalPoint)
{
    QMenu menu(this);
    for (const EditorMenuEntry& entry : kEditorMenu) {
        QAction* action = menu.addAction(ToQString(entry.caption));
        // With no menuEnabled callback every entry can be chosen.
        action->setEnabled(!menuEnabled || menuEnabled(entry.command));
        // The command is copied so the lambda does not refer to the loop's entry.
        const EditorMenuCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (menuChosen)
                menuChosen(command);
        });
        if (SeparatorFollows(entry.command))
            menu.addSeparator();
    }
    // exec blocks until the menu closes, so the menu on the stack and its actions outlive any
    // triggering.
    menu.exec(globalPoint);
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
    // Drops of URLs, and drops without text, are left wholly to the control.
    if (data->hasUrls() || !data->hasText()) {
        ScintillaEditBase::dropEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const std::uint64_t position = editor_.positionAt({point.x(), point.y()});
    if (event->source() == this) {
        // Answered as a copy, so that the control does not delete what it dragged once more.
        const bool move = event->proposedAction() == Qt::MoveAction;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The event now reports a copy, so dropSelection is told separately whether the user asked
        // for a move.
        editor_.dropSelection(position, move);
        return;
    }
    // Text from another source only moves the caret to the drop point; inserting it is left to
    // textDropped.
    event->acceptProposedAction();
    editor_.moveCaret(position);
    if (textDropped)
        textDropped(data->text());
}

} // namespace torvane
