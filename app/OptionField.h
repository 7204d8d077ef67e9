#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QString>

namespace torvane {

// A one-line option field (the prefix and the suffix of the numbers). Text pasted or dropped
// into it enters up to its first line break (CR or LF), as into the platform's single-line edit
// fields, by every way in: the paste keys, the context menu, the middle button's selection paste
// and a drop. A line break in the field would split each numbered line in two and go into the
// settings file.
class OptionField : public QLineEdit
{
public:
    explicit OptionField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void pasteFirstLine(QClipboard::Mode mode);
};

// The text up to its first line break (CR or LF); all of it when it has none.
QString FirstLine(const QString& text);

} // namespace torvane
