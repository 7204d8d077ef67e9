#pragma once

#include "window/MainCommands.h"
#include "window/ScintillaEditor.h"

#include <QString>
#include <ScintillaEditBase.h>
#include <functional>
#include <memory>

namespace torvane {

// The main window's editor on Qt: Scintilla's own Qt control, driven through the one editor
// adapter both windows share. This class makes the control, forwards its notifications and keys
// to the adapter and the window's rules, reports the desktop's colours, and carries out with Qt
// what the adapter decides (moving the focus on, opening the context menu); it answers what Qt
// asks of a text control (input methods) at the cost of the caret's line, never of the whole
// text, and tells screen readers what the adapter reports.
class EditorView : public ScintillaEditBase
{
public:
    explicit EditorView(QWidget* parent = nullptr);
    ~EditorView() override;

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

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class ReaderEvents;
    void showContextMenu(const QPoint& globalPoint);

    ScintillaEditor editor_;
    std::unique_ptr<ReaderEvents> readerEvents_;
};

} // namespace torvane
