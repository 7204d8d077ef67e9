#pragma once

#include "window/MainCommands.h"
#include "window/ScintillaEditor.h"

#include <QString>
#include <ScintillaEditBase.h>
#include <functional>

namespace torvane {

// The main window's editor on Qt: Scintilla's own Qt control, driven through the one editor
// adapter both windows share. This class only makes the control, forwards its notifications and
// keys to the adapter and the window's rules, and answers what Qt asks of a text control
// (input methods, screen readers) at the cost of the caret's line, never of the whole text.
class EditorView : public ScintillaEditBase
{
public:
    explicit EditorView(QWidget* parent = nullptr);

    ScintillaEditor& editor() { return editor_; }
    const ScintillaEditor& editor() const { return editor_; }

    // What the view calls for the change event, for the context menu's items (whether one can be
    // chosen, and choosing it) and for a text dropped from another program at the caret.
    std::function<void()> onChange;
    std::function<bool(EditorMenuCommand)> menuEnabled;
    std::function<void(EditorMenuCommand)> menuChosen;
    std::function<void(const QString&)> textDropped;

    // The whole text as a QString (tests and screen readers), and a text put in whole with no
    // undo step, as a file's would be.
    QString toPlainText() const;
    void setPlainText(const QString& text);

    // The UTF-16 offset of a byte position, and back; with the adapter's UTF-16 index these cost
    // a line's walk at most.
    int utf16Offset(std::intptr_t position) const;
    std::intptr_t positionOfUtf16(int offset) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Tells a screen reader what changed: the text inserted or removed, the caret, the selection,
    // or, for a whole new text, that all of it did.
    void tellScreenReaders(const Scintilla::NotificationData& data);

    ScintillaEditor editor_;
    bool inNotification_ = false;
};

} // namespace torvane
